#pragma once
// One playing of a segment inside the sequencer: the segment's sequence and
// its settings as they were when it started, and how far it has got. Only
// the sequencer touches it, under its lock.
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>

#include "system/music/MidiSequence.h"

namespace Orvane::System::Music {

struct PlaybackSettings {
  std::int32_t startPoint = 0;
  std::int32_t loopStart = 0;
  std::int32_t loopEnd = 0;  // 0 with loopStart 0: the whole segment
  std::int32_t length = 0;
  std::uint32_t repeats = 0;  // 0xFFFFFFFF: without end
};

struct SegmentPlayback {
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

  SegmentPlayback(std::shared_ptr<const MidiSequence> s, PlaybackSettings p, bool isSecondary, std::int64_t start)
      : sequence(std::move(s)), settings(p), secondary(isSecondary), startMusic(start) {}

  std::int32_t LoopStart() const noexcept { return settings.loopEnd == 0 ? 0 : settings.loopStart; }
  std::int32_t LoopEnd() const noexcept { return settings.loopEnd == 0 ? settings.length : settings.loopEnd; }
  // Whether reaching `cursor` still leads to a jump back.
  bool LoopsAhead() const noexcept {
    return repeatsLeft > 0 && LoopEnd() > LoopStart() && cursor < LoopEnd();
  }
  // Where the part now playing ends: the loop's end or the segment's.
  std::int32_t Boundary() const noexcept { return LoopsAhead() ? LoopEnd() : settings.length; }

  std::shared_ptr<const MidiSequence> sequence;
  PlaybackSettings settings;
  bool secondary;
  std::int64_t startMusic;  // performance music time of the start
  bool started = false;
  bool finished = false;
  std::int64_t offset = 0;  // performance music time = segment time + offset
  std::int32_t cursor = 0;  // segment time reached
  std::size_t next = 0;     // next event to play
  std::uint32_t repeatsLeft = 0;
  std::int64_t stopAt = std::numeric_limits<std::int64_t>::max();
  std::array<std::bitset<128>, 16> notesOn{};  // by MIDI channel
};

}  // namespace Orvane::System::Music
