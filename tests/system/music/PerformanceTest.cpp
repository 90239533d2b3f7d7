// The performance as a music player sees it: segments loaded, given start
// and loop points converted from positions, played one after another,
// heard through a pretend port on the performance's own sequencer, frame by
// frame.
#include "system/music/Performance.h"

#include <gtest/gtest.h>

#include "tests/support/TempoPieces.h"
#include "tests/system/music/MusicTestSupport.h"

namespace Orvane::System::Music {
namespace {

constexpr std::uint32_t Rate = 44100;
constexpr std::uint32_t Block = 512;
constexpr REFERENCE_TIME Second = 10'000'000;

struct NoteOn {
  std::int64_t frame;
  std::uint8_t key;
};

class PerformanceTest : public testing::Test {
 protected:
  const int portToken = 0;
  const Sequencer::PortId port = &portToken;

  void SetUp() override {
    performance = Create<IDirectMusicPerformance>(CLSID_DirectMusicPerformance);
    loader = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader);
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
    sequencer = dynamic_cast<Performance&>(*performance.Get()).ActiveSequencer();
    ASSERT_TRUE(sequencer);
    sequencer->Connect(port, Rate);
    sequencer->AssignBlock(0, port, 1);
  }
  void TearDown() override { performance->CloseDown(); }

  // Renders `frames` frames; the melody's note-ons (channel 0) heard.
  std::vector<NoteOn> Run(std::int64_t frames) {
    std::vector<NoteOn> heard;
    SynthBlock out;
    for (std::int64_t done = 0; done < frames; done += Block) {
      sequencer->Render(port, Block, out);
      for (const auto& m : out.messages)
        if (m.status == 0x90 && m.channel == 0 && m.data2 > 0) heard.push_back({clock + m.frame, m.data1});
      clock += Block;
    }
    return heard;
  }

  // Renders until `count` melody notes have been heard (at most a minute).
  std::vector<NoteOn> RunUntil(std::size_t count) {
    std::vector<NoteOn> heard;
    for (int blocks = 0; heard.size() < count && blocks < 60 * int(Rate / Block); ++blocks) {
      auto more = Run(Block);
      heard.insert(heard.end(), more.begin(), more.end());
    }
    return heard;
  }

  MUSIC_TIME ToMusic(REFERENCE_TIME position) {
    MUSIC_TIME music = -12345;
    EXPECT_EQ(performance->ReferenceToMusicTime(position, &music), S_OK);
    return music;
  }

  // What a music object does: positions to music time, then the segment
  // loaded and set up, then played.
  ComPtr<IDirectMusicSegment> Prepare(Testing::Bytes& file, REFERENCE_TIME start, REFERENCE_TIME loopStart,
                                      REFERENCE_TIME loopEnd) {
    MUSIC_TIME from = ToMusic(start), loopFrom = ToMusic(loopStart), loopTo = ToMusic(loopEnd);
    auto segment = LoadFromMemory(loader.Get(), file);
    EXPECT_EQ(segment->SetStartPoint(from), S_OK);
    EXPECT_EQ(segment->SetLoopPoints(loopFrom, loopTo), S_OK);
    EXPECT_EQ(segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    return segment;
  }

  ComPtr<IDirectMusicPerformance> performance;
  ComPtr<IDirectMusicLoader> loader;
  std::shared_ptr<Sequencer> sequencer;
  std::int64_t clock = 0;
};

TEST_F(PerformanceTest, PositionsConvertTheSameWhateverPlayedBefore) {
  struct Expected {
    REFERENCE_TIME reference;
    MUSIC_TIME music;
  };
  const std::vector<Expected> table = {{0, 0}, {Second / 2, 768}, {Second, 1536}, {3 * Second, 4608}, {1, 0}};
  auto check = [&](const char* when) {
    for (auto [reference, music] : table) EXPECT_EQ(ToMusic(reference), music) << when << ", " << reference;
    // And back, for the positions that are whole music times.
    for (auto [reference, music] : table) {
      if (reference == 1) continue;
      REFERENCE_TIME back = -1;
      EXPECT_EQ(performance->MusicToReferenceTime(music, &back), S_OK);
      EXPECT_EQ(back, reference) << when << ", " << music;
    }
  };
  check("before any music");
  auto pieces = Testing::TempoPieces();
  auto segment = Prepare(pieces[0].file, 0, 0, 0);
  ASSERT_EQ(performance->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
  for (int i = 0; i < 12; ++i) {
    Run(Rate / 4 + 37);
    check("while the tempo changes");
  }
  ASSERT_EQ(performance->Stop(nullptr, nullptr, 0, 0), S_OK);
  check("just after");
  Run(5 * Rate);
  check("long after");
}

// Each piece starts at its first note the moment it is played, and turns
// at its loop points: one second in (beat 2 at 120 per minute) and three
// seconds in (beat 6), however the previous piece left the tempo.
TEST_F(PerformanceTest, PiecesWithTempoChangesPlayOneAfterAnotherFromTheirFirstNoteAndLoop) {
  auto pieces = Testing::TempoPieces();
  std::vector<ComPtr<IDirectMusicSegment>> segments;
  Run(Rate / 3);
  for (std::size_t i = 0; i < pieces.size() * 2; ++i) {
    const auto& piece = pieces[i % pieces.size()];
    SCOPED_TRACE(piece.name + " " + std::to_string(i));
    // During the previous piece, just after it, or long after it.
    switch (i % 3) {
      case 0: break;
      case 1: ASSERT_EQ(performance->Stop(nullptr, nullptr, 0, 0), S_OK); break;
      case 2:
        ASSERT_EQ(performance->Stop(nullptr, nullptr, 0, 0), S_OK);
        Run(3 * Rate + 1000);
        break;
    }
    Testing::Bytes file = piece.file;
    auto segment = Prepare(file, 0, Second, 3 * Second);
    const std::int64_t played = clock;
    ASSERT_EQ(performance->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
    segments.push_back(segment);

    std::vector<std::uint8_t> expected(piece.keys.begin(), piece.keys.begin() + 6);
    for (int pass = 0; pass < 2; ++pass) expected.insert(expected.end(), piece.keys.begin() + 2, piece.keys.begin() + 6);
    auto heard = RunUntil(expected.size());
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_EQ(heard.front().frame, played);
    std::vector<std::uint8_t> keys;
    for (const auto& n : heard) keys.push_back(n.key);
    EXPECT_EQ(keys, expected);
  }
}

}  // namespace
}  // namespace Orvane::System::Music
