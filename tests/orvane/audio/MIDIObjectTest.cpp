#include "testing/PlatformAccess.h"
#include "orvane/audio/MIDIObject.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/Form.h"
#include "orvane/audio/AudioDevice.h"
#include "base/lifetime/Exceptions.h"
#include "testing/Instrumentation.h"
#include "system/music/BufferStreamer.h"
#include "system/music/SoundFontSearch.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "tests/support/MidiFileBuilder.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/SoundLedger.h"
#include "tests/support/TempoPieces.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchDirectory.h"

namespace Orvane {
namespace {

using Testing::ArgumentsOf;
using System::Music::SoundFontSearch;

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
    clock_ = std::make_shared<System::Sound::ManualClock>();
    System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Form>("music");
    device_ = std::make_shared<AudioDevice>(*form_);
    directory_ = scratch_.Path();
    scale_ = Write(directory_ / "scale.mid");
    Com::Trace::Clear();
  }

  void TearDown() override {
    device_->Dispose();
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
    fs::path path = directory_;
    while (length - path.string().size() > 200) path /= std::string(100, 'd');
    fs::create_directories(path);
    path /= std::string(length - path.string().size() - 1, 'f');
    return Write(path);
  }

  std::shared_ptr<MIDIObject> Make(const std::string& path, double start = 0, double loopStart = 0,
                                   double loopEnd = 0) {
    return std::make_shared<MIDIObject>(*device_, path, TimeSpan::FromSeconds(start), TimeSpan::FromSeconds(loopStart),
                                        TimeSpan::FromSeconds(loopEnd));
  }

  std::vector<std::int16_t> Listen(std::size_t frames) {
    std::vector<std::int16_t> heard;
    for (std::size_t done = 0; done < frames; done += 2205) {
      System::Music::BufferStreamer::WaitForAll();
      auto part = clock_->Advance(2205);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return heard;
  }

  ULONG Refs(IUnknown* object) { return Com::Ledger::RefCount(object); }

  std::shared_ptr<System::Sound::ManualClock> clock_;
  std::unique_ptr<Form> form_;
  std::shared_ptr<AudioDevice> device_;
  Testing::ScratchDirectory scratch_;
  fs::path directory_;
  std::string scale_;
};

TEST_F(MIDIObjectTest, ConvertsThePositionsThenLoadsAndPreparesTheSegment) {
  auto music = Make(scale_, 0.5, 1.0, 3.0);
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
  IUnknown* performance = PlatformAccess::Performance(*device_);
  IUnknown* buffer = PlatformAccess::MusicBuffer(*device_);
  const ULONG performanceRefs = Refs(performance);
  const ULONG bufferRefs = Refs(buffer);
  const HRESULT code = MakeHResult(0x8000BEEFu);
  for (const auto& f : faults) {
    SCOPED_TRACE(std::string(f.method) + " " + std::to_string(f.nth));
    Com::Trace::Clear();
    Com::FaultPlan::Fail(f.method, f.nth, code);
    try {
      Make(scale_);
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
    Make((directory_ / "missing.mid").string());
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
  IUnknown* performance = PlatformAccess::Performance(*device_);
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
  auto first = Make(scale_);
  auto second = Make(scale_);
  first->SetVolume(0.5f);
  EXPECT_EQ(second->GetVolume(), 0.5f);
  LONG volume = 1;
  first->SetVolume(1.0f);
  ASSERT_EQ(PlatformAccess::MusicBuffer(*device_)->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, 0);
  second->SetVolume(0.0f);
  ASSERT_EQ(PlatformAccess::MusicBuffer(*device_)->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, -10000);
  EXPECT_THROW(first->SetVolume(1.5f), ArgumentOutOfRangeException);
  EXPECT_EQ(first->GetVolume(), 0.0f);
}

TEST_F(MIDIObjectTest, PlaysStopsAndPlaysAgain) {
  auto music = Make(scale_, 0, 0, 0);
  EXPECT_EQ(Energy(Listen(4410)), 0.0);
  music->Play();
  EXPECT_GT(Energy(Listen(22050)), 0.0);
  music->Stop();
  Listen(3 * 44100 / 2);  // the release and reverb die away
  EXPECT_EQ(Energy(Listen(4410)), 0.0);
  music->Play();
  EXPECT_GT(Energy(Listen(22050)), 0.0);
}

// Disposed, or dropped by its last owner, a playing object takes its music
// with it: stopped, then unloaded.
TEST_F(MIDIObjectTest, DisposingWhilePlayingStopsTheMusic) {
  for (bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "Dispose" : "last reference");
    auto music = Make(Write(directory_ / "long.mid", Testing::ScaleFile(30)));
    music->Play();
    ASSERT_GT(Energy(Listen(22050)), 0.0);
    Com::Trace::Clear();
    if (explicitly)
      music->Dispose();
    else
      music.reset();
    std::vector<std::string> calls;
    for (const auto& m : Com::Trace::Methods())
      if (m == "IDirectMusicPerformance::Stop" || m == "IDirectMusicSegment::SetParam") calls.push_back(m);
    EXPECT_EQ(calls, (std::vector<std::string>{"IDirectMusicPerformance::Stop", "IDirectMusicSegment::SetParam"}));
    Listen(3 * 44100 / 2);  // the release and reverb die away
    EXPECT_EQ(Energy(Listen(44100)), 0.0);
    if (!explicitly) continue;
    EXPECT_THROW(music->Play(), ObjectDisposedException);
    EXPECT_THROW(music->Stop(), ObjectDisposedException);
    EXPECT_THROW(music->GetVolume(), ObjectDisposedException);
    Com::Trace::Clear();
    music->Dispose();
    EXPECT_TRUE(Com::Trace::Calls().empty());
  }
}

// A game changing music between levels: pieces whose tempo changes as they
// play, each made while the one before plays, just after it stopped, or
// long after. Each converts its positions as the first did, starts at its
// first note and goes round its loop (one to three seconds in: music time
// 1536 to 4608).
TEST_F(MIDIObjectTest, PiecesWithTempoChangesPlayOneAfterAnother) {
  auto pieces = Testing::TempoPieces();
  std::shared_ptr<MIDIObject> previous;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(pieces[i].name);
    const std::string path = Write(directory_ / (pieces[i].name + ".mid"), pieces[i].file);
    const bool afterSilence = i % 3 == 2;
    if (previous && i % 3 != 0) previous->Stop();
    if (afterSilence) Listen(3 * 44100);
    Com::Trace::Clear();
    std::shared_ptr<MIDIObject> music;
    ASSERT_NO_THROW(music = Make(path, 0, 1, 3));
    EXPECT_EQ(ArgumentsOf("IDirectMusicSegment::SetStartPoint"), std::vector<std::string>{"0"});
    EXPECT_EQ(ArgumentsOf("IDirectMusicSegment::SetLoopPoints"), std::vector<std::string>{"1536, 4608"});
    music->Play();
    // Heard within the port's lead (0.1 s) and two steps, not a beat later.
    auto opening = Listen(6 * 2205);
    if (afterSilence) {
      EXPECT_GT(Energy({opening.begin(), opening.begin() + 4 * 2 * 2205}), 0.0);
    }
    Listen(6 * 44100);  // past the loop's end (beat 6) at least once
    IDirectMusicPerformance* performance = PlatformAccess::Performance(*device_);
    MUSIC_TIME now = 0;
    ASSERT_EQ(performance->GetTime(nullptr, &now), S_OK);
    ComPtr<IDirectMusicSegmentState> state;
    ASSERT_EQ(performance->GetSegmentState(state.put(), now), S_OK);
    MUSIC_TIME seek = -1;
    ASSERT_EQ(state->GetSeek(&seek), S_OK);
    EXPECT_GE(seek, 1536);
    EXPECT_LT(seek, 4608);
    EXPECT_GT(Energy(Listen(2205)), 0.0);
    previous = music;
  }
}

TEST_F(MIDIObjectTest, OutlivesItsDeviceAndRefusesADisposedOne) {
  auto music = Make(scale_);
  device_->Dispose();
  EXPECT_EQ(music->GetVolume(), 1.0f);           // the music buffer is still its own
  EXPECT_THROW(music->Play(), StatusException);  // the performance has closed down
  music.reset();
  EXPECT_THROW(Make(scale_), ObjectDisposedException);
}

// Whether anyone has opened a file since the watch began.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "cannot watch " << path;
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Whether it was opened since the last question.
  bool Opened() {
    alignas(inotify_event) char events[4096];
    bool opened = false;
    while (::read(fd_, events, sizeof events) > 0) opened = true;
    return opened;
  }

 private:
  int fd_;
};

// The SoundFont: which file, and when it is read. A copy of the installed
// one in a directory of the test's own, so that only this process opens it.
class MIDIObjectSoundFontTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path installed = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!fs::is_regular_file(installed)) GTEST_SKIP() << "TimGM6mb is not installed";
    soundFont_ = scratch_ / "gm.sf2";
    fs::copy_file(installed, soundFont_);
    music_ = scratch_.File("scale.mid");
    const auto bytes = Testing::ScaleFile(4);
    std::ofstream(music_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    clock_ = std::make_shared<System::Sound::ManualClock>();
    System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Form>("music");
  }

  std::shared_ptr<MIDIObject> Make(AudioDevice& device) {
    return std::make_shared<MIDIObject>(device, music_, TimeSpan::Zero, TimeSpan::Zero, TimeSpan::Zero);
  }

  // Whether the music is heard within a second of playing.
  bool Heard(MIDIObject& object) {
    object.Play();
    std::vector<std::int16_t> heard;
    for (int step = 0; step < 20; ++step) {
      System::Music::BufferStreamer::WaitForAll();
      auto part = clock_->Advance(2205);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return Energy(heard) > 0.0;
  }

  Testing::ScratchDirectory scratch_;
  fs::path soundFont_;
  std::string music_;
  std::shared_ptr<System::Sound::ManualClock> clock_;
  std::unique_ptr<Form> form_;
};

TEST_F(MIDIObjectSoundFontTest, LoadsWithTheFirstMusicNotWithTheDevice) {
  SoundFontSearch::SetCandidatesForTesting({(scratch_ / "absent.sf2").string(), soundFont_.string()});
  Testing::ScopedEnvironment unset(SoundFontSearch::kEnvironmentVariable, nullptr);
  OpenWatch watch(soundFont_);
  AudioDevice device(*form_);
  EXPECT_FALSE(watch.Opened()) << "the device read the SoundFont";
  auto first = Make(device);
  EXPECT_TRUE(watch.Opened()) << "the first download did not read the SoundFont";
  EXPECT_TRUE(Heard(*first));
  first->Dispose();
  device.Dispose();
}

// ORVANE_SOUNDFONT names the file, a choice in code overrides it; a file
// so named must load: a bad one fails the download (the MIDIObject's
// construction) with a status saying which, and the device works on.
TEST_F(MIDIObjectSoundFontTest, IsChosenByTheEnvironmentOrInCode) {
  SoundFontSearch::SetCandidatesForTesting({});  // none installed
  const fs::path fifo = scratch_ / "fifo.sf2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path text = scratch_ / "notes.sf2";
  std::ofstream(text) << "not a SoundFont\n";
  fs::create_directory(scratch_ / "folder.sf2");
  struct Case {
    const char* name;
    std::string environment;  // "" unset
    std::string chosen;       // "" none
    HRESULT failure;          // S_OK: loads and plays
  };
  const std::vector<Case> cases = {
      {"by the environment", soundFont_.string(), "", S_OK},
      {"in code over the environment", (scratch_ / "absent.sf2").string(), soundFont_.string(), S_OK},
      {"missing", (scratch_ / "absent.sf2").string(), "", DMUS_E_LOADER_FAILEDOPEN},
      {"a directory", (scratch_ / "folder.sf2").string(), "", DMUS_E_LOADER_FAILEDOPEN},
      {"a FIFO", fifo.string(), "", DMUS_E_LOADER_FAILEDOPEN},
      {"chosen in code, missing", soundFont_.string(), (scratch_ / "absent.sf2").string(), DMUS_E_LOADER_FAILEDOPEN},
      {"not a SoundFont", text.string(), "", DMUS_E_NOTADLSCOL},
      {"a MIDI file", music_, "", DMUS_E_NOTADLSCOL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::ScopedEnvironment environment(SoundFontSearch::kEnvironmentVariable,
                                           c.environment.empty() ? nullptr : c.environment.c_str());
    SoundFontSearch::Choose(c.chosen);
    AudioDevice device(*form_);
    if (c.failure == S_OK) {
      auto object = Make(device);
      EXPECT_TRUE(Heard(*object));
      continue;
    }
    try {
      Make(device);
      ADD_FAILURE() << "constructed";
    } catch (const StatusException& e) {
      EXPECT_EQ(e.ErrorCode(), c.failure);
    }
    // Set right, the same device loads it at the next download.
    SoundFontSearch::Choose(soundFont_.string());
    auto object = Make(device);
    EXPECT_TRUE(Heard(*object));
  }
}

}  // namespace
}  // namespace Orvane
