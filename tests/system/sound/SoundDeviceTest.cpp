// The DirectSound object: initialisation, cooperative level, buffer
// creation (every format and size the platform accepts, and the refusals),
// duplication and the primary buffer's format.
#include <gtest/gtest.h>

#include "tests/system/sound/SoundFixture.h"

namespace Orvane::Testing {
namespace {

using System::Com::Ledger;

// These tests create their own device because the fixture's SetUp has already called Initialize.
TEST(SoundDeviceLifecycle, CallsBeforeInitializeAreRefusedAndInitializeOnlyOnce) {
  auto clock = std::make_shared<System::Sound::ManualClock>();
  // The output must be chosen before Initialize, which is the call that opens it.
  System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock));
  ComPtr<IDirectSound> ds;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()), S_OK);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_UNINITIALIZED);
  DSBUFFERDESC desc{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  ComPtr<IDirectSoundBuffer> primary;
  EXPECT_EQ(ds->CreateSoundBuffer(&desc, primary.put(), nullptr), DSERR_UNINITIALIZED);
  EXPECT_EQ(primary, nullptr);

  const GUID otherDevice{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // An unknown device fails without attaching the clock and does not use up the one Initialize, so
  // the call with DSDEVID_DefaultPlayback still succeeds.
  EXPECT_EQ(ds->Initialize(&otherDevice), DSERR_NODRIVER);
  EXPECT_FALSE(clock->Attached());
  EXPECT_EQ(ds->Initialize(&DSDEVID_DefaultPlayback), DS_OK);
  EXPECT_TRUE(clock->Attached());
  EXPECT_EQ(ds->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  EXPECT_EQ(System::Sound::OutputSettings::LastOpened(), "manual");

  ds.Reset();
  EXPECT_FALSE(clock->Attached()) << "releasing the device closes its output";
  EXPECT_EQ(Ledger::LiveCount(), 0u);
}

TEST(SoundDeviceLifecycle, ANamedDeviceThatCannotOpenFailsInitialize) {
  // The name "manual" alone carries no clock, unlike OutputChoice::Manual(clock), so it fails just
  // like a name that does not exist.
  const System::Sound::OutputChoice choices[] = {System::Sound::OutputChoice::Named("manual"),
                                                 System::Sound::OutputChoice::Named("no such device")};
  for (const auto& choice : choices) {
    System::Sound::OutputSettings::Choose(choice);
    ComPtr<IDirectSound> ds;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()), S_OK);
    EXPECT_EQ(ds->Initialize(nullptr), DSERR_NODRIVER) << choice.device;
  }
}

class SoundDeviceTest : public SoundFixture {};

TEST_F(SoundDeviceTest, CooperativeLevelTakesAnyWindowButOnlyKnownLevels) {
  // The handle names no real window, yet the call succeeds: here the level alone decides the
  // result.
  EXPECT_EQ(ds_->SetCooperativeLevel(reinterpret_cast<HWND>(std::uintptr_t{0xDEADBEEF}), DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, 5), DSERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, PrimaryFormatNeedsPriorityLevel) {
  auto primary = MakePrimary();
  ASSERT_TRUE(primary);
  WAVEFORMATEX format = PcmWave(2, 16, 22050);
  // The fixture left the device at DSSCL_PRIORITY. The level counts at each SetFormat, so the same
  // primary buffer is refused after dropping to DSSCL_NORMAL and accepted once it is raised again.
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(primary->SetFormat(&format), DS_OK);

  WAVEFORMATEX read{};
  DWORD written = 0;
  // With no destination GetFormat only reports the size needed, so a caller can allocate before
  // asking again.
  EXPECT_EQ(primary->GetFormat(nullptr, 0, &written), DS_OK);
  EXPECT_EQ(written, sizeof(WAVEFORMATEX));
  ASSERT_EQ(primary->GetFormat(&read, sizeof read, &written), DS_OK);
  // Comparing whole structures works because PcmWave zeroes the fields it does not set.
  EXPECT_EQ(std::memcmp(&read, &format, sizeof read), 0);

  WAVEFORMATEX broken = PcmWave(2, 16, 44100);
  broken.nBlockAlign = 0;
  EXPECT_EQ(primary->SetFormat(&broken), DSERR_INVALIDPARAM);
  EXPECT_EQ(primary->SetFormat(nullptr), DSERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, PrimaryBufferDescriptionsAreChecked) {
  WAVEFORMATEX format = PcmWave(2, 16, 44100);
  struct Case {
    DWORD size, flags, bytes;
    WAVEFORMATEX* format;
    HRESULT expected;
  };
  // A primary buffer takes neither a byte count nor a format at creation. Two description sizes,
  // 20 and 36, are accepted, while 0 or one larger than the structure is refused.
  const Case cases[] = {
      {36, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, nullptr, DS_OK},
      {20, DSBCAPS_PRIMARYBUFFER, 0, nullptr, DS_OK},
      {36, DSBCAPS_PRIMARYBUFFER, 4096, nullptr, DSERR_INVALIDPARAM},
      {36, DSBCAPS_PRIMARYBUFFER, 0, &format, DSERR_INVALIDPARAM},
      {sizeof(DSBUFFERDESC) + 4, DSBCAPS_PRIMARYBUFFER, 0, nullptr, DSERR_INVALIDPARAM},
      {0, DSBCAPS_PRIMARYBUFFER, 0, nullptr, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC desc{c.size, c.flags, c.bytes, 0, c.format, GUID_NULL};
    ComPtr<IDirectSoundBuffer> buffer;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, buffer.put(), nullptr), c.expected) << c.size << " " << c.bytes;
    EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
  }
  DSBUFFERDESC desc{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  ComPtr<IDirectSoundBuffer> buffer;
  EXPECT_EQ(ds_->CreateSoundBuffer(nullptr, buffer.put(), nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, nullptr, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, buffer.put(), reinterpret_cast<IUnknown*>(ds_.Get())), DSERR_NOAGGREGATION);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(SoundDeviceTest, EveryPcmFormatThePlatformAcceptsMakesABuffer) {
  for (WORD channels : {1, 2})
    for (WORD bits : {8, 16})
      for (DWORD rate : {DSBFREQUENCY_MIN, 8000u, 11025u, 22050u, 44100u, 48000u, DSBFREQUENCY_MAX}) {
        // 4096 bytes is a whole number of frames for each combination, whose frames are 1, 2 or 4
        // bytes. Both frequency limits are in the list, so the range includes its ends.
        auto buffer = MakeBuffer(channels, bits, rate, 4096);
        ASSERT_TRUE(buffer) << channels << "ch " << bits << "bit " << rate;
        WAVEFORMATEX read{};
        ASSERT_EQ(buffer->GetFormat(&read, sizeof read, nullptr), DS_OK);
        const WAVEFORMATEX asked = PcmWave(channels, bits, rate);
        EXPECT_EQ(std::memcmp(&read, &asked, sizeof read), 0);
        DSBCAPS caps{};
        caps.dwSize = sizeof caps;
        ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
        EXPECT_EQ(caps.dwBufferBytes, 4096u);
        // The caps report DSBCAPS_LOCSOFTWARE on top of the flags asked for, since the buffer is
        // mixed in software.
        EXPECT_EQ(caps.dwFlags, kStreamFlags | DSBCAPS_LOCSOFTWARE);
      }
}

// The returned code tells two kinds of refusal apart. DSERR_INVALIDPARAM means the fields are
// impossible or contradict each other; DSERR_BADFORMAT means a consistent format that the platform
// does not play.
TEST_F(SoundDeviceTest, MalformedAndUnplayableFormatsAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(WAVEFORMATEX&);
    HRESULT expected;
  };
  // In the base format 2 channels of 16 bits make a 4-byte block, so a block align of 2
  // contradicts it, while 24-bit stereo has a matching block of 6 and is merely unplayable. The
  // huge rate belongs to the first kind: 0x40000000 * 4 is 2^32, so its 32-bit byte rate becomes 0
  // and no longer matches.
  const Case cases[] = {
      {"no channels", [](WAVEFORMATEX& f) { f.nChannels = 0; }, DSERR_INVALIDPARAM},
      {"rate 0", [](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; f.nAvgBytesPerSec = 0; }, DSERR_INVALIDPARAM},
      {"block align 0", [](WAVEFORMATEX& f) { f.nBlockAlign = 0; }, DSERR_INVALIDPARAM},
      {"block align off", [](WAVEFORMATEX& f) { f.nBlockAlign = 2; }, DSERR_INVALIDPARAM},
      {"byte rate off", [](WAVEFORMATEX& f) { f.nAvgBytesPerSec += 1; }, DSERR_INVALIDPARAM},
      {"no bits", [](WAVEFORMATEX& f) { f.wBitsPerSample = 0; }, DSERR_INVALIDPARAM},
      {"12 bits", [](WAVEFORMATEX& f) { f.wBitsPerSample = 12; }, DSERR_INVALIDPARAM},
      {"not PCM", [](WAVEFORMATEX& f) { f.wFormatTag = 2; }, DSERR_BADFORMAT},
      {"24 bits", [](WAVEFORMATEX& f) { f = PcmWave(2, 24, 44100); }, DSERR_BADFORMAT},
      {"32 bits", [](WAVEFORMATEX& f) { f = PcmWave(1, 32, 44100); }, DSERR_BADFORMAT},
      {"6 channels", [](WAVEFORMATEX& f) { f = PcmWave(6, 16, 44100); }, DSERR_BADFORMAT},
      {"rate too low", [](WAVEFORMATEX& f) { f = PcmWave(2, 16, DSBFREQUENCY_MIN - 1); }, DSERR_BADFORMAT},
      {"rate too high", [](WAVEFORMATEX& f) { f = PcmWave(2, 16, DSBFREQUENCY_MAX + 1); }, DSERR_BADFORMAT},
      {"huge rate", [](WAVEFORMATEX& f) { f = PcmWave(2, 16, 0x40000000); }, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    // Starting from a good format each time keeps one case's damage out of the next.
    WAVEFORMATEX format = PcmWave(2, 16, 44100);
    c.spoil(format);
    DSBUFFERDESC desc{36, kStreamFlags, 4096, 0, &format, GUID_NULL};
    ComPtr<IDirectSoundBuffer> buffer;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, buffer.put(), nullptr), c.expected) << c.what;
    EXPECT_EQ(buffer, nullptr) << c.what;
  }
  DSBUFFERDESC noFormat{36, kStreamFlags, 4096, 0, nullptr, GUID_NULL};
  ComPtr<IDirectSoundBuffer> buffer;
  EXPECT_EQ(ds_->CreateSoundBuffer(&noFormat, buffer.put(), nullptr), DSERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, BufferSizesOutsideTheLimitsAreRefused) {
  WAVEFORMATEX format = PcmWave(1, 8, 8000);
  // The values sit just outside both limits, plus 0 and the largest DWORD, which would overflow if
  // a size were rounded up before the check.
  for (DWORD bytes : {0u, DSBSIZE_MIN - 1, DSBSIZE_MAX + 1, 0xFFFFFFFFu}) {
    DSBUFFERDESC desc{36, kStreamFlags, bytes, 0, &format, GUID_NULL};
    ComPtr<IDirectSoundBuffer> buffer;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, buffer.put(), nullptr), DSERR_INVALIDPARAM) << bytes;
  }
  // 4097 is odd but still valid here, because a mono 8-bit frame is a single byte.
  for (DWORD bytes : {DSBSIZE_MIN, 4097u}) EXPECT_TRUE(MakeBuffer(1, 8, 8000, bytes)) << bytes;
}

TEST_F(SoundDeviceTest, DuplicatesNeedASecondaryBufferOfThisDevice) {
  auto primary = MakePrimary();
  auto buffer = MakeBuffer(1, 16, 22050, 1024);
  ComPtr<IDirectSoundBuffer> copy;
  // A primary buffer is a real object used wrongly, hence DSERR_INVALIDCALL, while a null argument
  // gives DSERR_INVALIDPARAM.
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary.Get(), copy.put()), DSERR_INVALIDCALL);
  EXPECT_EQ(ds_->DuplicateSoundBuffer(nullptr, copy.put()), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->DuplicateSoundBuffer(buffer.Get(), nullptr), DSERR_INVALIDPARAM);

  auto otherClock = std::make_shared<System::Sound::ManualClock>();
  System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(otherClock));
  ComPtr<IDirectSound> other;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, other.putVoid()), S_OK);
  ASSERT_EQ(other->Initialize(nullptr), DS_OK);
  EXPECT_EQ(other->DuplicateSoundBuffer(buffer.Get(), copy.put()), DSERR_INVALIDPARAM);

  // The buffer just refused by the other device is accepted by the one that made it, so ownership
  // was the reason.
  EXPECT_EQ(ds_->DuplicateSoundBuffer(buffer.Get(), copy.put()), DS_OK);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.Get(), buffer.Get());
}

TEST_F(SoundDeviceTest, CapsDescribeASoftwareMixer) {
  DSCAPS caps{};
  EXPECT_EQ(ds_->GetCaps(&caps), DSERR_INVALIDPARAM) << "dwSize is required";
  caps.dwSize = sizeof caps;
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMinSecondarySampleRate, DSBFREQUENCY_MIN);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, DSBFREQUENCY_MAX);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARY8BIT);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARYSTEREO);
}

TEST_F(SoundDeviceTest, ABufferOutlivingItsDeviceStaysSafeAndSilent) {
  auto buffer = MakeBuffer(1, 16, 44100, 4410);
  // A non-zero level throughout makes any sound after the device is gone visible.
  Write(buffer.Get(), 0, BytesOf(std::vector<std::int16_t>(2205, 1000)));
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The buffer is left playing, so releasing the device has to cut its output without waiting for
  // Stop. TearDown resets ds_ again, which does nothing on an empty pointer.
  ds_.Reset();
  EXPECT_FALSE(clock_->Attached());
  for (std::int16_t s : clock_->Advance(441)) ASSERT_EQ(s, 0);
  LONG volume = 1;
  // The buffer keeps its own settings: a new volume is stored and read back, and Stop succeeds,
  // though no device is left to play it.
  EXPECT_EQ(buffer->SetVolume(-600), DS_OK);
  EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  EXPECT_EQ(buffer->Stop(), DS_OK);
}

}  // namespace
}  // namespace Orvane::Testing
