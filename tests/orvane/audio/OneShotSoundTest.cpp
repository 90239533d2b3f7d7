#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/audio/OneShotSound.h"
#include "base/lifetime/Exceptions.h"
#include "testing/Instrumentation.h"
#include "system/com/ObjectBase.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/RiffBytes.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/SoundLedger.h"

using namespace Orvane;
using namespace Orvane::Testing;
using namespace Orvane::Testing::Riff;
namespace Com = Orvane::System::Com;
namespace Sound = Orvane::System::Sound;

namespace {

constexpr std::size_t kChunk = 220;  // frames the mixer renders at a time

std::string Samples16(const std::vector<std::int16_t>& samples) {
  std::string out;
  for (std::int16_t s : samples) out += Le16(static_cast<std::uint16_t>(s));
  return out;
}

std::string Samples8(const std::vector<std::uint8_t>& samples) { return {samples.begin(), samples.end()}; }

// A ramp-like signal that differs from sample to sample and channel to channel.
std::vector<std::int16_t> Signal(std::size_t count, int seed = 1) {
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] =
        static_cast<std::int16_t>(static_cast<int>((i * 977 + static_cast<std::size_t>(seed) * 31) % 40000) - 20000);
  return out;
}

std::string WaveFile(const std::string& fmt, const std::string& data, const std::string& between = {}) {
  return Wave(Chunk("fmt ", fmt) + between + Chunk("data", data));
}

// Interleaved stereo frames the mix must hold for 16-bit samples at `gain`.
std::vector<std::int16_t> Expected16(const std::vector<std::int16_t>& samples, int channels, double gain) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i + static_cast<std::size_t>(channels) <= samples.size();
       i += static_cast<std::size_t>(channels)) {
    out.push_back(static_cast<std::int16_t>(std::lround(samples[i] * gain)));
    out.push_back(static_cast<std::int16_t>(std::lround(samples[i + static_cast<std::size_t>(channels) - 1] * gain)));
  }
  return out;
}

::testing::AssertionResult SameSamples(const std::vector<std::int16_t>& actual,
                                       const std::vector<std::int16_t>& expected, int tolerance = 1) {
  if (actual.size() < expected.size())
    return ::testing::AssertionFailure() << "only " << actual.size() << " samples, expected " << expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (std::abs(actual[i] - expected[i]) > tolerance)
      return ::testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", expected " << expected[i];
  return ::testing::AssertionSuccess();
}

bool Silent(const std::vector<std::int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; });
}

// The exception a construction raises, by kind: "FileNotFound", "IO", "Status", "OutOfRange", "Disposed".
template <class Make>
std::string FailureKind(Make&& make) {
  try {
    make();
  } catch (const FileNotFoundException&) {
    return "FileNotFound";
  } catch (const IOException&) {
    return "IO";
  } catch (const StatusException&) {
    return "Status";
  } catch (const ArgumentOutOfRangeException&) {
    return "OutOfRange";
  } catch (const ObjectDisposedException&) {
    return "Disposed";
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "none";
}

LONG VolumeOf(IDirectSoundBuffer* buffer) {
  LONG volume = 1;
  EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
  return volume;
}

DWORD PlayCursor(IDirectSoundBuffer* buffer) {
  DWORD play = 0, write = 0;
  EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  return play;
}

// The description the last IDirectSound::CreateSoundBuffer call was given, as traced.
std::string LastCreateSoundBufferArguments() {
  std::string arguments = "no call";
  for (const Com::CallRecord& call : Com::Trace::Calls())
    if (call.method == "IDirectSound::CreateSoundBuffer") arguments = call.arguments;
  return arguments;
}

bool Playing(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  return (status & DSBSTATUS_PLAYING) != 0;
}

class OneShotSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<Sound::ManualClock>();
    Sound::OutputSettings::Choose(Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Form>("sounds");
    device_ = std::make_shared<AudioDevice>(*form_);
    for (IDirectSoundBuffer* b : LiveSoundBuffers()) deviceBuffers_.insert(b);
  }

  void TearDown() override {
    if (device_) device_->Dispose();
    EXPECT_EQ(Com::Ledger::LiveCount("MmioFile"), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  // The secondary buffers made since the device, in the order they were made.
  std::vector<IDirectSoundBuffer*> SoundBuffers() const {
    std::vector<IDirectSoundBuffer*> out;
    for (IDirectSoundBuffer* b : LiveSoundBuffers())
      if (!deviceBuffers_.count(b)) out.push_back(b);
    return out;
  }

  std::vector<std::int16_t> Advance(std::size_t frames) { return clock_->Advance(frames); }

  std::shared_ptr<OneShotSound> Load(const std::string& contents, std::int32_t multiplex = 1) {
    ScratchFile file(contents, "sound.wav");
    return std::make_shared<OneShotSound>(*device_, file.Path(), multiplex);
  }

  std::shared_ptr<Sound::ManualClock> clock_;
  std::unique_ptr<Form> form_;
  std::shared_ptr<AudioDevice> device_;
  std::set<IDirectSoundBuffer*> deviceBuffers_;
};

// Layouts a reader meets: each loads, and its samples are what plays.
TEST_F(OneShotSoundTest, LoadsWaveLayoutsAndPlaysTheirSamples) {
  const std::vector<std::int16_t> mono = Signal(600, 1);
  const std::vector<std::int16_t> stereo = Signal(1200, 2);
  const std::vector<std::uint8_t> bytes8 = {0, 1, 127, 128, 129, 200, 255, 64, 17};
  std::vector<std::int16_t> expected8;
  for (std::uint8_t b : bytes8) expected8.insert(expected8.end(), 2, static_cast<std::int16_t>((b - 128) * 256));

  const std::string fmtMono = PcmFormat(1, 44100, 16);
  const std::string fmtStereo = PcmFormat(2, 44100, 16);
  const std::string fmt8 = PcmFormat(1, 44100, 8);
  const std::string body16 = Chunk("fmt ", fmtMono) + Chunk("data", Samples16(mono));
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::int16_t> expected;
  } cases[] = {
      {"16-bit mono", WaveFile(fmtMono, Samples16(mono)), Expected16(mono, 1, 1.0)},
      {"16-bit stereo", WaveFile(fmtStereo, Samples16(stereo)), Expected16(stereo, 2, 1.0)},
      {"8-bit mono, odd data with its pad", WaveFile(fmt8, Samples8(bytes8)), expected8},
      {"odd data without a pad at the end", Wave(Chunk("fmt ", fmt8) + UnpaddedChunk("data", Samples8(bytes8))),
       expected8},
      {"LIST and fact between",
       WaveFile(fmtMono, Samples16(mono), FormChunk("LIST", "INFO", Chunk("INAM", "hit")) + Chunk("fact", Le32(600))),
       Expected16(mono, 1, 1.0)},
      {"odd chunk before fmt", Wave(Chunk("junk", "abc") + body16), Expected16(mono, 1, 1.0)},
      {"18-byte fmt with cbSize 22", WaveFile(fmtMono + Le16(22), Samples16(mono)), Expected16(mono, 1, 1.0)},
      {"40-byte fmt", WaveFile(fmtMono + Le16(22) + std::string(22, '\x7F'), Samples16(mono)),
       Expected16(mono, 1, 1.0)},
      {"RIFF size 36", FormDeclaring("RIFF", 36, "WAVE", body16), Expected16(mono, 1, 1.0)},
      {"RIFF size 4", FormDeclaring("RIFF", 4, "WAVE", body16), Expected16(mono, 1, 1.0)},
      {"RIFF size past the end", FormDeclaring("RIFF", 0x7FFFFFF0, "WAVE", body16), Expected16(mono, 1, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sound = Load(c.file);
    ASSERT_EQ(SoundBuffers().size(), 1u);
    sound->Play();
    auto mix = Advance(c.expected.size() / 2 + kChunk);
    EXPECT_TRUE(SameSamples(mix, c.expected));
    // It played once, to its end, and then fell silent.
    EXPECT_TRUE(Silent({mix.begin() + static_cast<std::ptrdiff_t>(c.expected.size()), mix.end()}));
    EXPECT_FALSE(Playing(SoundBuffers()[0]));
    sound->Dispose();
    EXPECT_TRUE(SoundBuffers().empty());
  }
}

// The format record goes to DirectSound as the file has it, with cbSize 0
// whatever the file says; a fmt chunk too short for the PCM fields leaves
// them zero, and DirectSound refuses the format. The buffer reports cbSize 0
// for any PCM format, so the record is read where CreateSoundBuffer got it.
TEST_F(OneShotSoundTest, FormatRecordReachesDirectSoundWithCbSizeZero) {
  const std::string fmt = PcmFormat(2, 22050, 16);
  for (const std::string& chunk : {fmt, fmt + Le16(0xBEEF), fmt + Le16(4) + "\x01\x02\x03\x04"}) {
    Com::Trace::Clear();
    auto sound = Load(WaveFile(chunk, Samples16(Signal(40))));
    EXPECT_EQ(LastCreateSoundBufferArguments(),
              "flags=0x50080 bytes=80 format={tag=1 channels=2 rate=22050 avg=88200 align=4 bits=16 cbSize=0}");
    WAVEFORMATEX format{};
    DWORD written = 0;
    ASSERT_EQ(SoundBuffers()[0]->GetFormat(&format, sizeof format, &written), DS_OK);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.cbSize, 0);
  }
  // 14 bytes: no wBitsPerSample.
  Com::Trace::Clear();
  EXPECT_EQ(FailureKind([&] { Load(WaveFile(fmt.substr(0, 14), Samples16(Signal(40)))); }), "Status");
  EXPECT_EQ(LastCreateSoundBufferArguments(),
            "flags=0x50080 bytes=80 format={tag=1 channels=2 rate=22050 avg=88200 align=4 bits=0 cbSize=0}");
  EXPECT_TRUE(SoundBuffers().empty());
}

// Interleaved stereo frames the mix must hold for 8-bit samples.
std::vector<std::int16_t> Expected8(const std::vector<std::uint8_t>& samples, int channels) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i + static_cast<std::size_t>(channels) <= samples.size();
       i += static_cast<std::size_t>(channels)) {
    out.push_back(static_cast<std::int16_t>((samples[i] - 128) * 256));
    out.push_back(static_cast<std::int16_t>((samples[i + static_cast<std::size_t>(channels) - 1] - 128) * 256));
  }
  return out;
}

// PCM in the extensible format record, as recording programs and converters
// write it: it loads as the PCM it is, and DirectSound is given plain PCM.
TEST_F(OneShotSoundTest, LoadsPcmInsideTheExtensibleFormat) {
  const std::vector<std::int16_t> mono = Signal(500, 3);
  const std::vector<std::int16_t> stereo = Signal(1000, 4);
  const std::vector<std::uint8_t> bytes8 = {0, 1, 127, 128, 129, 200, 255, 64, 17};
  const std::vector<std::uint8_t> pairs8 = {10, 250, 128, 0, 255, 129, 77, 180};
  // 12 significant bits, left-justified in 16.
  std::vector<std::int16_t> twelveBits = Signal(400, 5);
  for (std::int16_t& v : twelveBits) v = static_cast<std::int16_t>(v & ~0xF);
  const std::string info = FormChunk("LIST", "INFO", Chunk("ISFT", "Lavf59.27.100"));
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::int16_t> expected;
    std::string created;  // what CreateSoundBuffer was given
  } cases[] = {
      {"16-bit stereo, front left and right, LIST before data",
       WaveFile(ExtensibleFormat(2, 44100, 16, 16, 0x3), Samples16(stereo), info), Expected16(stereo, 2, 1.0),
       "bytes=2000 format={tag=1 channels=2 rate=44100 avg=176400 align=4 bits=16 cbSize=0}"},
      {"16-bit mono, front centre, with a fact chunk",
       WaveFile(ExtensibleFormat(1, 44100, 16, 16, 0x4), Samples16(mono), Chunk("fact", Le32(500))),
       Expected16(mono, 1, 1.0), "bytes=1000 format={tag=1 channels=1 rate=44100 avg=88200 align=2 bits=16 cbSize=0}"},
      {"8-bit mono, odd data with its pad", WaveFile(ExtensibleFormat(1, 44100, 8, 8, 0x4), Samples8(bytes8)),
       Expected8(bytes8, 1), "bytes=9 format={tag=1 channels=1 rate=44100 avg=44100 align=1 bits=8 cbSize=0}"},
      {"8-bit stereo, no speaker mask", WaveFile(ExtensibleFormat(2, 44100, 8, 8, 0), Samples8(pairs8)),
       Expected8(pairs8, 2), "bytes=8 format={tag=1 channels=2 rate=44100 avg=88200 align=2 bits=8 cbSize=0}"},
      {"12 valid bits in 16", WaveFile(ExtensibleFormat(1, 44100, 16, 12, 0x4), Samples16(twelveBits)),
       Expected16(twelveBits, 1, 1.0), "bytes=800 format={tag=1 channels=1 rate=44100 avg=88200 align=2 bits=16 cbSize=0}"},
      {"a 44-byte fmt chunk", WaveFile(ExtensibleFormat(2, 44100, 16, 16, 0x3) + Le32(0xDEADBEEF), Samples16(stereo)),
       Expected16(stereo, 2, 1.0), "bytes=2000 format={tag=1 channels=2 rate=44100 avg=176400 align=4 bits=16 cbSize=0}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Com::Trace::Clear();
    auto sound = Load(c.file);
    ASSERT_EQ(SoundBuffers().size(), 1u);
    EXPECT_EQ(LastCreateSoundBufferArguments(), "flags=0x50080 " + c.created);
    sound->Play();
    auto mix = Advance(c.expected.size() / 2 + kChunk);
    EXPECT_TRUE(SameSamples(mix, c.expected));
    EXPECT_TRUE(Silent({mix.begin() + static_cast<std::ptrdiff_t>(c.expected.size()), mix.end()}));
    sound->Dispose();
  }
}

// Every other extensible record goes to DirectSound as before, which
// refuses it; a record cut short is a short read of the format.
TEST_F(OneShotSoundTest, OtherExtensibleFormatsAreRefusedAsBefore) {
  const std::string data = Samples16(Signal(96));
  const std::string pcm16 = ExtensibleFormat(2, 44100, 16, 16, 0x3);
  struct Case {
    const char* what;
    std::string file;
    const char* kind;
  } cases[] = {
      {"IEEE float", WaveFile(ExtensibleFormat(2, 44100, 32, 32, 0x3, SubFormat(3)), data), "Status"},
      {"24-bit PCM", WaveFile(ExtensibleFormat(2, 44100, 24, 24, 0x3), data.substr(0, 186)), "Status"},
      {"32-bit PCM", WaveFile(ExtensibleFormat(1, 44100, 32, 32, 0x4), data), "Status"},
      {"six channels", WaveFile(ExtensibleFormat(6, 44100, 16, 16, 0x3F), data), "Status"},
      {"more valid bits than the container", WaveFile(ExtensibleFormat(1, 44100, 16, 20, 0x4), data), "Status"},
      {"no valid bits", WaveFile(ExtensibleFormat(1, 44100, 16, 0, 0x4), data), "Status"},
      {"cbSize below 22", WaveFile(pcm16.substr(0, 16) + Le16(0) + pcm16.substr(18), data), "Status"},
      {"18-byte record without its extension", WaveFile(pcm16.substr(0, 18), data), "Status"},
      {"GUID not quite PCM", WaveFile(pcm16.substr(0, 39) + "\x72", data), "Status"},
      {"extension cut short", Wave(Header("fmt ", 40) + pcm16.substr(0, 30)), "IO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureKind([&] { Load(c.file); }), c.kind);
    EXPECT_TRUE(SoundBuffers().empty());
  }
}

// Data chunks smaller than DirectSound's smallest buffer: the buffer is made
// that size, the file's bytes first and silence after them, so the frames
// the file holds play and nothing else is heard.
TEST_F(OneShotSoundTest, DataSmallerThanTheSmallestBufferPlaysItsFrames) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::int16_t> expected;
  } cases[] = {
      {"one 16-bit mono frame", WaveFile(PcmFormat(1, 44100, 16), Samples16({-12345})), {-12345, -12345}},
      {"one 8-bit stereo frame", WaveFile(PcmFormat(2, 44100, 8), Samples8({20, 240})), Expected8({20, 240}, 2)},
      {"one 8-bit mono frame", WaveFile(PcmFormat(1, 44100, 8), Samples8({255})), Expected8({255}, 1)},
      {"three 8-bit mono frames", WaveFile(PcmFormat(1, 44100, 8), Samples8({0, 60, 200})),
       Expected8({0, 60, 200}, 1)},
      {"one 16-bit frame, extensible", WaveFile(ExtensibleFormat(1, 44100, 16, 16, 0x4), Samples16({30000})),
       {30000, 30000}},
      {"no frame at all, 8-bit", WaveFile(PcmFormat(1, 44100, 8), ""), {}},
      {"no frame at all, 16-bit", WaveFile(PcmFormat(2, 44100, 16), ""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Com::Trace::Clear();
    auto sound = Load(c.file, 2);
    ASSERT_EQ(SoundBuffers().size(), 2u);
    EXPECT_NE(LastCreateSoundBufferArguments().find("bytes=4 "), std::string::npos) << LastCreateSoundBufferArguments();
    for (int play = 0; play < 2; ++play) {
      sound->Play();
      auto mix = Advance(kChunk);
      EXPECT_TRUE(SameSamples(mix, c.expected, 0));
      EXPECT_TRUE(Silent({mix.begin() + static_cast<std::ptrdiff_t>(c.expected.size()), mix.end()}));
      EXPECT_FALSE(Playing(SoundBuffers()[static_cast<std::size_t>(play)]));
    }
    sound->Dispose();
  }
}

// Files that are not what the reader needs: the kind of failure, no buffer
// ever made, the file closed.
TEST_F(OneShotSoundTest, BadFilesFailBeforeAnyBuffer) {
  const std::string fmt = PcmFormat(1, 44100, 16);
  const std::string data = Samples16(Signal(100));
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"form type not WAVE", FormChunk("RIFF", "AVI ", Chunk("fmt ", fmt) + Chunk("data", data))},
      {"not RIFF", FormChunk("LIST", "WAVE", Chunk("fmt ", fmt) + Chunk("data", data))},
      {"data before fmt", Wave(Chunk("data", data) + Chunk("fmt ", fmt))},
      {"no fmt", Wave(Chunk("data", data))},
      {"no data", Wave(Chunk("fmt ", fmt))},
      {"fmt cut short", Wave(Header("fmt ", 16) + fmt.substr(0, 10))},
      {"data past the end", Wave(Chunk("fmt ", fmt)) + Header("data", 400) + data.substr(0, 198)},
      {"data declaring 4 GiB", Wave(Chunk("fmt ", fmt)) + Header("data", 0xFFFFFFFF) + data},
      {"empty file", ""},
      {"random bytes", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Com::Trace::Clear();
    EXPECT_EQ(FailureKind([&] { Load(c.file, 2); }), "IO");
    EXPECT_EQ(Com::Trace::Methods("IDirectSound"), std::vector<std::string>{});
    EXPECT_EQ(Com::Trace::Methods("mmioClose").size(), 1u);
    EXPECT_TRUE(SoundBuffers().empty());
  }
}

TEST_F(OneShotSoundTest, NamesThatOpenNoFileRaiseFileNotFound) {
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))), "a.wav");
  const std::string good = file.Path();
  ASSERT_EQ(FailureKind([&] { OneShotSound sound(*device_, good, 1); }), "none");
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", good + ".missing"},
      {"a folder", file.Directory().string()},
      {"empty name", ""},
      // Cut at the NUL, the name would open a.wav.
      {"embedded NUL", good + std::string(1, '\0') + ".txt"},
      {"malformed UTF-8", good + "\xC3"},
      {"overlong UTF-8", file.Directory().string() + "/\xC0\xAF" + "a.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureKind([&] { OneShotSound sound(*device_, c.path, 1); }), "FileNotFound");
    EXPECT_TRUE(SoundBuffers().empty());
  }
}

// A directory, FIFO, socket or device node named as the sound's file opens
// no file, at once, and nothing stays held.
TEST_F(OneShotSoundTest, PathsThatAreNotRegularFilesRaiseFileNotFoundWithoutBlocking) {
  NonRegularFiles files;
  for (const NonRegularFile& f : files.All()) {
    SCOPED_TRACE(f.kind);
    std::string kind;
    EXPECT_TRUE(files.ReturnsInTime([&] { kind = FailureKind([&] { OneShotSound sound(*device_, f.Utf8(), 2); }); }));
    EXPECT_EQ(kind, "FileNotFound");
    EXPECT_TRUE(SoundBuffers().empty());
  }
}

TEST_F(OneShotSoundTest, LoadsByNonAsciiName) {
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))), "kl\xC3\xA4ng \xF0\x9F\x94\x8A.wav");
  OneShotSound sound(*device_, file.Path(), 1);
  EXPECT_EQ(SoundBuffers().size(), 1u);
}

// A multiplex of 1 to 256; anything else is refused before the file is
// opened, and before anything is allocated for it.
TEST_F(OneShotSoundTest, MultiplexOutsideOneTo256IsRefusedBeforeTheFileIsOpened) {
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))));
  EXPECT_EQ(OneShotSound::MaxMultiplex, 256);
  for (std::int32_t multiplex : {0, -1, INT_MIN, 257, INT_MAX}) {
    Com::Trace::Clear();
    try {
      OneShotSound sound(*device_, file.Path(), multiplex);
      ADD_FAILURE() << "multiplex " << multiplex << " accepted";
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.ParamName(), "multiplex");
      EXPECT_EQ(std::any_cast<std::int32_t>(e.ActualValue()), multiplex);
    }
    EXPECT_EQ(Com::Trace::Methods("mmio"), std::vector<std::string>{});
    EXPECT_TRUE(SoundBuffers().empty());
  }
  auto most = std::make_shared<OneShotSound>(*device_, file.Path(), 256);
  EXPECT_EQ(SoundBuffers().size(), 256u);
}

// The construction's calls in order: the walk, the size check, one buffer
// and its duplicates, and a single write into the last of them.
TEST_F(OneShotSoundTest, LoadsWithTheCallsInOrder) {
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))));
  Com::Trace::Clear();
  OneShotSound sound(*device_, file.Path(), 3);
  std::vector<std::string> calls;
  for (const std::string& m : Com::Trace::Methods())
    if (m.rfind("mmio", 0) == 0 || m.rfind("IDirectSound::", 0) == 0 || m.rfind("IDirectSoundBuffer::", 0) == 0)
      calls.push_back(m);
  const std::vector<std::string> expected = {"mmioOpenW",
                                             "mmioDescend",
                                             "mmioDescend",
                                             "mmioRead",
                                             "mmioAscend",
                                             "mmioDescend",
                                             "mmioSeek",
                                             "mmioSeek",
                                             "IDirectSound::CreateSoundBuffer",
                                             "IDirectSound::DuplicateSoundBuffer",
                                             "IDirectSound::DuplicateSoundBuffer",
                                             "IDirectSoundBuffer::Lock",
                                             "mmioRead",
                                             "IDirectSoundBuffer::Unlock",
                                             "mmioClose"};
  EXPECT_EQ(calls, expected);
  // All three buffers stand stopped at 0, at the volume DirectSound gives a new buffer.
  ASSERT_EQ(SoundBuffers().size(), 3u);
  for (IDirectSoundBuffer* b : SoundBuffers()) {
    EXPECT_FALSE(Playing(b));
    EXPECT_EQ(PlayCursor(b), 0u);
    EXPECT_EQ(VolumeOf(b), DSBVOLUME_MAX);
  }
}

// A fault at each call of the construction: the exception of that step, and
// nothing held afterwards, neither buffers nor the file.
TEST_F(OneShotSoundTest, AFaultAtEveryStepLeavesNothingHeld) {
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))));
  struct Step {
    const char* method;
    unsigned nth;
    const char* kind;
  } steps[] = {
      {"mmioOpenW", 1, "FileNotFound"},
      {"mmioDescend", 1, "IO"},
      {"mmioDescend", 2, "IO"},
      {"mmioRead", 1, "IO"},
      {"mmioAscend", 1, "IO"},
      {"mmioDescend", 3, "IO"},
      {"mmioSeek", 1, "IO"},
      {"mmioSeek", 2, "IO"},
      {"IDirectSound::CreateSoundBuffer", 1, "Status"},
      {"IDirectSound::DuplicateSoundBuffer", 1, "Status"},
      {"IDirectSound::DuplicateSoundBuffer", 2, "Status"},
      {"IDirectSoundBuffer::Lock", 1, "Status"},
      {"mmioRead", 2, "IO"},
      {"IDirectSoundBuffer::Unlock", 1, "Status"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.method) + " #" + std::to_string(s.nth));
    Com::Trace::Clear();
    Com::FaultPlan::Fail(s.method, s.nth, E_FAIL);
    EXPECT_EQ(FailureKind([&] { OneShotSound sound(*device_, file.Path(), 3); }), s.kind);
    EXPECT_TRUE(SoundBuffers().empty());
    EXPECT_EQ(Com::Ledger::LiveCount("MmioFile"), 0u);
    const auto methods = Com::Trace::Methods();
    const bool opened = s.method != std::string("mmioOpenW");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "mmioClose"), opened ? 1 : 0);
    // A short read of the samples still gives the lock back.
    if (s.method == std::string("mmioRead") && s.nth == 2) {
      EXPECT_EQ(std::count(methods.begin(), methods.end(), "IDirectSoundBuffer::Unlock"), 1);
    }
  }
  EXPECT_EQ(FailureKind([&] { OneShotSound sound(*device_, file.Path(), 3); }), "none");
}

// Five plays of three buffers start 0, 1, 2, 0, 1: a buffer still playing
// goes on rather than restarting; the sixth play starts buffer 2.
TEST_F(OneShotSoundTest, PlayCyclesThroughTheBuffers) {
  const std::vector<std::int16_t> samples = Signal(44100);
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(samples)), 3);
  const auto buffers = SoundBuffers();
  ASSERT_EQ(buffers.size(), 3u);
  const std::size_t step = 5 * kChunk;
  for (int i = 0; i < 5; ++i) {
    sound->Play();
    Advance(step);
  }
  EXPECT_EQ(PlayCursor(buffers[0]), 5 * step * 2);  // started by plays 1 and 4
  EXPECT_EQ(PlayCursor(buffers[1]), 4 * step * 2);  // plays 2 and 5
  EXPECT_EQ(PlayCursor(buffers[2]), 3 * step * 2);
  // Three voices of one sound, offset by a step each.
  auto mix = Advance(kChunk);
  for (std::size_t f = 0; f < kChunk; f += 37) {
    double sum = 0;
    for (std::size_t k : {5, 4, 3}) sum += samples[k * step + f];
    EXPECT_NEAR(mix[2 * f], std::clamp(sum, -32768.0, 32767.0), 1.5) << f;
  }
  Advance(44100);
  for (IDirectSoundBuffer* b : buffers) {
    EXPECT_FALSE(Playing(b));
    EXPECT_EQ(PlayCursor(b), 0u);
  }
  sound->Play();
  EXPECT_FALSE(Playing(buffers[0]));
  EXPECT_FALSE(Playing(buffers[1]));
  EXPECT_TRUE(Playing(buffers[2]));
  // Played to its end, the buffer starts again from its first sample.
  const std::vector<std::int16_t> opening(samples.begin(), samples.begin() + 2 * kChunk);
  EXPECT_TRUE(SameSamples(Advance(2 * kChunk), Expected16(opening, 1, 1.0)));
}

TEST_F(OneShotSoundTest, OneBufferIsNotRestartedWhilePlaying) {
  const std::vector<std::int16_t> samples = Signal(4000);
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(samples)));
  sound->Play();
  auto first = Advance(1000);
  sound->Play();
  auto second = Advance(3000 + kChunk);
  std::vector<std::int16_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_TRUE(SameSamples(all, Expected16(samples, 1, 1.0)));
  EXPECT_TRUE(Silent({all.begin() + 8000, all.end()}));
}

// Stop halts every buffer where it is; cycling back to a stopped buffer
// resumes it from there.
TEST_F(OneShotSoundTest, StopThenPlayResumesWhereItStopped) {
  const std::vector<std::int16_t> samples = Signal(8000);
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(samples)), 2);
  const auto buffers = SoundBuffers();
  sound->Play();  // buffer 0
  Advance(2 * kChunk);
  sound->Play();  // buffer 1
  Advance(kChunk);
  sound->Stop();
  EXPECT_FALSE(Playing(buffers[0]));
  EXPECT_FALSE(Playing(buffers[1]));
  EXPECT_EQ(PlayCursor(buffers[0]), 3 * kChunk * 2);
  EXPECT_EQ(PlayCursor(buffers[1]), kChunk * 2);
  EXPECT_TRUE(Silent(Advance(kChunk)));

  sound->Play();  // buffer 0 again: from frame 660
  auto mix = Advance(kChunk);
  const std::vector<std::int16_t> rest(samples.begin() + 3 * kChunk, samples.begin() + 4 * kChunk);
  EXPECT_TRUE(SameSamples(mix, Expected16(rest, 1, 1.0)));
  EXPECT_EQ(PlayCursor(buffers[0]), 4 * kChunk * 2);
  EXPECT_FALSE(Playing(buffers[1]));
}

// The volume goes to every buffer; it is read from the first; the mix is
// scaled by it.
TEST_F(OneShotSoundTest, VolumeOnEveryBufferAndInTheMix) {
  const std::vector<std::int16_t> samples = Signal(2 * kChunk);
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(samples)), 3);
  const auto buffers = SoundBuffers();
  EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
  sound->SetVolume(0.5f);
  for (IDirectSoundBuffer* b : buffers) EXPECT_EQ(VolumeOf(b), -5000);
  EXPECT_FLOAT_EQ(sound->GetVolume(), 0.5f);
  for (float bad : {-0.01f, 1.01f, std::nanf("")}) {
    EXPECT_THROW(sound->SetVolume(bad), ArgumentOutOfRangeException);
    for (IDirectSoundBuffer* b : buffers) EXPECT_EQ(VolumeOf(b), -5000);
  }
  // Only buffer 0 is read.
  ASSERT_EQ(buffers[0]->SetVolume(-2500), DS_OK);
  EXPECT_FLOAT_EQ(sound->GetVolume(), 0.75f);

  sound->SetVolume(0.9f);  // -1001: 10^(-1001/2000)
  for (IDirectSoundBuffer* b : buffers) EXPECT_EQ(VolumeOf(b), -1001);
  sound->Play();
  auto mix = Advance(2 * kChunk);
  EXPECT_TRUE(SameSamples(mix, Expected16(samples, 1, std::pow(10.0, -1001 / 2000.0))));

  // A buffer that refuses part-way: the earlier ones keep the new volume.
  Com::FaultPlan::Fail("IDirectSoundBuffer::SetVolume", 2, DSERR_CONTROLUNAVAIL);
  try {
    sound->SetVolume(0.25f);
    ADD_FAILURE() << "no exception";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DSERR_CONTROLUNAVAIL);
  }
  EXPECT_EQ(VolumeOf(buffers[0]), -7500);
  EXPECT_EQ(VolumeOf(buffers[1]), -1001);
  EXPECT_EQ(VolumeOf(buffers[2]), -1001);
}

TEST_F(OneShotSoundTest, FailingPlayStillMovesTheCycleAndFailingStopEndsTheLoop) {
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(4000))), 3);
  const auto buffers = SoundBuffers();
  Com::FaultPlan::Fail("IDirectSoundBuffer::Play", 1, DSERR_BUFFERLOST);
  EXPECT_THROW(sound->Play(), StatusException);
  sound->Play();
  EXPECT_FALSE(Playing(buffers[0]));
  EXPECT_TRUE(Playing(buffers[1]));
  sound->Play();
  Com::FaultPlan::Fail("IDirectSoundBuffer::Stop", 2, DSERR_GENERIC);
  EXPECT_THROW(sound->Stop(), StatusException);
  EXPECT_FALSE(Playing(buffers[0]));
  EXPECT_TRUE(Playing(buffers[1]));
  EXPECT_TRUE(Playing(buffers[2]));
}

TEST_F(OneShotSoundTest, DisposeReleasesEveryBufferOnce) {
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(4000))), 4);
  ASSERT_EQ(SoundBuffers().size(), 4u);
  sound->Play();
  sound->Dispose();
  EXPECT_TRUE(sound->IsDisposed());
  EXPECT_TRUE(SoundBuffers().empty());
  // A released buffer falls silent.
  EXPECT_TRUE(Silent(Advance(kChunk)));
  sound->Dispose();
  EXPECT_THROW(sound->Play(), ObjectDisposedException);
  EXPECT_THROW(sound->Stop(), ObjectDisposedException);
  EXPECT_THROW(sound->GetVolume(), ObjectDisposedException);
  EXPECT_THROW(sound->SetVolume(0.5f), ObjectDisposedException);

  // Dropped undisposed: the end of its life releases them.
  Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(4000))), 2).reset();
  EXPECT_TRUE(SoundBuffers().empty());
}

// The sound uses its device only while it is built: it outlives the device,
// and a disposed device cannot build one.
TEST_F(OneShotSoundTest, OutlivesItsDeviceAndRefusesADisposedOne) {
  auto sound = Load(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(4000))), 2);
  device_->Dispose();
  // Its buffers play on silently, or answer a status; either way nothing breaks.
  const std::string kind = FailureKind([&] {
    sound->Play();
    sound->SetVolume(0.3f);
    sound->Stop();
  });
  EXPECT_TRUE(kind == "none" || kind == "Status") << kind;
  sound.reset();
  EXPECT_TRUE(SoundBuffers().empty());

  // Reported before the file is opened, whatever the file (or its absence) would say.
  ScratchFile file(WaveFile(PcmFormat(1, 44100, 16), Samples16(Signal(100))));
  ScratchFile notWave("RIFF0000AVI LIST", "bad.wav");
  Com::Trace::Clear();
  for (const std::string& path : {file.Path(), notWave.Path(), file.Path() + ".absent"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FailureKind([&] { OneShotSound sound(*device_, path, 1); }), "Disposed");
    EXPECT_EQ(FailureKind([&] { OneShotSound sound(*device_, path, 0); }), "Disposed");
  }
  EXPECT_EQ(Com::Trace::Methods("mmio"), std::vector<std::string>{});
  EXPECT_TRUE(SoundBuffers().empty());
}

// A WAV file as a Debian package ships it (48 kHz mono): it loads, plays,
// and the mix holds its samples resampled to 44.1 kHz.
TEST_F(OneShotSoundTest, PlaysAFileFromTheSystem) {
  const std::filesystem::path path = "/usr/share/sounds/alsa/Front_Center.wav";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (alsa-utils)";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Read the file independently: fmt at 12, data at 36, as this file lays them out.
  ASSERT_EQ(bytes.substr(12, 4), "fmt ");
  ASSERT_EQ(bytes.substr(36, 4), "data");
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
  };
  ASSERT_EQ(u16(22), 1);  // mono
  ASSERT_EQ(u16(34), 16);
  const std::uint32_t rate = u16(24) | static_cast<std::uint32_t>(u16(26)) << 16;
  const std::uint32_t dataBytes = u16(40) | static_cast<std::uint32_t>(u16(42)) << 16;
  std::vector<std::int16_t> source(dataBytes / 2);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::int16_t>(u16(44 + 2 * i));

  OneShotSound sound(*device_, path.string(), 2);
  sound.SetVolume(0.9f);
  sound.Play();
  const double seconds = static_cast<double>(source.size()) / rate;
  const auto frames = static_cast<std::size_t>(seconds * 44100) + 2 * kChunk;
  auto mix = Advance(frames);

  // Expected: the source at t * rate / 44100, linearly interpolated, at the gain.
  const double gain = std::pow(10.0, -1001 / 2000.0);
  double energy = 0, error = 0;
  std::size_t compared = 0;
  for (std::size_t f = 0; f + 2 < frames; ++f) {
    const double t = static_cast<double>(f) * rate / 44100;
    const auto i = static_cast<std::size_t>(t);
    if (i + 1 >= source.size()) break;
    const double expected = gain * (source[i] + (t - static_cast<double>(i)) * (source[i + 1] - source[i]));
    energy += expected * expected;
    error += (mix[2 * f] - expected) * (mix[2 * f] - expected);
    EXPECT_EQ(mix[2 * f], mix[2 * f + 1]);
    ++compared;
  }
  ASSERT_GT(compared, 44100u);
  ASSERT_GT(energy, 0.0);
  // Within a few least-significant bits of the reference, over a whole second of speech.
  EXPECT_LT(std::sqrt(error / static_cast<double>(compared)), 2.0);
  EXPECT_TRUE(Silent({mix.end() - static_cast<std::ptrdiff_t>(2 * kChunk), mix.end()}));
}

}  // namespace
