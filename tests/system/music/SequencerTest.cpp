/*
 * Drives a Sequencer directly, without COM or a synthesizer, and checks which MIDI messages come
 * out at which frame. A test builds a MIDI file in memory, Play parses and starts it, and Run
 * renders block after block while clock_ turns offsets within a block into frames since the start.
 * Time moves only through rendering on the connected port, so no test depends on a real clock.
 * Music time counts 768 units to a quarter, while the files use 96 ticks.
 */
#include "system/music/Sequencer.h"

#include <gtest/gtest.h>

#include "system/music/StandardMidiFile.h"
#include "tests/support/MidiFileBuilder.h"

namespace Orvane::System::Music {
namespace {

using Testing::MidiFile;
using Testing::MidiTrack;

constexpr std::uint32_t kRate = 44100;
// 22050 frames, half a second.
constexpr std::int64_t kFramesPerQuarter = kRate / 2;  // at 120 per minute

struct Played {
  std::int64_t frame;
  std::uint32_t channel;
  std::uint8_t status, data1, data2;
};

// A sequencer driven by a pretend port, block by block.
class SequencerTest : public testing::Test {
 protected:
  // Only the address matters: it serves as the port's identity, and the value is never read.
  const int portToken_ = 0;
  const Sequencer::PortId port_ = &portToken_;

  void SetUp() override {
    sequencer_.Connect(port_, kRate);
    // Block 0 goes to the port as its channel group 1, so MIDI channels keep their numbers 0 to
    // 15.
    sequencer_.AssignBlock(0, port_, 1);
  }

  // Renders whole blocks, so it can run past the requested frames: 44100 in blocks of 512 makes 87
  // blocks, or 44544 frames. Tests that need an exact end pass a block size that divides the
  // total, such as 441.
  std::vector<Played> Run(std::int64_t frames, std::uint32_t block = 512) {
    std::vector<Played> played;
    SynthBlock out;
    for (std::int64_t done = 0; done < frames; done += block) {
      sequencer_.Render(port_, block, out);
      for (const auto& m : out.messages) played.push_back({clock_ + m.frame, m.channel, m.status, m.data1, m.data2});
      clock_ += block;
    }
    return played;
  }

  // The status carries no channel, so 0x90 finds the note-ons of all channels.
  static std::vector<Played> Only(const std::vector<Played>& all, std::uint8_t status) {
    std::vector<Played> out;
    for (const auto& p : all)
      if (p.status == status) out.push_back(p);
    return out;
  }

  // The length always comes from the parsed file and overrides whatever the settings hold.
  std::shared_ptr<SegmentPlayback> Play(const Testing::Bytes& file, PlaybackSettings settings = {},
                                        bool secondary = false) {
    auto sequence = StandardMidiFile::Parse(file);
    settings.length = sequence->length;
    return sequencer_.Play(sequence, settings, secondary, {});
  }

  Sequencer sequencer_;
  std::int64_t clock_ = 0;
};

// One quarter note per key, at 96 ticks a quarter.
Testing::Bytes Notes(std::initializer_list<std::uint8_t> keys, std::uint8_t channel = 0) {
  MidiTrack track;
  for (auto key : keys)
    track.Event(0, {static_cast<std::uint8_t>(0x90 | channel), key, 100})
        .Event(96, {static_cast<std::uint8_t>(0x80 | channel), key, 0});
  track.End();
  return MidiFile(0, 96, {track});
}

TEST_F(SequencerTest, PlaysEventsAtTheirFramesAndFollowsTempo) {
  MidiTrack track;
  track.Event(0, {0x90, 60, 100})
      .Event(96, {0x80, 60, 0})
      .Tempo(0, 1'000'000)  // 60 per minute from the second quarter on
      .Event(0, {0x91, 62, 90})
      .Event(96, {0x81, 62, 0})
      .End();
  Play(MidiFile(0, 96, {track}));
  auto played = Run(4 * kRate, 441);
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(played[0].frame, 0);
  EXPECT_EQ(played[1].frame, kFramesPerQuarter);
  EXPECT_EQ(played[2].frame, kFramesPerQuarter);
  EXPECT_EQ(played[2].channel, 1u);
  EXPECT_EQ(played[2].status, 0x90);
  EXPECT_EQ(played[3].frame, kFramesPerQuarter + kRate);  // a quarter now lasts a second
  EXPECT_FALSE(sequencer_.IsPlaying(nullptr, nullptr));
  // Half a second at 120 per minute, then three and a half at 60.
  EXPECT_EQ(sequencer_.MusicNow(), 768 + 768 * 7 / 2);
}

TEST_F(SequencerTest, StartPointSkipsEarlierNotesButRestoresTheirState) {
  MidiTrack track;
  track.Event(0, {0xB0, 7, 50})
      .Event(0, {0xC0, 24})
      .Event(0, {0x90, 60, 100})
      .Event(96, {0x80, 60, 0})
      .Event(0, {0xC0, 30})
      .Event(0, {0x90, 64, 100})
      .Event(96, {0x80, 64, 0})
      .End();
  auto file = MidiFile(0, 96, {track});
  // 768 units are 96 ticks, the start of the second quarter. Program 30 and key 64 lie exactly
  // there, so they are played as ordinary events, and the state restored from before is still
  // program 24.
  Play(file, {.startPoint = 768});
  auto played = Run(kRate);
  // Chased state first, at once: volume 50 and program 24; then the second
  // quarter as from the beginning.
  ASSERT_GE(played.size(), 4u);
  EXPECT_EQ(played[0].status, 0xB0);
  EXPECT_EQ(played[0].data2, 50);
  EXPECT_EQ(played[1].status, 0xC0);
  EXPECT_EQ(played[1].data1, 24);
  auto notes = Only(played, 0x90);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].data1, 64);
  EXPECT_EQ(notes[0].frame, 0);
}

struct LoopCase {
  const char* name;
  PlaybackSettings settings;
  std::vector<std::uint8_t> keys;  // the notes heard, in order, within 8 quarters
};

class SequencerLoopTest : public SequencerTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(SequencerLoopTest, PlaysTheNotesOfStartLoopAndRepeats) {
  Play(Notes({60, 62, 64}), GetParam().settings);
  // Stops a little short of eight quarters. Rounded up to whole blocks this is 175616 frames,
  // still under 176400, so a ninth note can't slip in.
  auto notes = Only(Run(8 * kFramesPerQuarter - 1024), 0x90);
  std::vector<std::uint8_t> keys;
  for (const auto& n : notes) keys.push_back(n.data1);
  EXPECT_EQ(keys, GetParam().keys);
  // Every note starts on a quarter-note boundary of the performance.
  for (const auto& n : notes) EXPECT_EQ(n.frame % kFramesPerQuarter, 0) << n.frame;
}

// A repeat count is the number of extra passes: the loop 768..1536 holds only key 62, so two
// repeats give it three times. An end of 0 loops the whole segment. Starting at 1536 inside
// 768..2304 plays 64, jumps back once and gives 62, 64. A start beyond the loop's end never
// reaches the jump, and an empty loop is ignored even when it repeats forever.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequencerLoopTest,
    testing::Values(
        LoopCase{"NoRepeats", {.loopStart = 768, .loopEnd = 1536, .repeats = 0}, {60, 62, 64}},
        LoopCase{"LoopTwice", {.loopStart = 768, .loopEnd = 1536, .repeats = 2}, {60, 62, 62, 62, 64}},
        LoopCase{"WholeSegmentOnceMore", {.loopStart = 0, .loopEnd = 0, .repeats = 1}, {60, 62, 64, 60, 62, 64}},
        LoopCase{"WithoutEnd",
                 {.loopStart = 768, .loopEnd = 2304, .repeats = SegmentPlayback::kInfinite},
                 {60, 62, 64, 62, 64, 62, 64, 62}},
        LoopCase{"StartInsideTheLoop", {.startPoint = 1536, .loopStart = 768, .loopEnd = 2304, .repeats = 1},
                 {64, 62, 64}},
        LoopCase{"StartAfterTheLoop", {.startPoint = 1536, .loopStart = 0, .loopEnd = 768, .repeats = 5}, {64}},
        LoopCase{"EmptyLoop", {.loopStart = 768, .loopEnd = 768, .repeats = SegmentPlayback::kInfinite},
                 {60, 62, 64}}),
    [](const testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST_F(SequencerTest, NotesSoundingAtALoopJumpOrAStopAreEnded) {
  MidiTrack track;
  track.Event(0, {0x90, 60, 100}).Event(192, {0x80, 60, 0}).End();  // a half note
  // The note lasts 1536 units but the loop ends at 768, so the jump comes while it sounds and its
  // own note-off is never reached.
  auto playback = Play(MidiFile(0, 96, {track}), {.loopStart = 0, .loopEnd = 768, .repeats = 1});
  auto played = Run(kFramesPerQuarter + 512);
  auto offs = Only(played, 0x80);
  ASSERT_EQ(offs.size(), 1u);
  EXPECT_EQ(offs[0].frame, kFramesPerQuarter);  // cut at the loop's end
  EXPECT_EQ(Only(played, 0x90).size(), 2u);   // and started again

  // The smallest possible time lies before everything, so the stop takes effect at once; the
  // messages that end the note still need the next render to come out.
  sequencer_.Stop(nullptr, playback.get(), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(sequencer_.IsPlaying(nullptr, playback.get()));
  auto after = Run(512);
  ASSERT_EQ(Only(after, 0x80).size(), 1u);
  EXPECT_EQ(Only(after, 0x80)[0].data1, 60);
  EXPECT_EQ(Only(after, 0xB0)[0].data1, 64);  // and its sustain released
}

TEST_F(SequencerTest, APrimarySegmentReplacesThePrimaryButNotASecondary) {
  auto first = Play(Notes({60, 61, 62, 63}));
  auto overlay = Play(Notes({72, 73, 74, 75}, 2), {}, true);
  // Half a quarter is 11025 frames, rounded up to 11264, so the first notes are still sounding
  // when the next segment starts.
  Run(kFramesPerQuarter / 2);
  const std::int64_t replacedAt = clock_;
  auto second = Play(Notes({48, 50}));
  auto played = Run(kFramesPerQuarter);
  EXPECT_FALSE(sequencer_.IsPlaying(first->sequence.get(), nullptr));
  EXPECT_TRUE(sequencer_.IsPlaying(overlay->sequence.get(), nullptr));
  EXPECT_TRUE(sequencer_.IsPlaying(second->sequence.get(), nullptr));
  auto offs = Only(played, 0x80);
  ASSERT_FALSE(offs.empty());
  EXPECT_EQ(offs[0].data1, 60);  // the replaced primary's note ended at once
  EXPECT_EQ(offs[0].frame, replacedAt);
  EXPECT_EQ(sequencer_.PrimaryAt(sequencer_.MusicNow()), second);
}

TEST_F(SequencerTest, OnlyTheClockPortGetsMessagesAndOnlyOnAssignedChannels) {
  // Has the same value as portToken_ but another address, which makes it a different port.
  const int otherToken = 0;
  sequencer_.Connect(&otherToken, kRate);  // a second port: not the clock
  Play(Notes({60}));
  SynthBlock out;
  // Rendering the second port yields nothing and leaves time at zero, because the port connected
  // first is the clock.
  sequencer_.Render(&otherToken, 512, out);
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(sequencer_.ReferenceNow(), 0);

  sequencer_.AssignBlock(0, port_, 3);
  auto played = Run(512);
  ASSERT_EQ(played.size(), 1u);
  // Groups count from 1 and hold 16 channels each: (3 - 1) * 16 + 0 = 32.
  EXPECT_EQ(played[0].channel, 32u);  // channel group 3, MIDI channel 0

  // Block 0 now belongs to the other port, so the clock port still moves time on but gets no
  // messages.
  sequencer_.AssignBlock(0, &otherToken, 1);
  Play(Notes({62}));
  EXPECT_TRUE(Run(512).empty());
}

TEST_F(SequencerTest, ASegmentWithoutLengthEndsAtOnce) {
  MidiTrack track;
  // The track ends on tick 0, so the segment's length is zero. Repeating it forever would never
  // get past that instant, so it has to end despite the infinite count, and the note-off comes
  // from the sequencer since the file has none.
  track.Event(0, {0x90, 60, 100}).End();
  Play(MidiFile(0, 96, {track}), {.repeats = SegmentPlayback::kInfinite});
  auto played = Run(1024);
  EXPECT_EQ(Only(played, 0x90).size(), 1u);
  EXPECT_EQ(Only(played, 0x80).size(), 1u);
  EXPECT_FALSE(sequencer_.IsPlaying(nullptr, nullptr));
}

TEST_F(SequencerTest, TimeAdvancesWithTheRenderedFrames) {
  EXPECT_EQ(sequencer_.ReferenceNow(), 0);
  // 100 blocks of 441 frames make exactly one second, which is 10,000,000 units of reference time.
  Run(kRate, 441);
  EXPECT_EQ(sequencer_.ReferenceNow(), 10'000'000);
  EXPECT_EQ(sequencer_.MusicNow(), sequencer_.ReferenceToMusic(sequencer_.ReferenceNow()));
  sequencer_.Disconnect(port_);
  std::int64_t stopped = sequencer_.ReferenceNow();
  SynthBlock out;
  sequencer_.Render(port_, 512, out);
  EXPECT_EQ(sequencer_.ReferenceNow(), stopped);  // no clock, no time
}

}  // namespace
}  // namespace Orvane::System::Music
