// The output devices: SDL2 through a real SDL driver, the default choice
// falling back quietly, the null device's own clock, the capture device and
// its WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "system/sound/ManualClock.h"
#include "system/sound/Mixer.h"
#include "system/sound/OutputSettings.h"
#include "system/sound/WavWriter.h"
#include "tests/system/sound/SoundFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchDirectory.h"

namespace Orvane::Testing {
namespace {

using namespace std::chrono_literals;
using System::Sound::OutputChoice;
using System::Sound::OutputSettings;

// A DirectSound device on the chosen output with one looping buffer.
struct PlayingDevice {
  // Each step uses EXPECT because a fatal ASSERT cannot be used in a constructor. The output is
  // chosen before Initialize. If that fails, `initialized` receives the result and `buffer` stays
  // empty, so CursorMoves must not be called.
  explicit PlayingDevice(const OutputChoice& choice, HRESULT* initialized = nullptr) {
    OutputSettings::Choose(choice);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC, IID_IDirectSound, ds.putVoid()), S_OK);
    const HRESULT hr = ds->Initialize(nullptr);
    if (initialized) *initialized = hr;
    if (FAILED(hr)) return;
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format = PcmWave(2, 16, 44100);
    // 17640 bytes are 4410 stereo 16-bit frames, a loop of 0.1 s; the real-time test relies on
    // this length.
    DSBUFFERDESC desc{36, kStreamFlags, 17640, 0, &format, GUID_NULL};
    EXPECT_EQ(ds->CreateSoundBuffer(&desc, buffer.put(), nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* samples = static_cast<std::int16_t*>(p);
    // A constant level makes the mix independent of the cursor: wherever the loop stands, the
    // output is 5000, and anything else is silence.
    for (DWORD i = 0; i < n / 2; ++i) samples[i] = 5000;
    EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), DS_OK);
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  // Waits until the play cursor has moved, or gives up after `limit`.
  bool CursorMoves(std::chrono::milliseconds limit) {
    // A steady clock keeps the limit valid when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + limit;
    DWORD first = 0, play = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&first, nullptr), DS_OK);
    while (std::chrono::steady_clock::now() < end) {
      EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
      if (play != first) return true;
      // The pause is short against the 0.1 s loop, so a whole turn is unlikely to pass between two
      // polls and look like a cursor at rest.
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Members are destroyed in reverse order, so the buffer is released before the device that
  // created it.
  ComPtr<IDirectSound> ds;
  ComPtr<IDirectSoundBuffer> buffer;
};

TEST(OutputDevices, SdlDummyDriverConsumesTheMix) {
  // Set before the device is made, since SDL looks up its driver when audio is initialized.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  {
    PlayingDevice device(OutputChoice::Named("sdl"));
    EXPECT_EQ(OutputSettings::LastOpened(), "sdl");
    EXPECT_TRUE(device.CursorMoves(2s));
  }
  // Counted after the inner block has released the buffer and the device; a reference still held
  // would show here.
  EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u);
}

TEST(OutputDevices, TheDefaultFallsBackQuietlyWhenSdlFindsNoDevice) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  // Capturing starts before the device is opened and ends after it is gone, so a message from
  // opening, playing or closing would fail the test.
  testing::internal::CaptureStderr();
  {
    PlayingDevice device(OutputChoice{});
    EXPECT_EQ(OutputSettings::LastOpened(), "null");
    EXPECT_TRUE(device.CursorMoves(2s)) << "the null device consumes the mix";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OutputDevices, TheDefaultOnThisMachineOpensSomethingWithoutComplaints) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", nullptr);
  testing::internal::CaptureStderr();
  {
    PlayingDevice device(OutputChoice{});
    const std::string opened = OutputSettings::LastOpened();
    // Whether the machine has a sound device is not known here, so both outcomes pass; only the
    // silence on stderr is strict.
    EXPECT_TRUE(opened == "sdl" || opened == "null") << opened;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OutputDevices, TheNullDeviceKeepsToRealTime) {
  PlayingDevice device(OutputChoice::Named("null"));
  // Waits until the device is really consuming the mix before anything is measured.
  ASSERT_TRUE(device.CursorMoves(2s));
  DWORD before = 0, after = 0;
  ASSERT_EQ(device.buffer->GetCurrentPosition(&before, nullptr), DS_OK);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(30ms);
  ASSERT_EQ(device.buffer->GetCurrentPosition(&after, nullptr), DS_OK);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The buffer is 0.1 s long: in the time slept the cursor covers under a
  // whole turn and moves by no more than the frames that time holds.
  const double moved = ((after + 17640 - before) % 17640) / 4.0;
  // The cursor difference is taken round the ring: from 17000 to 1000 it is 1640 bytes, or 410
  // frames. For 30 ms the limit is 1323 frames plus two chunks, as the cursor may advance by
  // chunks. There is no lower limit, so a slow machine does not fail.
  EXPECT_LE(moved, elapsed * 44100 + 2 * System::Sound::Mixer::kChunkFrames);
}

TEST(OutputDevices, TheCaptureDeviceRecordsTheMixAndWritesItAsWav) {
  const Testing::ScratchDirectory scratch;
  const auto path = scratch / "capture.wav";
  // Held by the test as well, so the samples can still be read once the device is gone.
  auto recording = std::make_shared<System::Sound::Recording>();
  {
    PlayingDevice device(OutputChoice::Capture(recording, path.string()));
    EXPECT_EQ(OutputSettings::LastOpened(), "capture");
    ASSERT_TRUE(device.CursorMoves(2s));
    device.buffer.Reset();
  }
  const auto samples = recording->Samples();
  ASSERT_GT(samples.size(), 0u);
  std::size_t loud = 0;
  for (std::int16_t s : samples) {
    // At full volume and the output's own rate the samples pass unchanged. Silence may surround
    // them, before Play and after the buffer's release, but no third value may appear.
    ASSERT_TRUE(s == 0 || s == 5000) << s;
    loud += s == 5000;
  }
  EXPECT_GT(loud, 0u);

  std::ifstream file(path, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A 44-byte header, then two bytes for each sample.
  ASSERT_EQ(bytes.size(), 44 + samples.size() * 2);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
  EXPECT_EQ(std::memcmp(bytes.data() + 44, samples.data(), samples.size() * 2), 0);
}

// The sizes in a WAV file's header, and the file's own size.
struct WavSizes {
  std::uint32_t riff = 0, data = 0;
  std::uintmax_t file = 0;
};
// The header is read before the file size, so a file growing meanwhile can only make `file` larger
// in relation to `data`. Header bytes not yet written stay 0, which a waiting caller sees as no
// data.
WavSizes ReadSizes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[44] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  auto u32 = [&](int at) {
    // Put together byte by byte, so the result does not depend on the host's byte order.
    return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 | std::uint32_t{header[at + 2]} << 16 |
           std::uint32_t{header[at + 3]} << 24;
  };
  // The RIFF size is at offset 4 and the data size at offset 40.
  return {u32(4), u32(40), std::filesystem::file_size(path)};
}

TEST(OutputDevices, TheCaptureWritesItsFileAsTheMixPlays) {
  const Testing::ScratchDirectory scratch;
  const auto path = scratch / "streamed.wav";
  {
    OutputChoice choice = OutputChoice::Named("capture");
    choice.wavPath = path.string();
    PlayingDevice device(choice);
    EXPECT_EQ(OutputSettings::LastOpened(), "capture");
    // Over a second of sound is on disk, and the header counts at least the
    // first second of it, while the device still plays.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (ReadSizes(path).data < 44100 * 4 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    const WavSizes playing = ReadSizes(path);
    // 44100 frames of 4 bytes are 176400 bytes, one second of the mix.
    EXPECT_GE(playing.data, 44100u * 4);
    // During play the header may lag behind the samples on disk, but must not promise more than
    // the file holds.
    EXPECT_LE(playing.data + 44, playing.file);
  }
  const WavSizes closed = ReadSizes(path);
  EXPECT_EQ(closed.data + 44, closed.file);
  // The RIFF size leaves out the first 8 bytes, its own tag and size field; after closing, both
  // sizes have to match the file exactly.
  EXPECT_EQ(closed.riff + 8, closed.file);
}

TEST(OutputDevices, TheEnvironmentChoosesWhenTheProgramDoesNot) {
  const Testing::ScratchDirectory scratch;
  const std::string wav = (scratch / "env.wav").string();
  const std::string wavSetting = "wav:" + wav;
  struct Case {
    const char* setting;
    OutputChoice inCode;
    const char* opened;
  } cases[] = {
      {"null", OutputChoice{}, "null"},
      {wavSetting.c_str(), OutputChoice{}, "capture"},
      {wavSetting.c_str(), OutputChoice::Named("null"), "null"},  // the program's choice wins
  };
  for (const Case& c : cases) {
    ScopedEnvironment audio("ORVANE_AUDIO", c.setting);
    { PlayingDevice device(c.inCode); }
    // The last opened output can still be asked for after the device is destroyed.
    EXPECT_EQ(OutputSettings::LastOpened(), c.opened) << c.setting;
  }
  EXPECT_TRUE(std::filesystem::exists(wav));

  // With no usable SDL driver, the fallback from an unknown setting ends at the null device on
  // every machine.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  ScopedEnvironment audio("ORVANE_AUDIO", "speakers");
  testing::internal::CaptureStderr();
  { PlayingDevice device(OutputChoice{}); }
  EXPECT_EQ(OutputSettings::LastOpened(), "null");
  // An unknown setting is named on stderr, unlike the quiet fallback when nothing was set.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ORVANE_AUDIO=speakers"), std::string::npos);
}

TEST(OutputDevices, TheManualClockWritesWhatItMixes) {
  const Testing::ScratchDirectory scratch;
  const auto path = scratch / "manual.wav";
  std::vector<std::int16_t> mixed;
  {
    // Declared inside the block, so the test's reference to the clock and the device are both gone
    // before the file is read.
    auto clock = std::make_shared<System::Sound::ManualClock>(path.string());
    PlayingDevice device(OutputChoice::Manual(clock));
    for (int i = 0; i < 3; ++i) {
      // 735 frames are 1/60 s and come back as 1470 interleaved samples. The test drives the mix
      // itself, so it needs no waiting.
      const auto frames = clock->Advance(735);
      mixed.insert(mixed.end(), frames.begin(), frames.end());
    }
  }
  ASSERT_EQ(mixed.size(), 3u * 735 * 2);
  // Guards against a silent mix, which would match a silent file and prove nothing.
  EXPECT_NE(std::count(mixed.begin(), mixed.end(), 0), static_cast<std::ptrdiff_t>(mixed.size())) << "sound";
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44 + mixed.size() * 2);
  EXPECT_EQ(std::memcmp(bytes.data() + 44, mixed.data(), mixed.size() * 2), 0);
}

TEST(WavWriter, WritesTheFormatAndSamplesLittleEndian) {
  const Testing::ScratchDirectory scratch;
  const auto path = scratch / "written.wav";
  const std::int16_t samples[] = {1, -2, 0x1234, -32768, 32767, 0};
  // Three frames of two channels, so six samples or 12 bytes of data.
  System::Sound::WavWriter::Write(path.string(), samples, 3, 2, 22050);
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The RIFF size is 36 + 12 = 48. 22050 is 0x5622, stored as 0x22 0x56, and the byte rate 22050 *
  // 4 = 88200 is 0x15888. The sample -2 becomes 0xFE 0xFF.
  const std::vector<unsigned char> expected = {
      'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,  // chunk
      1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0,                          // PCM, 2ch, 22050
      'd', 'a', 't', 'a', 12, 0, 0, 0,                                                      // 12 bytes
      1, 0, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0, 0};
  EXPECT_EQ(bytes, expected);
  // A path that cannot be opened has to raise an exception, so a lost recording does not go
  // unnoticed.
  EXPECT_THROW(System::Sound::WavWriter::Write("/nonexistent-dir/x.wav", samples, 3, 2, 22050), std::runtime_error);
}

}  // namespace
}  // namespace Orvane::Testing
