// The synthesizer port rendering into a DirectSound buffer, heard through
// the sound system's manual output device: the test decides when the mix
// advances, and the port's render thread is given time to stay ahead.
#include <gtest/gtest.h>

#include <cmath>

#include "orvane/audio/platform/DirectSound.h"
#include "testing/Instrumentation.h"
#include "system/music/BufferStreamer.h"
#include "system/music/SoundFontSearch.h"
#include "system/sound/OutputSettings.h"
#include "tests/system/music/MusicTestSupport.h"

namespace Orvane::System::Music {
namespace {

constexpr std::size_t kRate = 44100;
constexpr std::size_t kStep = kRate / 20;  // 50 ms, half the port's lead

double Energy(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples) sum += double(s) * s;
  return sum;
}

// A device on a manual clock, a performance and its synthesizer port
// connected the way an application connects them.
class SynthesizerRenderTest : public testing::Test {
 protected:
  void Open() {
    clock_ = std::make_shared<Sound::ManualClock>();
    Sound::OutputSettings::Choose(Sound::OutputChoice::Manual(clock_));
    sound_ = Create<IDirectSound>(CLSID_DirectSound);
    ASSERT_EQ(sound_->Initialize(nullptr), S_OK);
    ASSERT_EQ(sound_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), S_OK);
    performance_ = Create<IDirectMusicPerformance>(CLSID_DirectMusicPerformance);
    loader_ = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader);
    ComPtr<IDirectMusic> music;
    ASSERT_EQ(performance_->Init(music.put(), sound_.Get(), nullptr), S_OK);
    ASSERT_TRUE(music);

    DMUS_PORTPARAMS params{};
    params.dwSize = sizeof params;
    ASSERT_EQ(music->CreatePort(CLSID_DirectMusicSynth, &params, port_.put(), nullptr), S_OK);
    DWORD formatSize = 0, bufferSize = 0;
    ASSERT_EQ(port_->GetFormat(nullptr, &formatSize, &bufferSize), S_OK);
    std::vector<BYTE> format(formatSize);
    ASSERT_EQ(port_->GetFormat(reinterpret_cast<WAVEFORMATEX*>(format.data()), &formatSize, &bufferSize), S_OK);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
    desc.dwBufferBytes = bufferSize;
    desc.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(format.data());
    ASSERT_EQ(sound_->CreateSoundBuffer(&desc, buffer_.put(), nullptr), S_OK);
    ASSERT_EQ(port_->SetDirectSound(sound_.Get(), buffer_.Get()), S_OK);
    ASSERT_EQ(port_->Activate(TRUE), S_OK);
    ASSERT_EQ(performance_->AddPort(port_.Get()), S_OK);
    ASSERT_EQ(performance_->AssignPChannelBlock(0, port_.Get(), 1), S_OK);
  }

  void TearDown() override {
    if (performance_) performance_->CloseDown();
  }

  // Advances the mix by `frames`, a step at a time, letting the port fill
  // ahead before each step.
  std::vector<std::int16_t> Listen(std::size_t frames) {
    std::vector<std::int16_t> heard;
    for (std::size_t done = 0; done < frames; done += kStep) {
      BufferStreamer::WaitForAll();
      auto part = clock_->Advance(kStep);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return heard;
  }

  ComPtr<IDirectMusicSegment> Prepare(Testing::Bytes& file, HRESULT download = S_OK) {
    auto segment = LoadFromMemory(loader_.Get(), file);
    EXPECT_EQ(segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), S_OK);
    EXPECT_EQ(segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, performance_.Get()), download);
    return segment;
  }

  std::shared_ptr<Sound::ManualClock> clock_;
  ComPtr<IDirectSound> sound_;
  ComPtr<IDirectMusicPerformance> performance_;
  ComPtr<IDirectMusicLoader> loader_;
  ComPtr<IDirectMusicPort> port_;
  ComPtr<IDirectSoundBuffer> buffer_;
};

TEST_F(SynthesizerRenderTest, PlaysNotesIntoTheBufferAndStops) {
  Open();
  EXPECT_EQ(Energy(Listen(kRate / 4)), 0.0);  // nothing playing: silence
  Testing::Bytes file = Testing::ScaleFile(8);  // four seconds of notes
  auto segment = Prepare(file);
  ComPtr<IDirectMusicSegmentState> state;
  ASSERT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, state.put()), S_OK);
  auto playing = Listen(kRate);
  double loud = Energy(playing) / double(playing.size());
  EXPECT_GT(std::sqrt(loud), 100.0);  // clearly audible, not rounding noise
  EXPECT_EQ(performance_->IsPlaying(segment.Get(), nullptr), S_OK);
  MUSIC_TIME seek = 0;
  EXPECT_EQ(state->GetSeek(&seek), S_OK);
  EXPECT_GT(seek, 0);

  ASSERT_EQ(performance_->Stop(segment.Get(), nullptr, 0, 0), S_OK);
  EXPECT_EQ(performance_->IsPlaying(segment.Get(), nullptr), S_FALSE);
  Listen(kRate * 3 / 2);  // the release and the reverb die away
  auto after = Listen(kRate / 2);
  EXPECT_LT(Energy(after) / double(after.size()), loud * 1e-4);
}

TEST_F(SynthesizerRenderTest, MasterVolumeScalesTheOutput) {
  Open();
  Testing::Bytes file = Testing::ScaleFile(1);
  auto segment = Prepare(file);
  auto playOnce = [&](LONG volume) {
    EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
    EXPECT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
    // The whole piece and its tail, so that where it starts does not matter.
    return Energy(Listen(2 * kRate));
  };
  double full = playOnce(0);
  double half = playOnce(-602);  // -6.02 dB: half the amplitude
  double none = playOnce(DMUS_VOLUME_MIN);
  ASSERT_GT(full, 0.0);
  EXPECT_NEAR(std::sqrt(half / full), 0.5, 0.02);
  EXPECT_EQ(none, 0.0);
  LONG volume = 1;
  EXPECT_EQ(performance_->GetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
  EXPECT_EQ(volume, DMUS_VOLUME_MIN);
  volume = 99999;
  EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
  EXPECT_EQ(performance_->GetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
  EXPECT_EQ(volume, DMUS_VOLUME_MAX);
  EXPECT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, 2), E_INVALIDARG);
}

TEST_F(SynthesizerRenderTest, APlayingSegmentOutlivesItsUnloadAndRelease) {
  Open();
  Testing::Bytes file = Testing::ScaleFile(8);
  auto segment = Prepare(file);
  ComPtr<IDirectMusicSegmentState> state;
  ASSERT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, state.put()), S_OK);
  Listen(kRate / 4);
  EXPECT_EQ(segment->SetParam(GUID_Unload, 0xFFFFFFFF, 0, 0, performance_.Get()), S_OK);
  segment.Reset();
  EXPECT_EQ(loader_->ClearCache(GUID_DirectMusicAllTypes), S_OK);
  file.assign(file.size(), 0);  // nor does it read the bytes it was made from
  auto heard = Listen(kRate);
  EXPECT_GT(Energy(heard), 0.0);
  EXPECT_EQ(performance_->IsPlaying(nullptr, state.Get()), S_OK);
  ComPtr<IDirectMusicSegment> playing;
  EXPECT_EQ(state->GetSegment(playing.put()), S_OK);
  EXPECT_TRUE(playing);
}

TEST_F(SynthesizerRenderTest, WithoutASoundFontThePortWorksSilently) {
  SoundFontSearch::SetCandidatesForTesting({"/nonexistent/none.sf2"});
  Open();
  Testing::Bytes file = Testing::ScaleFile(2);
  auto segment = Prepare(file, DMUS_S_PARTIALDOWNLOAD);
  ASSERT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
  EXPECT_EQ(Energy(Listen(kRate / 2)), 0.0);
  EXPECT_EQ(performance_->IsPlaying(segment.Get(), nullptr), S_OK);
  REFERENCE_TIME now = 0;
  EXPECT_EQ(performance_->GetTime(&now, nullptr), S_OK);
  EXPECT_GT(now, 0);  // the port still keeps the time
}

TEST_F(SynthesizerRenderTest, TheMusicBufferIsReleasedWithThePort) {
  Open();
  EXPECT_EQ(port_->SetDirectSound(sound_.Get(), buffer_.Get()), DMUS_E_ALREADY_ACTIVATED);
  EXPECT_EQ(port_->Activate(TRUE), S_FALSE);
  performance_->CloseDown();
  IDirectSoundBuffer* raw = buffer_.Get();
  EXPECT_GT(Com::Ledger::RefCount(raw), 1u);
  port_.Reset();  // the last reference: its thread stops, its buffer references go
  EXPECT_EQ(Com::Ledger::RefCount(raw), 1u);
  DWORD status = 0;
  EXPECT_EQ(buffer_->GetStatus(&status), S_OK);
  EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
  EXPECT_TRUE(Com::Ledger::Problems().empty());
}

}  // namespace
}  // namespace Orvane::System::Music
