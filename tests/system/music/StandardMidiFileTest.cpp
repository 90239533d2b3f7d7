/*
 * Builds small MIDI files in memory, passes them to StandardMidiFile::Parse and checks the
 * sequence or the refusal code that comes back. Well-formed input comes from the MidiTrack and
 * MidiFile builders, and its events are compared in music time, 768 units a quarter note. Most
 * malformed input is put together from raw bytes with Header and WithTrackBody, and its outcome is
 * read through ParseStatus. The last test accepts reading and refusal alike.
 */
#include "system/music/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <random>

#include "orvane/audio/platform/DirectMusic.h"
#include "system/com/ObjectBase.h"
#include "tests/support/MidiFileBuilder.h"

namespace Orvane::System::Music {
namespace {

using Testing::Bytes;
using Testing::MidiFile;
using Testing::MidiTrack;

// Parse refuses by throwing Com::StatusError, so S_OK means that it returned. An exception of
// another type passes through and fails the calling test.
HRESULT ParseStatus(const Bytes& bytes) {
  try {
    StandardMidiFile::Parse(bytes);
    return S_OK;
  } catch (const Com::StatusError& e) {
    return e.code;
  }
}

struct Expected {
  std::int32_t time;
  std::uint8_t status, data1, data2;
};

// The size check is an ASSERT because the loop indexes both vectors. The value field is not
// compared, so tempo events need checks of their own.
void ExpectEvents(const MidiSequence& sequence, const std::vector<Expected>& expected) {
  ASSERT_EQ(sequence.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sequence.events[i].time, expected[i].time);
    EXPECT_EQ(sequence.events[i].status, expected[i].status);
    EXPECT_EQ(sequence.events[i].data1, expected[i].data1);
    EXPECT_EQ(sequence.events[i].data2, expected[i].data2);
  }
}

TEST(StandardMidiFile, RunningStatusAndNoteOnWithoutVelocity) {
  // Division 96: one tick is 8 music-time units.
  MidiTrack track;
  // Deltas add up along the track: the note at velocity 0 falls on tick 10 + 10 = 20, so at 160
  // units, and the end on tick 29, so at 232.
  track.Event(0, {0x90, 60, 100})
      .Event(10, {62, 90})     // running status: another note-on
      .Event(10, {60, 0})      // note-on at velocity 0: a note-off
      .Event(0, {0xB1, 7, 80})
      .Event(5, {10, 64})      // running control change
      .Event(1, {0xC1, 5})     // program change: one data byte
      .Event(0, {6})           // running program change
      .End(3);
  auto sequence = StandardMidiFile::Parse(MidiFile(0, 96, {track}));
  ExpectEvents(*sequence, {{0, 0x90, 60, 100},
                           {80, 0x90, 62, 90},
                           {160, 0x80, 60, 0},
                           {160, 0xB1, 7, 80},
                           {200, 0xB1, 10, 64},
                           {208, 0xC1, 5, 0},
                           {208, 0xC1, 6, 0}});
  EXPECT_EQ(sequence->length, 232);
}

TEST(StandardMidiFile, FormatOneMergesTracksInTimeOrder) {
  MidiTrack conductor;
  conductor.Tempo(0, 600'000).Tempo(480, 400'000).End(480);
  MidiTrack melody;
  melody.Event(240, {0x90, 64, 100}).Event(480, {0x80, 64, 0}).End();
  MidiTrack bass;
  // Merging goes by absolute time, not by deltas: the melody's note-off at tick 240 + 480 = 720
  // lands at 1152, after this note at 768.
  bass.Event(480, {0x91, 40, 100}).End(960);
  // Division 480: a tick is 1.6 units.
  auto sequence = StandardMidiFile::Parse(MidiFile(1, 480, {conductor, melody, bass}));
  ASSERT_EQ(sequence->events.size(), 5u);
  EXPECT_EQ(sequence->events[0].status, MidiEvent::kTempo);
  EXPECT_EQ(sequence->events[0].value, 600'000u);
  EXPECT_EQ(sequence->events[1].time, 384);  // the melody's note at tick 240
  // At tick 480 the conductor's tempo comes before the bass note (track order).
  EXPECT_EQ(sequence->events[2].time, 768);
  EXPECT_EQ(sequence->events[2].value, 400'000u);
  EXPECT_EQ(sequence->events[3].status, 0x91);
  EXPECT_EQ(sequence->events[4].time, 1152);
  EXPECT_EQ(sequence->length, 1440 * 768 / 480);  // the bass track ends last
}

TEST(StandardMidiFile, SysexBodiesAndMetaEvents) {
  MidiTrack track;
  // The body goes into the sequence's sysex list without its closing 0xF7. Skipping the next two
  // events depends on their length bytes; otherwise their contents would be read as events.
  track.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Event(0, {0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e'})  // track name: not played
      .Event(0, {0xF7, 0x02, 0x01, 0x02})                 // escaped packet: not played
      .Event(0, {0x90, 0x3C, 0x40})
      .End();
  auto sequence = StandardMidiFile::Parse(MidiFile(0, 96, {track}));
  ASSERT_EQ(sequence->events.size(), 2u);
  EXPECT_EQ(sequence->events[0].status, MidiEvent::kSysex);
  ASSERT_EQ(sequence->sysex.size(), 1u);
  EXPECT_EQ(sequence->sysex[0], (Bytes{0x7E, 0x7F, 0x09, 0x01}));
  EXPECT_EQ(sequence->events[1].status, 0x90);
}

TEST(StandardMidiFile, SmpteDivisionRunsAtOneHundredTwentyPerMinute) {
  // 25 frames a second, 40 ticks a frame: 1000 ticks a second, 1536 units.
  MidiTrack track;
  // Were the tempo applied, at one second a quarter, the note would fall on 768 units instead of
  // 1536.
  track.Tempo(0, 1'000'000).Event(1000, {0x90, 60, 100}).End(500);
  // A negative high byte marks SMPTE time: -25 becomes 0xE7, which makes the division 0xE728.
  std::uint16_t division = static_cast<std::uint16_t>((static_cast<std::uint8_t>(-25) << 8) | 40);
  auto sequence = StandardMidiFile::Parse(MidiFile(0, division, {track}));
  ASSERT_EQ(sequence->events.size(), 1u);  // tempo has no meaning in SMPTE time
  EXPECT_EQ(sequence->events[0].time, 1536);
  EXPECT_EQ(sequence->length, 2304);
}

TEST(StandardMidiFile, RmidFileCarriesTheMidiFileInItsDataChunk) {
  Bytes midi = Testing::ScaleFile(2);
  // The one-byte info chunk is followed by a pad byte, so a reader that advances by the declared
  // size alone misses the data chunk.
  Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'i', 'n', 'f', 'o', 1, 0, 0, 0, 'x', 0,
             'd', 'a', 't', 'a'};
  for (int i = 0; i < 4; ++i) riff.push_back(static_cast<std::uint8_t>(midi.size() >> (8 * i)));
  riff.insert(riff.end(), midi.begin(), midi.end());
  std::uint32_t riffSize = static_cast<std::uint32_t>(riff.size() - 8);
  for (int i = 0; i < 4; ++i) riff[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  auto sequence = StandardMidiFile::Parse(riff);
  EXPECT_EQ(sequence->events.size(), 5u);
  EXPECT_EQ(sequence->length, 2 * 768);
}

// The declared length is a separate argument, and six bytes of fields follow whatever it says, so
// a case can declare a wrong one.
Bytes Header(std::uint32_t length, std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  Bytes out{'M', 'T', 'h', 'd'};
  Testing::AppendBigEndian(out, length, 4);
  Testing::AppendBigEndian(out, format, 2);
  Testing::AppendBigEndian(out, tracks, 2);
  Testing::AppendBigEndian(out, division, 2);
  return out;
}

// Works on its own copy and writes the true body length, so calls can be nested to append two
// tracks. No end-of-track event is added to the body.
Bytes WithTrackBody(Bytes file, const Bytes& body) {
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  Testing::AppendBigEndian(file, static_cast<std::uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

struct MalformedCase {
  const char* name;
  Bytes bytes;
  HRESULT expected;
};

TEST(StandardMidiFile, RefusesMalformedFiles) {
  const Bytes oneTrack = Header(6, 0, 1, 96);
  Bytes lyingTrackLength = WithTrackBody(oneTrack, {0x00, 0xFF, 0x2F, 0x00});
  // Offset 7 past the header is the low byte of the big-endian track length, after the four tag
  // bytes: 4 becomes 64 while four bytes follow.
  lyingTrackLength[oneTrack.size() + 7] = 0x40;  // longer than what follows
  // Input not recognised as MIDI, and format 2, expect DMUS_E_UNSUPPORTED_STREAM; recognised but
  // broken files expect DMUS_E_INVALIDFILE. The long sysex declares 0x7F = 127 bytes with one
  // left, and 0xE928 has a high byte of -23. A meta event clears the running status, so the 0x3C
  // after it has no status to belong to.
  const std::vector<MalformedCase> cases = {
      {"empty", {}, DMUS_E_UNSUPPORTED_STREAM},
      {"not MIDI", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, DMUS_E_UNSUPPORTED_STREAM},
      {"format 2", WithTrackBody(Header(6, 2, 1, 96), {0x00, 0xFF, 0x2F, 0x00}), DMUS_E_UNSUPPORTED_STREAM},
      {"format 3", WithTrackBody(Header(6, 3, 1, 96), {0x00, 0xFF, 0x2F, 0x00}), DMUS_E_INVALIDFILE},
      {"header cut short", Bytes(oneTrack.begin(), oneTrack.begin() + 10), DMUS_E_INVALIDFILE},
      {"header length 4", Header(4, 0, 1, 96), DMUS_E_INVALIDFILE},
      {"no tracks", Header(6, 1, 0, 96), DMUS_E_INVALIDFILE},
      {"format 0 with two tracks",
       WithTrackBody(WithTrackBody(Header(6, 0, 2, 96), {0x00, 0xFF, 0x2F, 0x00}), {0x00, 0xFF, 0x2F, 0x00}),
       DMUS_E_INVALIDFILE},
      {"division 0", WithTrackBody(Header(6, 0, 1, 0), {0x00, 0xFF, 0x2F, 0x00}), DMUS_E_INVALIDFILE},
      {"SMPTE 23 fps", WithTrackBody(Header(6, 0, 1, 0xE928), {0x00, 0xFF, 0x2F, 0x00}), DMUS_E_INVALIDFILE},
      {"track missing", oneTrack, DMUS_E_INVALIDFILE},
      {"track longer than the file", lyingTrackLength, DMUS_E_INVALIDFILE},
      {"data byte without status", WithTrackBody(oneTrack, {0x00, 0x3C, 0x40}), DMUS_E_INVALIDFILE},
      {"status byte as data", WithTrackBody(oneTrack, {0x00, 0x90, 0x3C, 0x90}), DMUS_E_INVALIDFILE},
      {"event cut short", WithTrackBody(oneTrack, {0x00, 0x90, 0x3C}), DMUS_E_INVALIDFILE},
      {"delta of five bytes", WithTrackBody(oneTrack, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40}),
       DMUS_E_INVALIDFILE},
      {"system common in a file", WithTrackBody(oneTrack, {0x00, 0xF2, 0x00, 0x00}), DMUS_E_INVALIDFILE},
      {"meta longer than the track", WithTrackBody(oneTrack, {0x00, 0xFF, 0x01, 0x20, 'a'}), DMUS_E_INVALIDFILE},
      {"sysex longer than the track", WithTrackBody(oneTrack, {0x00, 0xF0, 0x7F, 0x01}), DMUS_E_INVALIDFILE},
      {"running status cancelled by meta",
       WithTrackBody(oneTrack, {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00}),
       DMUS_E_INVALIDFILE},
      {"RMID without data chunk", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'}, DMUS_E_INVALIDFILE},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseStatus(c.bytes), c.expected) << c.name;
}

TEST(StandardMidiFile, RefusesTimesBeyondMusicTime) {
  // 0x0FFFFFFF ticks of division 1, repeated: far past 2^31 music-time units.
  MidiTrack track;
  // One such delta, the largest that four bytes can hold, already gives 268,435,455 * 768, about
  // 2.06e11 units, which a 32-bit product would wrap.
  for (int i = 0; i < 4; ++i) track.Event(0x0FFFFFFF, {0x90, 60, 100});
  EXPECT_EQ(ParseStatus(MidiFile(0, 1, {track})), DMUS_E_INVALIDFILE);
}

// Every cut of a valid file, and random damage to it, is either read or
// refused with a status: never a read past the buffer (AddressSanitizer
// watches) nor another failure.
TEST(StandardMidiFile, DamagedFilesNeverReadPastTheBuffer) {
  MidiTrack conductor;
  conductor.Tempo(0, 500'000).Sysex(0, {0x41, 0x10, 0xF7}).End(96);
  MidiTrack notes;
  notes.Event(0, {0x90, 60, 100}).Event(48, {62, 100}).Event(48, {0x80, 60, 0}).End();
  const Bytes file = MidiFile(1, 96, {conductor, notes});
  auto acceptable = [](HRESULT hr) { return hr == S_OK || hr == DMUS_E_INVALIDFILE || hr == DMUS_E_UNSUPPORTED_STREAM; };
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    // Each cut is copied into a vector of its own, so that an overrun shows even where the full
    // file had more bytes.
    auto status = ParseStatus(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_TRUE(acceptable(status)) << "cut at " << cut;
  }
  // The standard fixes the numbers mt19937 gives for a seed, so the trial number in a failure
  // message is enough to reproduce the damage.
  std::mt19937 random(1234);
  for (int trial = 0; trial < 2000; ++trial) {
    Bytes damaged = file;
    for (int flips = 0; flips < 3; ++flips)
      damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    EXPECT_TRUE(acceptable(ParseStatus(damaged))) << "trial " << trial;
  }
}

}  // namespace
}  // namespace Orvane::System::Music
