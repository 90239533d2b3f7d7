// Secondary buffers: lock regions, cursors under the manual clock, playing
// once and looping, stop and resume, volume, pan and frequency controls,
// duplicates, and release.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "system/sound/Mixer.h"
#include "tests/system/sound/SoundFixture.h"

namespace Orvane::Testing {
namespace {

using System::Sound::Mixer;
// Cursor checks below are written in multiples of the mixer's chunk, so they follow it if its size
// changes. They assume that 4 * kChunk + 17 frames fit in a 4410-frame buffer without wrapping.
constexpr DWORD kChunk = Mixer::kChunkFrames;

class SoundBufferTest : public SoundFixture {};

TEST_F(SoundBufferTest, LockGivesOneRegionOrTwoWhenItWraps) {
  constexpr DWORD kSize = 1000;
  auto buffer = MakeBuffer(1, 8, 8000, kSize);
  struct Case {
    DWORD offset, bytes, flags;
    DWORD expected1, expected2;
  };
  // A region that runs past byte 1000 is split: 300 bytes at 900 give 100 up to the end and 200
  // from the start. A region ending exactly at the end stays whole. With DSBLOCK_ENTIREBUFFER the
  // byte count is ignored but the offset still counts, so offset 400 gives 600 and then 400.
  const Case cases[] = {
      {0, 100, 0, 100, 0},
      {900, 100, 0, 100, 0},
      {900, 300, 0, 100, 200},
      {999, 1000, 0, 1, 999},
      {0, 0, DSBLOCK_ENTIREBUFFER, 1000, 0},
      {400, 0, DSBLOCK_ENTIREBUFFER, 600, 400},
  };
  for (const Case& c : cases) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    // No case expects 7, so a count that Lock leaves unwritten fails the check, including a second
    // count that should become 0.
    DWORD n1 = 7, n2 = 7;
    ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), DS_OK) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n1, c.expected1);
    EXPECT_EQ(n2, c.expected2);
    EXPECT_NE(p1, nullptr);
    EXPECT_EQ(p2 != nullptr, c.expected2 > 0);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  }
}

TEST_F(SoundBufferTest, LockRefusesRegionsOutsideTheBuffer) {
  auto buffer = MakeBuffer(1, 8, 8000, 1000);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  EXPECT_EQ(buffer->Lock(1000, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 10, nullptr, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(900, 200, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM)
      << "a wrapping region needs the second pointer";
  EXPECT_EQ(p1, nullptr);
}

TEST_F(SoundBufferTest, UnlockTakesOnlyThePointersAndCountsOfTheLock) {
  auto buffer = MakeBuffer(1, 8, 8000, 1000);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  std::uint8_t elsewhere[16];
  EXPECT_EQ(buffer->Unlock(elsewhere, 1, nullptr, 0), DSERR_INVALIDPARAM) << "nothing locked";
  ASSERT_EQ(buffer->Lock(900, 200, &p1, &n1, &p2, &n2, 0), DS_OK);
  void* q1 = nullptr;
  DWORD m1 = 0;
  EXPECT_EQ(buffer->Lock(0, 10, &q1, &m1, nullptr, nullptr, 0), DSERR_INVALIDCALL) << "one lock at a time";
  // Each call below changes one argument of the real lock. A refused Unlock must leave the lock
  // held, or the correct call that follows them would fail.
  EXPECT_EQ(buffer->Unlock(elsewhere, n1, p2, n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(p1, n1 + 1, p2, n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(p1, n1, elsewhere, n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2 + 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(p1, n1, nullptr, n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM) << "already unlocked";
}

TEST_F(SoundBufferTest, WrittenBytesReadBackAndOnlyCommittedBytesChange) {
  auto buffer = MakeBuffer(1, 8, 8000, 100);
  std::vector<std::uint8_t> pattern(100);
  // The values are 1 to 100, so after the wrapped write bytes 60 to 99 hold 1 to 40 and bytes 0 to
  // 59 hold 41 to 100.
  std::iota(pattern.begin(), pattern.end(), std::uint8_t{1});
  Write(buffer.Get(), 60, pattern);  // wraps: 40 bytes at 60, 60 at 0

  void* p1 = nullptr;
  DWORD n1 = 0;
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(n1, 100u);
  auto* bytes = static_cast<std::uint8_t*>(p1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], pattern[(i + 40) % 100]) << i;
  // 0xEE is 238, outside the pattern's 1 to 100, so it cannot be mistaken for an old value. Byte 0
  // lies within the 10 bytes about to be committed and byte 50 does not.
  bytes[0] = 0xEE;
  bytes[50] = 0xEE;
  ASSERT_EQ(buffer->Unlock(p1, 10, nullptr, 0), DS_OK);  // only the first 10 bytes are written

  // Locking afresh shows what was kept: writes past the committed count are dropped, so byte 50 is
  // back to pattern[90], which is 91. The locked pointer is therefore not to be taken for the live
  // sample memory.
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  bytes = static_cast<std::uint8_t*>(p1);
  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(bytes[50], pattern[90]);
  ASSERT_EQ(buffer->Unlock(p1, 0, nullptr, 0), DS_OK);
}

TEST_F(SoundBufferTest, NewBuffersHoldSilence) {
  // Silence differs by width: 8-bit PCM is unsigned with its midpoint at 128, 16-bit is signed
  // around 0. Filling both with zero bytes would make the 8-bit buffer play a full negative level.
  for (WORD bits : {8, 16}) {
    auto buffer = MakeBuffer(2, bits, 44100, 4400);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (std::int16_t s : clock_->Advance(1000)) ASSERT_EQ(s, 0) << bits << "-bit";
  }
}

TEST_F(SoundBufferTest, PlayCursorAdvancesWithTheOutputInChunks) {
  // 0.1 s of 44.1 kHz 16-bit stereo: 17640 bytes, 4 bytes a frame.
  auto buffer = MakeBuffer(2, 16, 44100, 17640);
  EXPECT_EQ(PlayCursor(buffer.Get()), 0u);
  clock_->Advance(1000);
  EXPECT_EQ(PlayCursor(buffer.Get()), 0u) << "a stopped buffer does not move";

  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_->Advance(kChunk);
  EXPECT_EQ(PlayCursor(buffer.Get()), kChunk * 4);
  clock_->Advance(kChunk * 3 + 17);
  EXPECT_EQ(PlayCursor(buffer.Get()), (kChunk * 4 + 17) * 4);
  DWORD play = 0, write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  // The write cursor may already have wrapped to a lower offset, so the distance is taken modulo
  // the buffer. Adding 17640 first keeps the unsigned difference from going below zero.
  EXPECT_GT((write + 17640 - play) % 17640, 0u) << "the write cursor leads a playing buffer";
  EXPECT_LE((write + 17640 - play) % 17640, (kChunk + 1) * 4);

  clock_->Advance(4410);  // one whole turn more: the cursor wraps
  EXPECT_EQ(PlayCursor(buffer.Get()), (kChunk * 4 + 17) * 4);

  // At half the rate the cursor moves half as far.
  auto slow = MakeBuffer(1, 16, 22050, 8820);
  ASSERT_EQ(slow->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // 2 * kChunk output frames at 44.1 kHz use kChunk source frames at 22.05 kHz, and a mono 16-bit
  // frame is 2 bytes.
  clock_->Advance(2 * kChunk);
  EXPECT_EQ(PlayCursor(slow.Get()), kChunk * 2);
}

TEST_F(SoundBufferTest, WithoutPosition2ThePlayCursorIsReportedAtTheWriteCursor) {
  auto buffer = MakeBuffer(2, 16, 44100, 17640, DSBCAPS_CTRLVOLUME);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  clock_->Advance(kChunk);
  DWORD play = 0, write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, write);
  // The samples played so far end at kChunk * 4, so the reported cursor runs ahead of them. Code
  // that needs the true position must ask for DSBCAPS_GETCURRENTPOSITION2, which this buffer
  // leaves out.
  EXPECT_GT(play, kChunk * 4);
}

TEST_F(SoundBufferTest, AOneShotBufferStopsAtItsEndAndPlaysAgainFromTheStart) {
  std::vector<std::int16_t> ramp(500);
  std::iota(ramp.begin(), ramp.end(), std::int16_t{1000});
  auto buffer = MakeBuffer(1, 16, 44100, 2 * 500);
  Write(buffer.Get(), 0, BytesOf(ramp));
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_TRUE(IsPlaying(buffer.Get()));
  auto out = clock_->Advance(600);
  // Output is interleaved stereo, so index 2 * i is the left sample of frame i. The 600 frames
  // cover all 500 samples and 100 frames of silence after the end.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(out[2 * i], 1000 + i) << i;
  for (int i = 500; i < 600; ++i) ASSERT_EQ(out[2 * i], 0) << i;
  EXPECT_FALSE(IsPlaying(buffer.Get()));
  // Reaching the end rewinds the cursor, which is why the next Play needs no SetCurrentPosition.
  EXPECT_EQ(PlayCursor(buffer.Get()), 0u);

  // A later Play sounds it again, from its first sample to its last.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  out = clock_->Advance(600);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(out[2 * i], 1000 + i) << i;
  for (int i = 500; i < 600; ++i) ASSERT_EQ(out[2 * i], 0) << i;
}

TEST_F(SoundBufferTest, StopKeepsThePositionAndPlayResumesFromIt) {
  std::vector<std::int16_t> ramp(1000);
  std::iota(ramp.begin(), ramp.end(), std::int16_t{0});
  auto buffer = MakeBuffer(1, 16, 44100, 2000);
  Write(buffer.Get(), 0, BytesOf(ramp));
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  clock_->Advance(300);
  ASSERT_EQ(buffer->Stop(), DS_OK);
  // Stopping after 300 frames leaves the cursor at 300 * 2 = 600 bytes, and the 100 silent frames
  // that follow must not move it.
  EXPECT_EQ(PlayCursor(buffer.Get()), 600u);
  for (std::int16_t s : clock_->Advance(100)) ASSERT_EQ(s, 0);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  auto out = clock_->Advance(10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[2 * i], 300 + i);

  ASSERT_EQ(buffer->SetCurrentPosition(1000), DS_OK);
  EXPECT_EQ(PlayCursor(buffer.Get()), 1000u);
  EXPECT_EQ(buffer->SetCurrentPosition(2000), DSERR_INVALIDPARAM);
}

TEST_F(SoundBufferTest, PlayOnAPlayingBufferGoesOnAndSetsLooping) {
  auto buffer = MakeBuffer(1, 16, 44100, 2000);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  clock_->Advance(200);
  // The second Play changes only the looping state: the cursor remains at 200 frames * 2 = 400
  // bytes.
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(PlayCursor(buffer.Get()), 400u) << "not restarted";
  DWORD status = 0;
  ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The buffer holds 1000 frames, so this is one full turn and ends at 400 again. Without looping
  // it would have stopped after the remaining 800 frames.
  clock_->Advance(1000);
  EXPECT_TRUE(IsPlaying(buffer.Get()));
  EXPECT_EQ(PlayCursor(buffer.Get()), 400u);
  EXPECT_EQ(buffer->Play(0, 1, 0), DSERR_INVALIDPARAM) << "a priority needs LOCDEFER";
}

TEST_F(SoundBufferTest, VolumeHasItsRangeAndNeedsTheControl) {
  auto buffer = MakeBuffer(1, 16, 22050, 1000);
  LONG volume = 1;
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0);
  for (LONG v : {DSBVOLUME_MIN, -1, DSBVOLUME_MAX}) {
    ASSERT_EQ(buffer->SetVolume(v), DS_OK);
    ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, v);
  }
  EXPECT_EQ(buffer->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->GetVolume(nullptr), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0) << "a refused volume changes nothing";

  // With no control flags even reading the volume or setting a neutral pan is refused: the flag is
  // what counts, not the value.
  auto plain = MakeBuffer(1, 16, 22050, 1000, 0);
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(8000), DSERR_CONTROLUNAVAIL);

  auto primary = MakePrimary();
  ASSERT_EQ(primary->SetVolume(-2500), DS_OK);
  ASSERT_EQ(primary->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -2500);
  EXPECT_EQ(primary->SetVolume(10), DSERR_INVALIDPARAM);
}

TEST_F(SoundBufferTest, FrequencyAndPanHaveTheirRanges) {
  auto buffer = MakeBuffer(1, 16, 22050, 8820, kStreamFlags | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN);
  DWORD frequency = 0;
  ASSERT_EQ(buffer->SetFrequency(44100), DS_OK);
  ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 44100u);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // At 44100 the buffer gives one source frame per output frame, so kChunk * 2 bytes pass. At its
  // original 22050 only half as many would.
  clock_->Advance(kChunk);
  EXPECT_EQ(PlayCursor(buffer.Get()), kChunk * 2) << "played at the new rate";
  // DSBFREQUENCY_ORIGINAL is a request, not a rate: reading back gives the 22050 the buffer was
  // created with.
  ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);
  EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_MIN - 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->SetPan(DSBPAN_LEFT), DS_OK);
}

TEST_F(SoundBufferTest, DuplicatesShareSamplesButNotPositionStateOrVolume) {
  auto original = MakeBuffer(1, 16, 44100, 2000);
  ComPtr<IDirectSoundBuffer> copy;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original.Get(), copy.put()), DS_OK);
  // Written into the duplicate, heard from the original.
  Write(copy.Get(), 0, BytesOf(std::vector<std::int16_t>(1000, 3000)));

  ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
  clock_->Advance(100);
  EXPECT_FALSE(IsPlaying(copy.Get()));
  EXPECT_EQ(PlayCursor(copy.Get()), 0u);
  ASSERT_EQ(copy->SetVolume(DSBVOLUME_MIN), DS_OK);
  LONG volume = 1;
  ASSERT_EQ(original->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0);
  auto out = clock_->Advance(10);
  EXPECT_EQ(out[0], 3000);
  EXPECT_EQ(out[1], 3000);

  // Both playing: the sum.
  ASSERT_EQ(copy->SetVolume(0), DS_OK);
  ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
  // Both play inside constant samples of 3000, so their different positions do not matter and each
  // frame sums to 6000.
  out = clock_->Advance(10);
  EXPECT_EQ(out[0], 6000);

  // Releasing the original leaves the duplicate's samples alive.
  original.Reset();
  // 3000 instead of 6000 shows both effects: the original is no longer mixed and the duplicate
  // still has its samples.
  out = clock_->Advance(10);
  EXPECT_EQ(out[0], 3000);
}

TEST_F(SoundBufferTest, AReleasedBufferFallsSilentAtOnce) {
  auto buffer = MakeBuffer(2, 16, 44100, 4000);
  Write(buffer.Get(), 0, BytesOf(std::vector<std::int16_t>(2000, -700)));
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(clock_->Advance(5)[0], -700);
  buffer.Reset();
  for (std::int16_t s : clock_->Advance(2000)) ASSERT_EQ(s, 0);
}

}  // namespace
}  // namespace Orvane::Testing

namespace Orvane::Testing {
namespace {

// The host's thread, a player thread refilling halves as the cursor leaves
// them, and the null device's mixer thread all use one buffer at once. Run
// under ThreadSanitizer this shows the buffer's state is guarded.
TEST(SoundBufferThreads, HostPlayerAndMixerShareOneBuffer) {
  using namespace std::chrono_literals;
  // The fixture's manual clock advances only on the test's own calls, so this test picks the null
  // device instead and sets everything up itself.
  System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Named("null"));
  ComPtr<IDirectSound> ds;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()), S_OK);
  ASSERT_EQ(ds->Initialize(nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  WAVEFORMATEX format = PcmWave(2, 16, 44100);
  constexpr DWORD kBytes = 17640, kHalf = kBytes / 2;
  DSBUFFERDESC desc{36, kStreamFlags, kBytes, 0, &format, GUID_NULL};
  ComPtr<IDirectSoundBuffer> buffer;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, buffer.put(), nullptr), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  const auto end = std::chrono::steady_clock::now() + 300ms;
  std::atomic<int> failures{0};
  std::atomic<int> refills{0};
  std::thread player([&] {
    DWORD nextHalf = 1;
    while (std::chrono::steady_clock::now() < end) {
      DWORD play = 0;
      if (FAILED(buffer->GetCurrentPosition(&play, nullptr))) ++failures;
      // Refill the half the cursor is not in: offset 8820 while play is below 8820, offset 0 once
      // it is above. Otherwise sleep and look again.
      if (nextHalf == 1 ? play < kHalf : play > kHalf) {
        void* p = nullptr;
        DWORD n = 0;
        // Both halves end inside the buffer or exactly at its end, so the region never wraps and
        // needs no second pointer.
        if (FAILED(buffer->Lock(nextHalf * kHalf, kHalf, &p, &n, nullptr, nullptr, 0))) {
          ++failures;
          continue;
        }
        std::memset(p, static_cast<int>(refills.load() & 0x7F), n);
        if (FAILED(buffer->Unlock(p, n, nullptr, 0))) ++failures;
        nextHalf ^= 1;
        ++refills;
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  // The remainder takes the sign of its left operand, so volume goes 0, -37, -74 and wraps within
  // -9999 to 0, which SetVolume accepts.
  for (LONG volume = 0; std::chrono::steady_clock::now() < end; volume = (volume - 37) % 10000) {
    LONG read = 0;
    DWORD status = 0;
    if (FAILED(buffer->SetVolume(volume)) || FAILED(buffer->GetVolume(&read)) || FAILED(buffer->GetStatus(&status)))
      ++failures;
    // Play on a playing buffer does not restart it, so calling it every round leaves the cursor
    // free to cross both halves.
    if (!(status & DSBSTATUS_PLAYING) || FAILED(buffer->Play(0, 0, DSBPLAY_LOOPING))) ++failures;
    std::this_thread::sleep_for(100us);
  }
  // The player uses buffer and the counters by reference, so it must finish before they are read
  // or released.
  player.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(refills.load(), 2) << "the cursor moved through both halves";
  buffer.Reset();
  ds.Reset();
  EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u);
}

}  // namespace
}  // namespace Orvane::Testing
