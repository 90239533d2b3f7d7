/*
 * Gives a sound test a DirectSound device whose time moves only when the test advances a manual
 * clock, so that output and cursors can be checked to the frame. SetUp opens the device on that
 * clock; TearDown releases it and then checks that no COM object is left alive, so buffers must be
 * locals of the test body or be released there. Samples go into a buffer through BytesOf and
 * Write, and come out as the frames returned by advancing the clock.
 */
#pragma once
// A DirectSound object on the manual clock, and helpers to make, fill and
// read buffers through the interfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "orvane/audio/platform/DirectSound.h"
#include "base/ComPtr.h"
#include "testing/Instrumentation.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"

namespace Orvane::Testing {

inline WAVEFORMATEX PcmWave(WORD channels, WORD bits, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  // For 44100 Hz 16-bit stereo the block is 2 * 16 / 8 = 4 bytes and the rate 176400 bytes a
  // second. The product is 32-bit and wraps for huge rates, which one of the format tests relies
  // on.
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

inline constexpr DWORD kStreamFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;

class SoundFixture : public testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<System::Sound::ManualClock>();
    System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock_));
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds_.putVoid()), S_OK);
    ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }

  // Every object made in the test has been released exactly once.
  void TearDown() override {
    // The device goes first, or it would itself count as live.
    ds_.Reset();
    EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u);
    EXPECT_TRUE(System::Com::Ledger::Problems().empty());
  }

  ComPtr<IDirectSoundBuffer> MakeBuffer(WORD channels, WORD bits, DWORD rate, DWORD bytes,
                                        DWORD flags = kStreamFlags) {
    WAVEFORMATEX format = PcmWave(channels, bits, rate);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    ComPtr<IDirectSoundBuffer> buffer;
    // EXPECT is used because ASSERT cannot return from a function that has a result. On failure
    // the caller gets an empty pointer.
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, buffer.put(), nullptr), DS_OK);
    return buffer;
  }

  ComPtr<IDirectSoundBuffer> MakePrimary() {
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    ComPtr<IDirectSoundBuffer> primary;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, primary.put(), nullptr), DS_OK);
    return primary;
  }

  // Writes `bytes` at `offset` through Lock and Unlock (one or two regions).
  static void Write(IDirectSoundBuffer* buffer, DWORD offset, const std::vector<std::uint8_t>& bytes) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(buffer->Lock(offset, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    ASSERT_EQ(n1 + n2, bytes.size());
    std::memcpy(p1, bytes.data(), n1);
    if (n2) std::memcpy(p2, bytes.data() + n1, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  }

  static std::vector<std::uint8_t> BytesOf(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
  }

  static DWORD PlayCursor(IDirectSoundBuffer* buffer) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }

  static bool IsPlaying(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return (status & DSBSTATUS_PLAYING) != 0;
  }

  std::shared_ptr<System::Sound::ManualClock> clock_;
  ComPtr<IDirectSound> ds_;
};

}  // namespace Orvane::Testing
