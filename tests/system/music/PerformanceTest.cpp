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

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 512;
constexpr REFERENCE_TIME kSecond = 10'000'000;

struct NoteOn {
  std::int64_t frame;
  std::uint8_t key;
};

class PerformanceTest : public testing::Test {
 protected:
  const int portToken_ = 0;
  const Sequencer::PortId port_ = &portToken_;

  void SetUp() override {
    performance_ = Create<IDirectMusicPerformance>(CLSID_DirectMusicPerformance);
    loader_ = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader);
    ASSERT_EQ(performance_->Init(nullptr, nullptr, nullptr), S_OK);
    sequencer_ = dynamic_cast<Performance&>(*performance_.Get()).ActiveSequencer();
    ASSERT_TRUE(sequencer_);
    sequencer_->Connect(port_, kRate);
    sequencer_->AssignBlock(0, port_, 1);
  }
  void TearDown() override { performance_->CloseDown(); }

  // Renders `frames` frames; the melody's note-ons (channel 0) heard.
  std::vector<NoteOn> Run(std::int64_t frames) {
    std::vector<NoteOn> heard;
    SynthBlock out;
    for (std::int64_t done = 0; done < frames; done += kBlock) {
      sequencer_->Render(port_, kBlock, out);
      for (const auto& m : out.messages)
        if (m.status == 0x90 && m.channel == 0 && m.data2 > 0) heard.push_back({clock_ + m.frame, m.data1});
      clock_ += kBlock;
    }
    return heard;
  }

  // Renders until `count` melody notes have been heard (at most a minute).
  std::vector<NoteOn> RunUntil(std::size_t count) {
    std::vector<NoteOn> heard;
    for (int blocks = 0; heard.size() < count && blocks < 60 * int(kRate / kBlock); ++blocks) {
      auto more = Run(kBlock);
      heard.insert(heard.end(), more.begin(), more.end());
    }
    return heard;
  }

  MUSIC_TIME ToMusic(REFERENCE_TIME position) {
    MUSIC_TIME music = -12345;
    EXPECT_EQ(performance_->ReferenceToMusicTime(position, &music), S_OK);
    return music;
  }

  // What a music object does: positions to music time, then the segment
  // loaded and set up, then played.
  ComPtr<IDirectMusicSegment> Prepare(Testing::Bytes& file, REFERENCE_TIME start, REFERENCE_TIME loopStart,
                                      REFERENCE_TIME loopEnd) {
    MUSIC_TIME from = ToMusic(start), loopFrom = ToMusic(loopStart), loopTo = ToMusic(loopEnd);
    auto segment = LoadFromMemory(loader_.Get(), file);
    EXPECT_EQ(segment->SetStartPoint(from), S_OK);
    EXPECT_EQ(segment->SetLoopPoints(loopFrom, loopTo), S_OK);
    EXPECT_EQ(segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
    return segment;
  }

  ComPtr<IDirectMusicPerformance> performance_;
  ComPtr<IDirectMusicLoader> loader_;
  std::shared_ptr<Sequencer> sequencer_;
  std::int64_t clock_ = 0;
};

TEST_F(PerformanceTest, PositionsConvertTheSameWhateverPlayedBefore) {
  struct Expected {
    REFERENCE_TIME reference;
    MUSIC_TIME music;
  };
  const std::vector<Expected> table = {{0, 0}, {kSecond / 2, 768}, {kSecond, 1536}, {3 * kSecond, 4608}, {1, 0}};
  auto check = [&](const char* when) {
    for (auto [reference, music] : table) EXPECT_EQ(ToMusic(reference), music) << when << ", " << reference;
    // And back, for the positions that are whole music times.
    for (auto [reference, music] : table) {
      if (reference == 1) continue;
      REFERENCE_TIME back = -1;
      EXPECT_EQ(performance_->MusicToReferenceTime(music, &back), S_OK);
      EXPECT_EQ(back, reference) << when << ", " << music;
    }
  };
  check("before any music");
  auto pieces = Testing::TempoPieces();
  auto segment = Prepare(pieces[0].file, 0, 0, 0);
  ASSERT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
  for (int i = 0; i < 12; ++i) {
    Run(kRate / 4 + 37);
    check("while the tempo changes");
  }
  ASSERT_EQ(performance_->Stop(nullptr, nullptr, 0, 0), S_OK);
  check("just after");
  Run(5 * kRate);
  check("long after");
}

// Each piece starts at its first note the moment it is played, and turns
// at its loop points: one second in (beat 2 at 120 per minute) and three
// seconds in (beat 6), however the previous piece left the tempo.
TEST_F(PerformanceTest, PiecesWithTempoChangesPlayOneAfterAnotherFromTheirFirstNoteAndLoop) {
  auto pieces = Testing::TempoPieces();
  std::vector<ComPtr<IDirectMusicSegment>> segments;
  Run(kRate / 3);
  for (std::size_t i = 0; i < pieces.size() * 2; ++i) {
    const auto& piece = pieces[i % pieces.size()];
    SCOPED_TRACE(piece.name + " " + std::to_string(i));
    // During the previous piece, just after it, or long after it.
    switch (i % 3) {
      case 0: break;
      case 1: ASSERT_EQ(performance_->Stop(nullptr, nullptr, 0, 0), S_OK); break;
      case 2:
        ASSERT_EQ(performance_->Stop(nullptr, nullptr, 0, 0), S_OK);
        Run(3 * kRate + 1000);
        break;
    }
    Testing::Bytes file = piece.file;
    auto segment = Prepare(file, 0, kSecond, 3 * kSecond);
    const std::int64_t played = clock_;
    ASSERT_EQ(performance_->PlaySegment(segment.Get(), 0, 0, nullptr), S_OK);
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
