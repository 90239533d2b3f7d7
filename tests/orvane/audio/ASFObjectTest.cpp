#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/PlatformAccess.h"
#include "host/Form.h"
#include "orvane/audio/ASFObject.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/platform/WMSyncReader.h"
#include "base/lifetime/Exceptions.h"
#include "testing/Instrumentation.h"
#include "system/com/ObjectBase.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "tests/support/AudioFileDecoder.h"
#include "tests/support/AudioFileWriter.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/SoundLedger.h"

using namespace Orvane;
using namespace Orvane::Testing;
namespace Com = Orvane::System::Com;
namespace Sound = Orvane::System::Sound;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFileFrames = kRate * 3 / 10;  // 300 ms
constexpr DWORD kBufferBytes = kRate * 4 / 10;        // a tenth of a second, stereo 16-bit
constexpr DWORD kHalfBytes = kBufferBytes / 2;
constexpr std::size_t kHalfFrames = kHalfBytes / 4;
constexpr std::size_t kStepFrames = 441;  // well under a half

TimeSpan Ms(double ms) { return TimeSpan::FromTicks(static_cast<std::int64_t>(std::llround(ms * 10'000))); }
std::int64_t FirstFrameAt(TimeSpan t) { return (t.Ticks() * kRate + 10'000'000 - 1) / 10'000'000; }

// Calls of `method` that have returned: the trace records a call once it is
// done, where the fault plan counts it as it begins.
unsigned Completed(const char* method) { return static_cast<unsigned>(Com::Trace::Methods(method).size()); }

// Refills whose bytes are in the buffer.
unsigned Refills() { return Completed("IDirectSoundBuffer::Unlock"); }

// Waits (a few seconds at most) until the player has unlocked `count` times.
bool WaitForRefills(unsigned count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Refills() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

DWORD PlayCursor(IDirectSoundBuffer* buffer) {
  DWORD play = 0, write = 0;
  EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  return play;
}

std::vector<std::int16_t> Concat(std::initializer_list<std::vector<std::int16_t>> parts) {
  std::vector<std::int16_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::int16_t> Slice(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t count) {
  from = std::min<std::int64_t>(from, static_cast<std::int64_t>(s.size()) / 2);
  count = std::min<std::int64_t>(count, static_cast<std::int64_t>(s.size()) / 2 - from);
  return {s.begin() + from * 2, s.begin() + (from + count) * 2};
}

::testing::AssertionResult SameSamples(const std::vector<std::int16_t>& actual,
                                       const std::vector<std::int16_t>& expected, int tolerance = 1) {
  if (actual.size() < expected.size())
    return ::testing::AssertionFailure() << "only " << actual.size() << " samples, expected " << expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (std::abs(actual[i] - expected[i]) > tolerance)
      return ::testing::AssertionFailure() << "sample " << i << " (frame " << i / 2 << ") is " << actual[i]
                                           << ", expected " << expected[i];
  return ::testing::AssertionSuccess();
}

double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The frame of RampSignal a mixed stereo frame came from (the left value
// identifies it within the fixture's length), or -1 for silence.
std::int64_t RampFrame(const std::vector<std::int16_t>& mix, std::size_t frame) {
  const int left = mix[2 * frame] + 30000;
  if (mix[2 * frame] == 0 && mix[2 * frame + 1] == 0) return -1;
  for (std::int64_t f = left / 7; f < kFileFrames * 4; f += 60000 / 7 + 1)
    if ((f * 7) % 60000 == left) return f;
  return -2;
}

class ASFObjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new ScratchDirectory;
    dir = new fs::path(scratch->Path());
    ramp = new std::vector<std::int16_t>(RampSignal(kFileFrames, 2));
    sine = new std::vector<std::int16_t>(SineSignal(kFileFrames, 2, kRate));
    WriteAudioFile(*dir / "ramp.flac", AudioCodec::Flac, kRate, 2, *ramp);
    WriteAudioFile(*dir / "ramp.wav", AudioCodec::Wav, kRate, 2, *ramp);
    WriteAudioFile(*dir / "sine.wma", AudioCodec::Wma, kRate, 2, *sine);
  }
  static void TearDownTestSuite() {
    delete dir;
    delete scratch;
    delete ramp;
    delete sine;
  }

  void SetUp() override {
    clock_ = std::make_shared<Sound::ManualClock>();
    Sound::OutputSettings::Choose(Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Form>("music");
    device_ = std::make_shared<AudioDevice>(*form_);
    for (IDirectSoundBuffer* b : LiveSoundBuffers()) deviceBuffers_.insert(b);
  }

  void TearDown() override {
    if (device_) device_->Dispose();
    EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
    EXPECT_EQ(Com::Ledger::LiveCount("SampleBuffer"), 0u);
    EXPECT_EQ(Com::Ledger::LiveCount("OutputMediaProps"), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  // The streaming buffer: the one secondary buffer made since the device.
  IDirectSoundBuffer* StreamBuffer() const {
    std::vector<IDirectSoundBuffer*> made;
    for (IDirectSoundBuffer* b : LiveSoundBuffers())
      if (!deviceBuffers_.count(b)) made.push_back(b);
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? nullptr : made.front();
  }

  std::shared_ptr<ASFObject> Make(const std::string& file, double startMs, double loopStartMs, double loopLengthMs) {
    return std::make_shared<ASFObject>(*device_, (*dir / file).string(), Ms(startMs), Ms(loopStartMs),
                                       Ms(loopLengthMs));
  }

  // Starts playing and waits for the first refill (the second half).
  void Start(ASFObject& music) {
    const unsigned before = Refills();
    music.Play();
    nextHalf_ = 1;
    ASSERT_TRUE(WaitForRefills(before + 1));
    nextHalf_ = 0;
    refills_ = before + 1;
  }

  // Mixes `frames` frames, `step` at a time (well under a half); whenever
  // the cursor makes a refill due, waits until the player has done it, as a
  // real-time output would give it time to. A buffer that the player has
  // halted, at the end of its music, gets no more refills.
  std::vector<std::int16_t> Run(IDirectSoundBuffer* buffer, std::size_t frames, std::size_t step = kStepFrames) {
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    EXPECT_EQ(buffer->GetCaps(&caps), DS_OK);
    const DWORD half = caps.dwBufferBytes / 2;
    std::vector<std::int16_t> out;
    for (std::size_t done = 0; done < frames;) {
      const std::size_t n = std::min(step, frames - done);
      const std::vector<std::int16_t> mixed = clock_->Advance(n);
      out.insert(out.end(), mixed.begin(), mixed.end());
      done += n;
      const DWORD play = PlayCursor(buffer);
      if (Playing(buffer) && (nextHalf_ == 1 ? play < half : play > half)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Refills() <= refills_ && Playing(buffer) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_TRUE(Refills() > refills_ || !Playing(buffer)) << "no refill at cursor " << play;
        refills_ = Refills();
        nextHalf_ ^= 1;
      }
    }
    return out;
  }

  static bool Playing(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return (status & DSBSTATUS_PLAYING) != 0;
  }

  // What a plain buffer of `format` holding `samples` mixes to, started now
  // and mixed `step` frames at a time: the same resampling as the streaming
  // buffer's.
  std::vector<std::int16_t> MixOf(const WAVEFORMATEX& format, const std::vector<std::uint8_t>& samples,
                                  std::size_t frames, std::size_t step) {
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = static_cast<DWORD>(samples.size());
    desc.lpwfxFormat = &f;
    ComPtr<IDirectSoundBuffer> plain;
    EXPECT_EQ(PlatformAccess::DirectSound(*device_)->CreateSoundBuffer(&desc, plain.put(), nullptr), DS_OK);
    if (!plain) return {};
    LPVOID at = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(plain->Lock(0, 0, &at, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(at, samples.data(), std::min<std::size_t>(bytes, samples.size()));
    EXPECT_EQ(plain->Unlock(at, bytes, nullptr, 0), DS_OK);
    EXPECT_EQ(plain->Play(0, 0, 0), DS_OK);
    std::vector<std::int16_t> out;
    for (std::size_t done = 0; done < frames; done += step) {
      const std::vector<std::int16_t> mixed = clock_->Advance(std::min(step, frames - done));
      out.insert(out.end(), mixed.begin(), mixed.end());
    }
    return out;
  }

  std::shared_ptr<Sound::ManualClock> clock_;
  std::unique_ptr<Form> form_;
  std::shared_ptr<AudioDevice> device_;
  std::set<IDirectSoundBuffer*> deviceBuffers_;
  DWORD nextHalf_ = 1;
  unsigned refills_ = 0;

  static ScratchDirectory* scratch;
  static fs::path* dir;
  static std::vector<std::int16_t>* ramp;
  static std::vector<std::int16_t>* sine;
};

ScratchDirectory* ASFObjectTest::scratch = nullptr;
fs::path* ASFObjectTest::dir = nullptr;
std::vector<std::int16_t>* ASFObjectTest::ramp = nullptr;
std::vector<std::int16_t>* ASFObjectTest::sine = nullptr;

TEST_F(ASFObjectTest, BuffersATenthOfASecondStoppedAndSilent) {
  auto music = Make("ramp.flac", 0, 0, 0);
  IDirectSoundBuffer* buffer = StreamBuffer();
  ASSERT_NE(buffer, nullptr);
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwBufferBytes, kBufferBytes);
  EXPECT_EQ(caps.dwFlags & 0x10088u, 0x10088u);
  WAVEFORMATEX format{};
  ASSERT_EQ(buffer->GetFormat(&format, sizeof format, nullptr), DS_OK);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(kRate));
  EXPECT_EQ(format.wBitsPerSample, 16);
  DWORD status = 1;
  ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
  EXPECT_EQ(music->GetVolume(), 1.0f);
  // Nothing sounds before Play.
  const auto mix = clock_->Advance(4410);
  EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](std::int16_t s) { return s == 0; }));
}

// Every common rate, mono and stereo, from 16- and 8-bit files: the buffer
// is a tenth of a second rounded down to whole pairs of frames, so that both
// halves start on a frame, and the mix is exactly what a plain buffer of the
// decoded file mixes to (after the silent first half).
TEST_F(ASFObjectTest, EveryRateAndChannelCountPlaysSampleExactly) {
  struct Case {
    AudioCodec codec;
    int rate, channels;
  } cases[] = {
      {AudioCodec::Wav, 8000, 1},   {AudioCodec::Wav, 8000, 2},   {AudioCodec::Wav, 11025, 1},
      {AudioCodec::Wav, 11025, 2},  {AudioCodec::Wav, 22050, 1},  {AudioCodec::Wav, 22050, 2},
      {AudioCodec::Wav, 44100, 1},  {AudioCodec::Wav, 44100, 2},  {AudioCodec::Wav, 48000, 1},
      {AudioCodec::Wav, 48000, 2},  {AudioCodec::Wav8, 11025, 1}, {AudioCodec::Wav8, 22050, 2},
      {AudioCodec::Flac, 22050, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileExtension(c.codec)) + " " + std::to_string(c.rate) + " Hz x" +
                 std::to_string(c.channels));
    const fs::path path = *dir / (std::string("rate") + FileExtension(c.codec));
    WriteAudioFile(path, c.codec, c.rate, c.channels, RampSignal(static_cast<std::size_t>(c.rate) / 2, c.channels));
    const DecodedAudio decoded = DecodeAudioFile(path);
    auto music = std::make_shared<ASFObject>(*device_, path.string(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::Zero);
    IDirectSoundBuffer* buffer = StreamBuffer();
    ASSERT_NE(buffer, nullptr);
    WAVEFORMATEX format{};
    ASSERT_EQ(buffer->GetFormat(&format, sizeof format, nullptr), DS_OK);
    EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
    EXPECT_EQ(format.nChannels, c.channels);
    EXPECT_EQ(format.wBitsPerSample, 16);  // the reader's only output
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
    const DWORD tenth = format.nAvgBytesPerSec / 10;
    EXPECT_EQ(caps.dwBufferBytes, tenth - tenth % (2u * format.nBlockAlign));
    EXPECT_EQ(caps.dwBufferBytes / 2 % format.nBlockAlign, 0u);

    // Steps of at most a third of a half, in mixed frames.
    const std::size_t halfFrames = caps.dwBufferBytes / 2 / format.nBlockAlign;
    const std::size_t step = std::max<std::size_t>(1, halfFrames * 44100 / static_cast<std::size_t>(c.rate) / 3);
    const std::size_t total = 44100 * 4 / 10;
    ASSERT_NO_FATAL_FAILURE(Start(*music));
    const std::vector<std::int16_t> mix = Run(buffer, total, step);
    music->Stop();
    music->Dispose();

    std::vector<std::uint8_t> expected(caps.dwBufferBytes / 2, 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(decoded.samples.data());
    expected.insert(expected.end(), bytes, bytes + decoded.samples.size() * 2);
    EXPECT_TRUE(SameSamples(mix, MixOf(format, expected, total, step), 0));
  }
}

// The first pass runs from the start position for the loop length, then the
// loop section follows without a gap, again and again; lossless files give
// their exact samples, after half a buffer of silence.
TEST_F(ASFObjectTest, PlaysFromTheStartPositionThenRoundTheLoopSection) {
  struct Case {
    const char* file;
    double start, loopStart, loopLength;
  } cases[] = {
      {"ramp.flac", 50, 100, 60},
      {"ramp.wav", 50, 100, 60},
      {"ramp.flac", 250, 0, 0},   // a length of 0 runs to the end of the file
      {"ramp.wav", 10, 200, 1},   // a section shorter than a half
      {"ramp.flac", 0, 120, 500}, // a length past the end stops at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.start));
    auto music = Make(c.file, c.start, c.loopStart, c.loopLength);
    IDirectSoundBuffer* buffer = StreamBuffer();
    ASSERT_NO_FATAL_FAILURE(Start(*music));
    const std::size_t total = 5 * kRate / 10;
    const std::vector<std::int16_t> mix = Run(buffer, total);
    music->Stop();

    // A range runs from the first frame at or after its start to the first
    // at or after its end.
    auto pass = [&](double from) {
      const std::int64_t first = FirstFrameAt(Ms(from));
      const std::int64_t count =
          c.loopLength == 0 ? kFileFrames : FirstFrameAt(Ms(from + c.loopLength)) - first;
      return Slice(*ramp, first, count);
    };
    std::vector<std::int16_t> expected(2 * kHalfFrames, 0);
    expected = Concat({expected, pass(c.start)});
    while (expected.size() < mix.size()) expected = Concat({expected, pass(c.loopStart)});
    expected.resize(mix.size());
    EXPECT_TRUE(SameSamples(mix, expected));
    music->Dispose();
  }
}

// Lossy files land exactly too: from a start of 1.0 s, then round a section
// from 0.5 s lasting 1.0 s, the mix holds the very frames that a decode of
// the whole file from its start (FFmpeg alone) has at those times.
TEST_F(ASFObjectTest, LossyFilesStartAndLoopOnTheFramesOfADecodeFromTheStart) {
  for (AudioCodec codec : {AudioCodec::Wma, AudioCodec::Mp3, AudioCodec::Vorbis}) {
    SCOPED_TRACE(FileExtension(codec));
    const fs::path path = *dir / (std::string("lossy") + FileExtension(codec));
    std::vector<std::int16_t> signal = SineSignal(3 * kRate, 2, kRate, 9000);
    const std::vector<std::int16_t> ramped = RampSignal(3 * kRate, 2);
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<std::int16_t>(signal[i] + ramped[i] / 8);
    WriteAudioFile(path, codec, kRate, 2, signal);
    const DecodedAudio decoded = DecodeAudioFile(path);
    auto music = std::make_shared<ASFObject>(*device_, path.string(), Ms(1000), Ms(500), Ms(1000));
    IDirectSoundBuffer* buffer = StreamBuffer();
    ASSERT_NO_FATAL_FAILURE(Start(*music));
    const std::vector<std::int16_t> mix = Run(buffer, 2 * kHalfFrames + 5 * kRate / 2);
    music->Stop();
    std::vector<std::int16_t> expected = Concat({std::vector<std::int16_t>(2 * kHalfFrames, 0),
                                                 Slice(decoded.samples, kRate, kRate),
                                                 Slice(decoded.samples, kRate / 2, kRate),
                                                 Slice(decoded.samples, kRate / 2, kRate)});
    expected.resize(mix.size());
    EXPECT_TRUE(SameSamples(mix, expected, 0));
    music->Dispose();
  }
}

// Windows Media Audio is lossy: after the silent half, the mix carries the
// sine from the start position at its level.
TEST_F(ASFObjectTest, PlaysWindowsMediaAudio) {
  auto music = Make("sine.wma", 0, 0, 0);
  IDirectSoundBuffer* buffer = StreamBuffer();
  ASSERT_NO_FATAL_FAILURE(Start(*music));
  const std::vector<std::int16_t> mix = Run(buffer, kRate / 4);
  EXPECT_EQ(Rms(mix, 0, 2 * kHalfFrames), 0.0);
  const double level = Rms(*sine, 0, sine->size());
  EXPECT_NEAR(Rms(mix, 2 * kHalfFrames + 4096, mix.size()), level, level * 0.2);
  // The same signal: some delay of the decoder allowed.
  double best = 0;
  const std::size_t from = 2 * kHalfFrames;
  for (int lag = 0; lag <= 2048; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t f = 2048; f < 6144; ++f) {
      const double x = mix[from + 2 * (f + static_cast<std::size_t>(lag))];
      const double y = (*sine)[2 * f];
      xy += x * y, xx += x * x, yy += y * y;
    }
    if (xx > 0) best = std::max(best, xy / std::sqrt(xx * yy));
  }
  EXPECT_GT(best, 0.95);
}

// Stop halts the thread and the buffer where they are; Play goes on from
// there (the rest of the sample being copied is dropped, nothing rewinds).
TEST_F(ASFObjectTest, StopHaltsAndPlayContinues) {
  auto music = Make("ramp.flac", 0, 0, 0);
  IDirectSoundBuffer* buffer = StreamBuffer();
  music->Stop();  // before any Play: nothing happens
  ASSERT_NO_FATAL_FAILURE(Start(*music));
  const std::vector<std::int16_t> before = Run(buffer, 3 * kHalfFrames + 100);
  music->Stop();
  music->Stop();
  const DWORD cursor = PlayCursor(buffer);
  const unsigned unlocked = Refills();
  const auto silent = clock_->Advance(2000);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Refills(), unlocked);
  EXPECT_EQ(PlayCursor(buffer), cursor);

  const std::int64_t last = RampFrame(before, before.size() / 2 - 1);
  ASSERT_GT(last, 0);
  const unsigned restart = Refills();
  const unsigned plays = Completed("IDirectSoundBuffer::Play");
  music->Play();
  // The thread restarts the buffer itself; mixing begins once it has.
  while (Completed("IDirectSoundBuffer::Play") == plays) std::this_thread::yield();
  // A new thread refills the second half first, once the cursor has
  // wrapped into the first; until then the buffer plays what it held.
  nextHalf_ = 1;
  refills_ = restart;
  const std::vector<std::int16_t> after = Run(buffer, 4 * kHalfFrames);
  std::int64_t previous = last;
  for (std::size_t f = 0; f < after.size() / 2; ++f) {
    const std::int64_t at = RampFrame(after, f);
    if (previous == kFileFrames - 1 && at == 0) {  // the end of the file, and round again
      previous = at;
      continue;
    }
    ASSERT_GT(at, previous) << "frame " << f << " after the restart, cursor " << cursor;
    previous = at;
  }
}

// Play while the player runs stops that thread first: afterwards one Stop
// leaves no thread polling the buffer.
TEST_F(ASFObjectTest, PlayWhilePlayingKeepsOneThread) {
  auto music = Make("ramp.flac", 0, 0, 0);
  ASSERT_NO_FATAL_FAILURE(Start(*music));
  music->Play();
  music->Play();
  music->Stop();
  const unsigned polls = Completed("IDirectSoundBuffer::GetCurrentPosition");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Completed("IDirectSoundBuffer::GetCurrentPosition"), polls);
}

TEST_F(ASFObjectTest, VolumeScalesTheMix) {
  auto music = Make("ramp.wav", 0, 0, 0);
  IDirectSoundBuffer* buffer = StreamBuffer();
  music->SetVolume(0.75f);
  EXPECT_EQ(music->GetVolume(), 0.75f);
  LONG volume = 0;
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -2500);
  EXPECT_THROW(music->SetVolume(1.5f), ArgumentOutOfRangeException);
  EXPECT_THROW(music->SetVolume(std::nanf("")), ArgumentOutOfRangeException);
  EXPECT_EQ(music->GetVolume(), 0.75f);

  ASSERT_NO_FATAL_FAILURE(Start(*music));
  const std::vector<std::int16_t> mix = Run(buffer, 3 * kHalfFrames);
  const double gain = std::pow(10.0, -2500 / 2000.0);
  std::vector<std::int16_t> expected(2 * kHalfFrames, 0);
  for (std::int16_t s : Slice(*ramp, 0, static_cast<std::int64_t>(2 * kHalfFrames)))
    expected.push_back(static_cast<std::int16_t>(std::lround(s * gain)));
  EXPECT_TRUE(SameSamples(mix, expected, 2));
}

// Disposing a playing object ends its thread first, then releases the
// reader, then the buffer; the object refuses everything afterwards.
TEST_F(ASFObjectTest, DisposeWhilePlayingStopsTheThreadThenReleasesReaderAndBuffer) {
  auto music = Make("ramp.flac", 0, 0, 0);
  IDirectSoundBuffer* buffer = StreamBuffer();
  ASSERT_NO_FATAL_FAILURE(Start(*music));
  Run(buffer, 2 * kHalfFrames);
  Com::Trace::RecordReleases(true);
  music->Dispose();
  const unsigned unlocked = Refills();
  std::vector<std::string> releases;
  for (const std::string& m : Com::Trace::Methods())
    if (m.find("::Release") != std::string::npos && m.find("SampleBuffer") == std::string::npos) releases.push_back(m);
  ASSERT_GE(releases.size(), 2u);
  EXPECT_EQ(releases[releases.size() - 2].rfind("SyncReader::Release", 0), 0u) << releases[releases.size() - 2];
  EXPECT_EQ(releases.back().rfind("DirectSoundBuffer::Release", 0), 0u) << releases.back();
  EXPECT_TRUE(Com::Ledger::IsReleased(buffer));
  EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
  clock_->Advance(4 * kHalfFrames);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Refills(), unlocked);
  EXPECT_TRUE(music->IsDisposed());
  EXPECT_THROW(music->Play(), ObjectDisposedException);
  EXPECT_THROW(music->Stop(), ObjectDisposedException);
  EXPECT_THROW(music->GetVolume(), ObjectDisposedException);
  EXPECT_THROW(music->SetVolume(1), ObjectDisposedException);
  music->Dispose();
}

// An object dropped while it plays ends its thread in its destructor and
// releases what it holds, once; so does one whose thread ended by itself.
TEST_F(ASFObjectTest, DroppedWhilePlayingJoinsItsThread) {
  for (bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "thread already ended" : "thread running");
    auto music = Make("ramp.flac", 0, 0, 0);
    IDirectSoundBuffer* buffer = StreamBuffer();
    if (failed) Com::FaultPlan::Fail("IWMSyncReader::GetNextSample", 1, NS_E_INVALID_DATA);
    ASSERT_NO_FATAL_FAILURE(Start(*music));
    if (!failed) Run(buffer, kHalfFrames + 50);
    // Dropped from another thread than the one that made it, as a host may.
    std::thread([owned = std::move(music)]() mutable { owned.reset(); }).join();
    EXPECT_TRUE(Com::Ledger::IsReleased(buffer));
    EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
  }
  // Dropped while playing, and never stopped, right before the device goes.
  auto music = Make("ramp.wav", 0, 0, 0);
  music->Play();
  music.reset();
}

// A failure on the player thread ends it: the region is unlocked, the
// sample released and the buffer halted, so nothing repeats; the failure is
// raised by the next Stop, once (or by the next Play, which then starts
// nothing, while the Play after it plays again).
TEST_F(ASFObjectTest, PlayerThreadFailuresEndTheThreadAndReachTheHost) {
  struct Case {
    const char* method;
    unsigned nth;
  } cases[] = {
      {"IWMSyncReader::GetNextSample", 2}, {"INSSBuffer::GetBufferAndLength", 2}, {"IWMSyncReader::SetRange", 1},
      {"IDirectSoundBuffer::Unlock", 2},   {"IDirectSoundBuffer::GetCurrentPosition", 2},
      {"IDirectSoundBuffer::Lock", 2},     {"IDirectSoundBuffer::Play", 1},
  };
  for (bool reportedByPlay : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.method) + " #" + std::to_string(c.nth) + (reportedByPlay ? ", then Play" : ", then Stop"));
      auto music = Make("ramp.flac", 280, 0, 10);  // the first pass ends soon: the range is re-armed
      IDirectSoundBuffer* buffer = StreamBuffer();
      Com::FaultPlan::Fail(c.method, c.nth, E_FAIL);
      music->Play();
      // The thread ends by itself: no more calls come from it, and the buffer stops.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      unsigned calls = 0;
      for (;;) {
        clock_->Advance(kStepFrames);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const unsigned now = Com::FaultPlan::CallCount("IDirectSoundBuffer::GetCurrentPosition");
        if (now == calls && Com::FaultPlan::CallCount(c.method) >= c.nth && !Playing(buffer)) break;
        calls = now;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the thread did not end";
      }
      EXPECT_EQ(Com::Ledger::LiveCount("SampleBuffer"), 0u);
      const auto after = clock_->Advance(3 * kHalfFrames);
      EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t v) { return v == 0; }));
      // The region was given back (unless the unlock itself failed): the buffer locks again.
      if (c.method != std::string("IDirectSoundBuffer::Unlock")) {
        LPVOID p = nullptr;
        DWORD bytes = 0;
        EXPECT_EQ(buffer->Lock(0, 4, &p, &bytes, nullptr, nullptr, 0), DS_OK);
        EXPECT_EQ(buffer->Unlock(p, bytes, nullptr, 0), DS_OK);
      }
      try {
        if (reportedByPlay)
          music->Play();
        else
          music->Stop();
        ADD_FAILURE() << "the failure was not raised";
      } catch (const StatusException& e) {
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
      }
      if (reportedByPlay) {
        // Nothing was started; the next Play plays.
        EXPECT_FALSE(Playing(buffer));
        const unsigned plays = Completed("IDirectSoundBuffer::Play");
        music->Play();
        const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Completed("IDirectSoundBuffer::Play") == plays && std::chrono::steady_clock::now() < started)
          std::this_thread::yield();
        EXPECT_TRUE(Playing(buffer));
      }
      EXPECT_NO_THROW(music->Stop());
      music->Dispose();
    }
  }
}

// A failure that no Play or Stop has raised yet is not raised by Dispose, nor
// when the object is dropped.
TEST_F(ASFObjectTest, DisposalDropsAFailureNotYetRaised) {
  for (bool dispose : {true, false}) {
    auto music = Make("ramp.flac", 0, 0, 0);
    IDirectSoundBuffer* buffer = StreamBuffer();
    const unsigned locks = Com::FaultPlan::CallCount("IDirectSoundBuffer::Lock");
    Com::FaultPlan::Fail("IDirectSoundBuffer::Lock", 1, E_FAIL);
    music->Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((Com::FaultPlan::CallCount("IDirectSoundBuffer::Lock") == locks || Playing(buffer)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(Playing(buffer));
    if (dispose) {
      EXPECT_NO_THROW(music->Dispose());
    } else {
      EXPECT_NO_THROW(music.reset());
    }
    EXPECT_TRUE(Com::Ledger::IsReleased(buffer));
  }
}

// A loop section that yields no audio (it starts past the end of the file)
// ends the music: what was decoded plays to its last frame, then the buffer
// halts, silent, instead of repeating its last tenth of a second; the
// reader is not asked forever, and Stop has nothing to report.
TEST_F(ASFObjectTest, MusicWithoutALoopPlaysOutThenFallsSilent) {
  auto music = Make("ramp.wav", 250, 1000, 100);
  IDirectSoundBuffer* buffer = StreamBuffer();
  ASSERT_NO_FATAL_FAILURE(Start(*music));
  const std::vector<std::int16_t> mix = Run(buffer, 8 * kHalfFrames);
  std::vector<std::int16_t> expected = Concat({std::vector<std::int16_t>(2 * kHalfFrames, 0),
                                               Slice(*ramp, FirstFrameAt(Ms(250)), kFileFrames)});
  expected.resize(mix.size(), 0);
  EXPECT_TRUE(SameSamples(mix, expected, 0));
  EXPECT_FALSE(Playing(buffer));
  const unsigned sets = Com::FaultPlan::CallCount("IWMSyncReader::SetRange");
  const unsigned polls = Com::FaultPlan::CallCount("IDirectSoundBuffer::GetCurrentPosition");
  clock_->Advance(4 * kHalfFrames);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Com::FaultPlan::CallCount("IWMSyncReader::SetRange"), sets);
  EXPECT_EQ(Com::FaultPlan::CallCount("IDirectSoundBuffer::GetCurrentPosition"), polls);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(music->Stop());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A failing step of construction raises its status; everything made before
// it is released once.
TEST_F(ASFObjectTest, ConstructionFailuresReleaseEverythingOnce) {
  struct Step {
    const char* method;
    unsigned nth;
  } steps[] = {
      {"WMCreateSyncReader", 1},          {"IWMSyncReader::Open", 1},
      {"IWMSyncReader::SetRange", 1},     {"IWMSyncReader::GetOutputProps", 1},
      {"IWMMediaProps::GetMediaType", 1}, {"IWMMediaProps::GetMediaType", 2},
      {"IDirectSound::CreateSoundBuffer", 1}, {"IDirectSoundBuffer::Lock", 1},
      {"IDirectSoundBuffer::Unlock", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.method) + " #" + std::to_string(s.nth));
    Com::FaultPlan::Fail(s.method, s.nth, DSERR_GENERIC);
    try {
      Make("ramp.flac", 0, 0, 0);
      ADD_FAILURE() << "constructed";
    } catch (const StatusException& e) {
      EXPECT_EQ(e.ErrorCode(), DSERR_GENERIC);
    }
    EXPECT_EQ(LiveSoundBuffers().size(), deviceBuffers_.size());
    EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
    EXPECT_EQ(Com::Ledger::LiveCount("OutputMediaProps"), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }
  EXPECT_NO_THROW(Make("ramp.flac", 0, 0, 0));
}

TEST_F(ASFObjectTest, BadArgumentsAndFilesRaise) {
  try {
    Make("absent.wma", 0, 0, 0);
    ADD_FAILURE() << "constructed";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), NS_E_FILE_NOT_FOUND);
  }
  EXPECT_THROW(ASFObject(*device_, std::string("ramp\0.wav", 9), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::Zero),
               ArgumentException);
  EXPECT_THROW(Make("ramp.flac", 0, 0, -1), StatusException);  // a negative length
  // A disposed device is reported before the file is looked at, whatever the file.
  device_->Dispose();
  Com::Trace::Clear();
  for (const char* file : {"ramp.flac", "absent.wma", "sine.wma/not-a-file"}) {
    SCOPED_TRACE(file);
    EXPECT_THROW(Make(file, 0, 0, 0), ObjectDisposedException);
  }
  EXPECT_EQ(Com::Trace::Methods("WMCreateSyncReader"), std::vector<std::string>{});
  EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
}

TEST(ASFObjectExtensionTest, CheckExtensionAsksTheMediaRuntime) {
  EXPECT_TRUE(ASFObject::CheckExtension("music/theme.wma"));
  EXPECT_TRUE(ASFObject::CheckExtension("THEME.ASF"));
  EXPECT_TRUE(ASFObject::CheckExtension("loop.ogg"));
  EXPECT_FALSE(ASFObject::CheckExtension("theme.mid"));
  EXPECT_FALSE(ASFObject::CheckExtension("theme"));
  EXPECT_FALSE(ASFObject::CheckExtension(std::string("a.wma\0.mid", 10)));
  Com::FaultPlan::Fail("WMCheckURLExtension", 1, S_FALSE);
  EXPECT_FALSE(ASFObject::CheckExtension("theme.wma"));
  Com::FaultPlan::Fail("WMCheckURLExtension", 1, E_FAIL);
  EXPECT_FALSE(ASFObject::CheckExtension("theme.wma"));
}

}  // namespace
