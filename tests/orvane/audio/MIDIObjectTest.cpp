#include "orvane/audio/MIDIObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "orvane/lifetime/Exceptions.h"
#include "system/com/Instrumentation.h"
#include "system/music/BufferStreamer.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "tests/support/MidiFileBuilder.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/SoundLedger.h"
#include "tests/support/ScratchDirectory.h"

namespace Orvane {
namespace {

using Testing::ArgumentsOf;

namespace Com = System::Com;
namespace fs = std::filesystem;

double Energy(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples) sum += double(s) * s;
  return sum;
}

class MIDIObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<System::Sound::ManualClock>();
    System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock));
    form = std::make_unique<Form>("music");
    device = std::make_shared<AudioDevice>(*form);
    directory = scratch.Path();
    scale = Write(directory / "scale.mid");
    Com::Trace::Clear();
  }

  void TearDown() override {
    device->Dispose();
    EXPECT_EQ(Com::Ledger::LiveCount(), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  static std::string Write(const fs::path& path, const Testing::Bytes& bytes = Testing::ScaleFile(8)) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // A file whose absolute path is exactly `length` characters long.
  std::string FileOfLength(std::size_t length) {
    fs::path path = directory;
    while (length - path.string().size() > 200) path /= std::string(100, 'd');
    fs::create_directories(path);
    path /= std::string(length - path.string().size() - 1, 'f');
    return Write(path);
  }

  std::shared_ptr<MIDIObject> Make(const std::string& path, double start = 0, double loopStart = 0,
                                   double loopEnd = 0) {
    return std::make_shared<MIDIObject>(*device, path, TimeSpan::FromSeconds(start), TimeSpan::FromSeconds(loopStart),
                                        TimeSpan::FromSeconds(loopEnd));
  }

  std::vector<std::int16_t> Listen(std::size_t frames) {
    std::vector<std::int16_t> heard;
    for (std::size_t done = 0; done < frames; done += 2205) {
      System::Music::BufferStreamer::WaitForAll();
      auto part = clock->Advance(2205);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return heard;
  }

  ULONG Refs(IUnknown* object) { return Com::Ledger::RefCount(object); }

  std::shared_ptr<System::Sound::ManualClock> clock;
  std::unique_ptr<Form> form;
  std::shared_ptr<AudioDevice> device;
  Testing::ScratchDirectory scratch;
  fs::path directory;
  std::string scale;
};

TEST_F(MIDIObjectTest, ConvertsThePositionsThenLoadsAndPreparesTheSegment) {
  auto music = Make(scale, 0.5, 1.0, 3.0);
  std::vector<std::string> calls;
  for (const auto& m : Com::Trace::Methods())
    if (m.starts_with("IDirectMusicPerformance::") || m.starts_with("IDirectMusicLoader::") ||
        m.starts_with("IDirectMusicSegment::"))
      calls.push_back(m);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "IDirectMusicPerformance::ReferenceToMusicTime",
                       "IDirectMusicPerformance::ReferenceToMusicTime",
                       "IDirectMusicPerformance::ReferenceToMusicTime",
                       "IDirectMusicLoader::GetObject",
                       "IDirectMusicSegment::SetParam",
                       "IDirectMusicSegment::SetParam",
                       "IDirectMusicSegment::SetParam",
                       "IDirectMusicSegment::SetStartPoint",
                       "IDirectMusicSegment::SetLoopPoints",
                       "IDirectMusicSegment::SetRepeats",
                   }));
  // Ticks passed on as reference time; 120 per minute, 768 a quarter note.
  EXPECT_EQ(ArgumentsOf("IDirectMusicPerformance::ReferenceToMusicTime"),
            (std::vector<std::string>{"5000000", "10000000", "30000000"}));
  EXPECT_EQ(ArgumentsOf("IDirectMusicSegment::SetStartPoint"), std::vector<std::string>{"768"});
  EXPECT_EQ(ArgumentsOf("IDirectMusicSegment::SetLoopPoints"), std::vector<std::string>{"1536, 4608"});
  EXPECT_EQ(ArgumentsOf("IDirectMusicSegment::SetRepeats"), std::vector<std::string>{"4294967295"});
}

TEST_F(MIDIObjectTest, AFailedConstructionGivesEveryReferenceBack) {
  struct Fault {
    const char* method;
    unsigned nth;
    bool loaded;  // whether the segment was there to unload
  };
  const std::vector<Fault> faults = {
      {"IDirectMusicPerformance::ReferenceToMusicTime", 1, false},
      {"IDirectMusicPerformance::ReferenceToMusicTime", 3, false},
      {"IDirectMusicLoader::GetObject", 1, false},
      {"IDirectMusicSegment::SetParam", 1, true},
      {"IDirectMusicSegment::SetParam", 2, true},
      {"IDirectMusicSegment::SetParam", 3, true},
      {"IDirectMusicSegment::SetStartPoint", 1, true},
      {"IDirectMusicSegment::SetLoopPoints", 1, true},
      {"IDirectMusicSegment::SetRepeats", 1, true},
  };
  IUnknown* performance = device->GetDirectMusicPerformance();
  IUnknown* buffer = device->GetDirectMusicSoundBuffer();
  const ULONG performanceRefs = Refs(performance);
  const ULONG bufferRefs = Refs(buffer);
  const HRESULT code = MakeHResult(0x8000BEEFu);
  for (const auto& f : faults) {
    SCOPED_TRACE(std::string(f.method) + " " + std::to_string(f.nth));
    Com::Trace::Clear();
    Com::FaultPlan::Fail(f.method, f.nth, code);
    try {
      Make(scale);
      ADD_FAILURE() << "constructed";
    } catch (const StatusException& e) {
      EXPECT_EQ(e.ErrorCode(), code);
    }
    EXPECT_EQ(Refs(performance), performanceRefs);
    EXPECT_EQ(Refs(buffer), bufferRefs);
    // A loaded segment is unloaded last, after the failing step.
    EXPECT_EQ(Com::Trace::Methods().back() == "IDirectMusicSegment::SetParam", f.loaded);
  }
  try {
    Make((directory / "missing.mid").string());
    ADD_FAILURE() << "constructed";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DMUS_E_LOADER_FAILEDOPEN);
  }
  EXPECT_EQ(Refs(performance), performanceRefs);
  EXPECT_EQ(Refs(buffer), bufferRefs);
  EXPECT_THROW(Make(std::string("scale.mid\0other", 15)), ArgumentException);
}

// A directory, FIFO, socket or device node named as the music's file: the
// loader's open failure, at once, with every reference given back.
TEST_F(MIDIObjectTest, PathsThatAreNotRegularFilesFailToOpenWithoutBlocking) {
  Testing::NonRegularFiles files;
  IUnknown* performance = device->GetDirectMusicPerformance();
  const ULONG performanceRefs = Refs(performance);
  for (const Testing::NonRegularFile& f : files.All()) {
    SCOPED_TRACE(f.kind);
    HRESULT code = S_OK;
    EXPECT_TRUE(files.ReturnsInTime([&] {
      try {
        Make(f.Utf8());
      } catch (const StatusException& e) {
        code = e.ErrorCode();
      }
    }));
    EXPECT_EQ(code, DMUS_E_LOADER_FAILEDOPEN);
    EXPECT_EQ(Refs(performance), performanceRefs);
  }
}

TEST_F(MIDIObjectTest, LongPathsAreCutTo259Units) {
  const std::string exact = FileOfLength(259);
  EXPECT_NO_THROW(Make(exact));
  EXPECT_NO_THROW(Make(exact + std::string(41, 'x')));  // 300: the loader sees the first 259
  // Cutting after 259 units would split the pair of U+1F600; the cut comes
  // before it.
  const std::string shorter = FileOfLength(258);
  EXPECT_NO_THROW(Make(shorter + "\xF0\x9F\x98\x80" + "tail"));
  // A path that fits is not cut: this one names no file.
  EXPECT_THROW(Make(shorter.substr(0, 257)), StatusException);
}

TEST_F(MIDIObjectTest, ObjectsOfOneDeviceShareTheMusicVolume) {
  auto first = Make(scale);
  auto second = Make(scale);
  first->SetVolume(0.5f);
  EXPECT_EQ(second->GetVolume(), 0.5f);
  LONG volume = 1;
  first->SetVolume(1.0f);
  ASSERT_EQ(device->GetDirectMusicSoundBuffer()->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, 0);
  second->SetVolume(0.0f);
  ASSERT_EQ(device->GetDirectMusicSoundBuffer()->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, -10000);
  EXPECT_THROW(first->SetVolume(1.5f), ArgumentOutOfRangeException);
  EXPECT_EQ(first->GetVolume(), 0.0f);
}

TEST_F(MIDIObjectTest, PlaysStopsAndPlaysAgain) {
  auto music = Make(scale, 0, 0, 0);
  EXPECT_EQ(Energy(Listen(4410)), 0.0);
  music->Play();
  EXPECT_GT(Energy(Listen(22050)), 0.0);
  music->Stop();
  Listen(3 * 44100 / 2);  // the release and reverb die away
  EXPECT_EQ(Energy(Listen(4410)), 0.0);
  music->Play();
  EXPECT_GT(Energy(Listen(22050)), 0.0);
}

TEST_F(MIDIObjectTest, DisposingWhilePlayingUnloadsWithoutStopping) {
  auto music = Make(scale);
  music->Play();
  Listen(4410);
  Com::Trace::Clear();
  music->Dispose();
  EXPECT_TRUE(Com::Trace::Methods("IDirectMusicPerformance::Stop").empty());
  EXPECT_EQ(Com::Trace::Methods("IDirectMusicSegment::SetParam").size(), 1u);
  EXPECT_GT(Energy(Listen(4410)), 0.0);  // the segment plays on
  EXPECT_THROW(music->Play(), ObjectDisposedException);
  EXPECT_THROW(music->Stop(), ObjectDisposedException);
  EXPECT_THROW(music->GetVolume(), ObjectDisposedException);
  Com::Trace::Clear();
  music->Dispose();
  EXPECT_TRUE(Com::Trace::Calls().empty());
}

TEST_F(MIDIObjectTest, OutlivesItsDeviceAndRefusesADisposedOne) {
  auto music = Make(scale);
  device->Dispose();
  EXPECT_EQ(music->GetVolume(), 1.0f);           // the music buffer is still its own
  EXPECT_THROW(music->Play(), StatusException);  // the performance has closed down
  music.reset();
  EXPECT_THROW(Make(scale), ObjectDisposedException);
}

}  // namespace
}  // namespace Orvane
