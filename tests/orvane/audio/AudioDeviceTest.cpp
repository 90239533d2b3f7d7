/*
 * Checks how an AudioDevice opens, sets its volume, fails and shuts down by watching the calls it
 * makes on the sound and music interfaces. Most tests build a device on a form, then compare the
 * recorded trace with an expected call list and ask the object ledger what is still alive. Faults
 * and port lists are set up before construction, because the constructor does all the opening
 * work. Trace, ledger and output choice are shared by the whole process, so tests clear or reset
 * them where earlier calls would blur a result. The last test drops the manual clock and runs real
 * playback on several threads.
 */
#include "testing/PlatformAccess.h"
#include "orvane/audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/Form.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/audio/ASFObject.h"
#include "orvane/audio/MIDIObject.h"
#include "orvane/audio/OneShotSound.h"
#include "testing/Instrumentation.h"
#include "system/com/ObjectBase.h"
#include "system/music/PortCatalog.h"
#include "system/sound/FormatText.h"
#include "system/sound/ManualClock.h"
#include "system/sound/OutputSettings.h"
#include "tests/support/MidiFileBuilder.h"
#include "tests/support/RiffBytes.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/SoundLedger.h"

namespace Orvane {
namespace {

using Testing::ArgumentsOf;

namespace Com = System::Com;
using System::Music::PortCatalog;

// The calls the constructor itself makes, in its order; calls the objects
// make among themselves are left out.
const std::set<std::string> kDeviceCalls = {
    "CoCreateInstance",
    "IDirectSound::Initialize",
    "IDirectSound::SetCooperativeLevel",
    "IDirectSound::CreateSoundBuffer",
    "IDirectSoundBuffer::SetFormat",
    "IDirectSoundBuffer::SetVolume",
    "IDirectMusicPerformance::Init",
    "IDirectMusic::EnumPort",
    "IDirectMusic::CreatePort",
    "IDirectMusicPort::GetFormat",
    "IDirectMusicPort::SetDirectSound",
    "IDirectMusicPort::Activate",
    "IDirectMusicPerformance::AddPort",
    "IDirectMusicPerformance::AssignPChannelBlock",
};

// Filters the trace without sorting it or dropping repeats, so a comparison pins both the order
// and the number of calls.
std::vector<std::string> DeviceCallsMade() {
  std::vector<std::string> out;
  for (const auto& m : Com::Trace::Methods())
    if (kDeviceCalls.count(m)) out.push_back(m);
  return out;
}

// Finds the primary buffer through the ledger and returns a borrowed pointer: no reference is
// added, so it is good only while the device lives. Null means that no unreleased primary buffer
// exists.
IDirectSoundBuffer* PrimaryBuffer() {
  for (const auto& r : Com::Ledger::Objects())
    if (r.className == "DirectSoundPrimaryBuffer" && !r.released)
      return dynamic_cast<IDirectSoundBuffer*>(const_cast<Com::ObjectBase*>(r.object));
  return nullptr;
}

// A buffer's format record, spelled as the trace spells one.
std::string FormatOf(IDirectSoundBuffer* buffer) {
  WAVEFORMATEX format{};
  DWORD written = 0;
  EXPECT_EQ(buffer->GetFormat(&format, sizeof format, &written), S_OK);
  // The whole record must be reported as written; a shorter count would mean that the text below
  // partly shows the zeros set above.
  EXPECT_EQ(written, sizeof format);
  return System::Sound::FormatText(&format);
}

LONG VolumeOf(IDirectSoundBuffer* buffer) {
  // DirectSound volumes run from -10000 to 0, so a starting value of 1 cannot pass for a real
  // reading if the call writes nothing.
  LONG volume = 1;
  EXPECT_EQ(buffer->GetVolume(&volume), S_OK);
  return volume;
}

class AudioDeviceTest : public testing::Test {
 protected:
  // The output is chosen before any test body constructs a device. The form is a fixture member
  // and devices are locals of the tests, so the form outlives them.
  void SetUp() override {
    clock_ = std::make_shared<System::Sound::ManualClock>();
    System::Sound::OutputSettings::Choose(System::Sound::OutputChoice::Manual(clock_));
    form_ = std::make_unique<Form>("audio");
  }

  // Runs after the test's locals are destroyed, so a bad release made by a device's destructor is
  // caught even in a test that never calls ExpectAllReleased.
  void TearDown() override {
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  // Every object the device made has been released, and never once too often.
  static void ExpectAllReleased() {
    // Counts references held by the test as well, so a test must reset its own pointers before
    // calling this.
    EXPECT_EQ(Com::Ledger::LiveCount(), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  std::shared_ptr<System::Sound::ManualClock> clock_;
  std::unique_ptr<Form> form_;
};

TEST_F(AudioDeviceTest, OpensStepByStepAtFullVolume) {
  auto device = std::make_shared<AudioDevice>(*form_);
  // The comparison is exact, so moving a step in the constructor breaks it even if the device
  // still works. CoCreateInstance occurs three times: once before the primary buffer is set up and
  // twice after it.
  EXPECT_EQ(DeviceCallsMade(), (std::vector<std::string>{
                                   "CoCreateInstance",
                                   "IDirectSound::Initialize",
                                   "IDirectSound::SetCooperativeLevel",
                                   "IDirectSound::CreateSoundBuffer",
                                   "IDirectSoundBuffer::SetFormat",
                                   "IDirectSoundBuffer::SetVolume",
                                   "CoCreateInstance",
                                   "CoCreateInstance",
                                   "IDirectMusicPerformance::Init",
                                   "IDirectMusic::EnumPort",
                                   "IDirectMusic::EnumPort",
                                   "IDirectMusic::CreatePort",
                                   "IDirectMusicPort::GetFormat",
                                   "IDirectMusicPort::GetFormat",
                                   "IDirectSound::CreateSoundBuffer",
                                   "IDirectMusicPort::SetDirectSound",
                                   "IDirectMusicPort::Activate",
                                   "IDirectMusicPerformance::AddPort",
                                   "IDirectMusicPerformance::AssignPChannelBlock",
                               }));
  // The primary buffer: volume control, no format, no size; the music
  // buffer: the port's format and buffer size (a second of 44.1 kHz stereo).
  EXPECT_EQ(ArgumentsOf("IDirectSound::CreateSoundBuffer"),
            (std::vector<std::string>{
                "flags=0x81 bytes=0",
                "flags=0x10088 bytes=176400 format={tag=1 channels=2 rate=44100 avg=176400 align=4 bits=16 cbSize=0}",
            }));
  // The primary buffer's format record: 44.1 kHz, 16-bit stereo PCM, as
  // passed and as the mix then runs.
  const std::string mixFormat = "format={tag=1 channels=2 rate=44100 avg=176400 align=4 bits=16 cbSize=0}";
  // The numbers in the record depend on each other: 2 channels of 16 bits give an align of 4
  // bytes, and 44100 frames of 4 bytes give the average of 176400 bytes a second.
  EXPECT_EQ(ArgumentsOf("IDirectSoundBuffer::SetFormat"), std::vector<std::string>{mixFormat});
  // Asserted, not merely expected, because the next line dereferences the pointer.
  ASSERT_TRUE(PrimaryBuffer());
  EXPECT_EQ(FormatOf(PrimaryBuffer()), mixFormat);
  EXPECT_EQ(device->GetVolume(), 1.0f);
  ASSERT_TRUE(PlatformAccess::DirectSound(*device));
  ASSERT_TRUE(PlatformAccess::Loader(*device));
  ASSERT_TRUE(PlatformAccess::Performance(*device));
  ASSERT_TRUE(PlatformAccess::MusicBuffer(*device));

  // The music buffer has the port's format, and is playing.
  EXPECT_EQ(FormatOf(PlatformAccess::MusicBuffer(*device)), mixFormat);
  DWORD status = 0;
  ASSERT_EQ(PlatformAccess::MusicBuffer(*device)->GetStatus(&status), S_OK);
  // DirectSound reports the looping bit only for a buffer that is playing, so this one bit proves
  // both.
  EXPECT_NE(status & DSBSTATUS_LOOPING, 0u);
  // The getters add no reference: the port holds the buffer too, the
  // performance the port.
  EXPECT_GE(Com::Ledger::RefCount(PlatformAccess::MusicBuffer(*device)), 2u);
  EXPECT_EQ(Com::Ledger::RefCount(PlatformAccess::Loader(*device)), 1u);
  EXPECT_EQ(Com::Ledger::LiveCount("DirectMusic"), 1u);  // kept by the performance only

  // Dispose is called while the shared pointer still owns the device, so the empty ledger is the
  // work of Dispose and not of the destructor.
  device->Dispose();
  ExpectAllReleased();
}

// One planned failure: the method as the trace spells it, and which call to it fails, counted from
// 1. CoCreateInstance with 3 lets two creations succeed and fails the third.
struct Fault {
  const char* method;
  unsigned nth;
};

class AudioDeviceFaultTest : public AudioDeviceTest, public testing::WithParamInterface<Fault> {};

TEST_P(AudioDeviceFaultTest, AFailingStepRaisesItsStatusAndHoldsNothing) {
  // The top bit marks an HRESULT as a failure. The rest is an unusual value, so finding it in the
  // exception shows that the status was passed on and not replaced by a general one.
  const HRESULT code = MakeHResult(0x8000CAFEu);
  Com::FaultPlan::Fail(GetParam().method, GetParam().nth, code);
  try {
    // When a constructor throws, the destructor of that object does not run. Whatever was opened
    // before the failing step has to be released by the constructor's own unwinding, which the
    // ledger check after the catch verifies.
    AudioDevice device(*form_);
    ADD_FAILURE() << "constructed";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), code);
  }
  ExpectAllReleased();
}

// Covers the 19 calls of the opening sequence except the two to EnumPort, whose failure surfaces
// as a missing port and not as a status; the next test handles that. A step added to the
// constructor needs an entry here too.
INSTANTIATE_TEST_SUITE_P(EveryStep, AudioDeviceFaultTest,
                         testing::Values(Fault{"CoCreateInstance", 1}, Fault{"IDirectSound::Initialize", 1},
                                         Fault{"IDirectSound::SetCooperativeLevel", 1},
                                         Fault{"IDirectSound::CreateSoundBuffer", 1},
                                         Fault{"IDirectSoundBuffer::SetFormat", 1},
                                         Fault{"IDirectSoundBuffer::SetVolume", 1}, Fault{"CoCreateInstance", 2},
                                         Fault{"CoCreateInstance", 3}, Fault{"IDirectMusicPerformance::Init", 1},
                                         Fault{"IDirectMusic::CreatePort", 1},
                                         Fault{"IDirectMusicPort::GetFormat", 1},
                                         Fault{"IDirectMusicPort::GetFormat", 2},
                                         Fault{"IDirectSound::CreateSoundBuffer", 2},
                                         Fault{"IDirectMusicPort::SetDirectSound", 1},
                                         Fault{"IDirectMusicPort::Activate", 1},
                                         Fault{"IDirectMusicPerformance::AddPort", 1},
                                         Fault{"IDirectMusicPerformance::AssignPChannelBlock", 1}),
                         [](const testing::TestParamInfo<Fault>& info) {
                           // Test names may not contain colons, so they are removed. The call
                           // number keeps repeated methods apart: the second CreateSoundBuffer
                           // becomes IDirectSoundCreateSoundBuffer2.
                           std::string name = info.param.method;
                           name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ':'; }),
                                      name.end());
                           return name + std::to_string(info.param.nth);
                         });

TEST_F(AudioDeviceTest, WithoutADirectSoundPortNothingStaysOpen) {
  struct Case {
    const char* name;
    std::vector<System::Music::PortDescription> ports;
    // S_OK means that no fault is planned for the case.
    HRESULT enumFault;
  };
  const std::vector<Case> cases = {
      {"none flagged", PortCatalog::NoneFlagged(), S_OK},
      {"no ports", {}, S_OK},
      {"enumeration fails", PortCatalog::Standard(), E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset comes before the port list and the fault are set, so each case starts afresh and its
    // checks see only its own device.
    Com::Instrumentation::Reset();
    PortCatalog::SetPortsForTesting(c.ports);
    if (c.enumFault != S_OK) Com::FaultPlan::Fail("IDirectMusic::EnumPort", 1, c.enumFault);
    try {
      AudioDevice device(*form_);
      ADD_FAILURE() << "constructed";
    } catch (const StatusException&) {
      // Reached when a status error escapes. Its handler stands ahead of the general one, so the
      // failed enumeration cannot pass by being raised as an HRESULT.
      ADD_FAILURE() << "the status is not reported";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "DMUS_PC_DIRECTSOUND is not found");
    }
    // The search must give up before any port is created, so there is no port to clean up.
    EXPECT_EQ(ArgumentsOf("IDirectMusic::CreatePort").size(), 0u);
    ExpectAllReleased();
  }
}

TEST_F(AudioDeviceTest, TheLowestFlaggedPortWins) {
  auto ports = PortCatalog::SeveralFlagged();  // external, synthesizer, second synthesizer
  // After the swap the second synthesizer sits at index 1 and the first at index 2. The choice
  // must therefore follow position: index 0 is passed over, index 1 is taken and index 2 is never
  // asked for, as the two EnumPort arguments show.
  std::swap(ports[1], ports[2]);
  PortCatalog::SetPortsForTesting(ports);
  auto device = std::make_shared<AudioDevice>(*form_);
  EXPECT_EQ(ArgumentsOf("IDirectMusic::EnumPort"), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(ArgumentsOf("IDirectMusic::CreatePort"),
            (std::vector<std::string>{"{6F72760E-0303-4D55-8E10-53796E746832}"}));
  device->Dispose();
  ExpectAllReleased();
}

TEST_F(AudioDeviceTest, MasterVolumeMapsOntoThePrimaryBuffer) {
  AudioDevice device(*form_);
  IDirectSoundBuffer* primary = PrimaryBuffer();
  ASSERT_TRUE(primary);
  struct Case {
    float value;
    LONG volume;
    float readBack;
  };
  // The scale is linear in hundredths of a decibel: value times 10000, fraction dropped, minus
  // 10000. As a float 0.9 lies just under 0.9, so 8999.9998 becomes 8999 and the buffer gets
  // -1001, which reads back as about 0.8999. Likewise 0.0001f falls just short of one step and
  // ends at silence. Negative zero counts as zero and is accepted.
  for (auto [value, volume, readBack] :
       {Case{1.0f, 0, 1.0f}, Case{0.0f, -10000, 0.0f}, Case{0.5f, -5000, 0.5f}, Case{0.25f, -7500, 0.25f},
        Case{0.75f, -2500, 0.75f}, Case{0.9f, -1001, 0.89989996f}, Case{0.0001f, -10000, 0.0f},
        Case{-0.0f, -10000, 0.0f}}) {
    device.SetVolume(value);
    EXPECT_EQ(VolumeOf(primary), volume) << value;
    EXPECT_EQ(device.GetVolume(), readBack) << value;
  }
  // Sets a middle level, -5000, so that a rejected value which still reached the buffer, even
  // clamped to either end, would show.
  device.SetVolume(0.5f);
  // NaN is listed because it compares false with everything: a check written as below 0 or above 1
  // would let it through.
  for (float bad : {-0.01f, 1.01f, std::numeric_limits<float>::quiet_NaN()}) {
    try {
      device.SetVolume(bad);
      ADD_FAILURE() << bad;
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.ParamName(), "value");
      EXPECT_STREQ(e.what(), "Volume can be 0 to 1.");
    }
    EXPECT_EQ(VolumeOf(primary), -5000);
  }
}

TEST_F(AudioDeviceTest, DisposeReleasesEachReferenceOnceAndClosesTheMusicDown) {
  auto device = std::make_shared<AudioDevice>(*form_);
  // Hold the performance and the music buffer as a MIDI object does.
  ComPtr<IDirectMusicPerformance> performance = ComPtr<IDirectMusicPerformance>::Share(PlatformAccess::Performance(*device));
  // These extra references keep both objects alive past Dispose, so their counts can be read
  // afterwards without touching a destroyed object.
  ComPtr<IDirectSoundBuffer> music = ComPtr<IDirectSoundBuffer>::Share(PlatformAccess::MusicBuffer(*device));
  // Drops the calls made while opening, leaving only those of Dispose to compare.
  Com::Trace::Clear();

  device->Dispose();
  EXPECT_EQ(Com::Trace::Methods("IDirectMusicPerformance::"),
            std::vector<std::string>{"IDirectMusicPerformance::CloseDown"});
  EXPECT_TRUE(device->IsDisposed());
  // The accessors return null after Dispose, whereas the public volume methods below throw.
  EXPECT_FALSE(PlatformAccess::DirectSound(*device));
  EXPECT_FALSE(PlatformAccess::MusicBuffer(*device));
  EXPECT_FALSE(PlatformAccess::Performance(*device));
  EXPECT_FALSE(PlatformAccess::Loader(*device));
  EXPECT_THROW(device->GetVolume(), ObjectDisposedException);
  EXPECT_THROW(device->SetVolume(1.0f), ObjectDisposedException);
  // Only the references taken above are left, one each: the port let the
  // music buffer go when the performance closed down and released it.
  EXPECT_EQ(Com::Ledger::RefCount(performance.Get()), 1u);
  EXPECT_EQ(Com::Ledger::RefCount(music.Get()), 1u);
  EXPECT_EQ(Com::Ledger::LiveCount("SynthesizerPort"), 0u);
  EXPECT_EQ(Com::Ledger::LiveCount("Loader"), 0u);
  EXPECT_EQ(Com::Ledger::LiveCount("DirectSoundPrimaryBuffer"), 0u);

  // A second Dispose must do nothing at all: even one extra release would appear in the trace.
  Com::Trace::Clear();
  device->Dispose();
  EXPECT_TRUE(Com::Trace::Calls().empty());
  // The test's own references have to go first, or they would count as live objects.
  performance.Reset();
  music.Reset();
  ExpectAllReleased();
}

TEST_F(AudioDeviceTest, EndOfLifeReleasesWhatDisposeWould) {
  {
    // The only owner, so the device is destroyed at the closing brace without a call to Dispose.
    auto device = std::make_shared<AudioDevice>(*form_);
    Com::Trace::Clear();
  }
  EXPECT_EQ(Com::Trace::Methods("IDirectMusicPerformance::"),
            std::vector<std::string>{"IDirectMusicPerformance::CloseDown"});
  ExpectAllReleased();
  {
    auto device = std::make_shared<AudioDevice>(*form_);
    device->Dispose();
    // Cleared between Dispose and the end of the scope, so the empty trace shows that the
    // destructor leaves an already disposed device alone.
    Com::Trace::Clear();
  }
  EXPECT_TRUE(Com::Trace::Calls().empty());
  ExpectAllReleased();
}

// Devices on several host threads at once, each with the default output (the
// sound card through SDL, or the null device without one): opening and
// closing the output and the music renderer must not race, whatever the
// interleaving.
TEST(AudioDeviceThreadsTest, DevicesOnSeveralThreadsOpenPlayAndCloseTogether) {
  // This test has no fixture, and the output choice is global, so a manual clock left by an
  // earlier test must be replaced here.
  System::Sound::OutputSettings::ChooseDefault();
  using namespace Testing::Riff;
  std::string samples(8000, '\0');
  // The cast keeps the low byte, so the pattern wraps round instead of growing. The 8000 bytes
  // make 4000 mono samples of 16 bits, about 0.18 seconds at 22050 Hz.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 7);
  Testing::ScratchFile wave(Wave(Chunk("fmt ", PcmFormat(1, 22050, 16)) + Chunk("data", samples)), "tick.wav");
  // A single note: key 60 goes on at tick 0 with velocity 100 and off at tick 48, half a beat at
  // 96 ticks to the quarter note.
  const Testing::Bytes midiBytes = Testing::MidiFile(
      0, 96, {Testing::MidiTrack().Event(0, {0x90, 60, 100}).Event(48, {0x80, 60, 0}).End(48)});
  Testing::ScratchFile midi(std::string(midiBytes.begin(), midiBytes.end()), "tune.mid");

  constexpr int kThreads = 4;
  constexpr int kRounds = 4;
  std::vector<std::unique_ptr<Form>> forms;
  // Each thread gets its own form, created here before any thread starts and kept until all have
  // been joined.
  for (int t = 0; t < kThreads; ++t) forms.push_back(std::make_unique<Form>("audio " + std::to_string(t)));
  // Each thread increments only its own element and the vector is not resized, so no lock is
  // needed; the totals are read after the joins.
  std::vector<int> completed(kThreads, 0);
  std::vector<std::thread> threads;
  // The thread number is captured by value because the loop goes on changing it; the rest is
  // captured by reference and outlives the threads.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // An exception leaving a thread function would terminate the whole process, so it is
        // turned into a test failure here and the next round still runs.
        try {
          auto device = std::make_shared<AudioDevice>(*forms[static_cast<std::size_t>(t)]);
          OneShotSound sound(*device, wave.Path(), 2);
          sound.Play();
          sound.SetVolume(0.5f);
          MIDIObject tune(*device, midi.Path(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::FromMilliseconds(500));
          tune.Play();
          ASFObject stream(*device, wave.Path(), TimeSpan::Zero, TimeSpan::Zero, TimeSpan::Zero);
          stream.Play();
          // A short pause leaves the sounds playing while other threads open and close their
          // devices, which makes overlaps likelier.
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          stream.Stop();
          stream.Dispose();
          tune.Stop();
          sound.Stop();
          sound.Dispose();
          tune.Dispose();
          // The device goes last, after the three objects that were built on it.
          device->Dispose();
          // Reached only if every step of the round succeeded, so each thread should end at 4.
          ++completed[static_cast<std::size_t>(t)];
        } catch (const std::exception& e) {
          ADD_FAILURE() << "thread " << t << ": " << e.what();
        }
      }
    });
  // All threads must have finished before the totals and the ledger are read, since the ledger
  // counts objects from every thread.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(completed, std::vector<int>(kThreads, kRounds));
  EXPECT_EQ(Com::Ledger::LiveCount(), 0u);
  EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Orvane
