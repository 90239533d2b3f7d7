#pragma once
// The playable content of a Standard MIDI File once parsed: every track's
// events merged into one list in music time (768 units a quarter note), with
// the tempo changes among them. Immutable once built and shared: a segment
// that plays keeps its sequence alive even after the segment is unloaded and
// released.
#include <cstdint>
#include <vector>

namespace Orvane::System::Music {

// Music-time units per quarter note.
inline constexpr std::int32_t kPulsesPerQuarter = 768;
// Microseconds per quarter note at 120 per minute.
inline constexpr std::uint32_t kDefaultMicrosecondsPerQuarter = 500'000;

struct MidiEvent {
  // Kinds of event besides the channel messages (status 0x80 to 0xEF).
  static constexpr std::uint8_t kSysex = 0xF0;
  static constexpr std::uint8_t kTempo = 0xFF;

  std::int32_t time = 0;     // music time from the start of the sequence
  std::uint8_t status = 0;   // channel message status, kSysex or kTempo
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint32_t value = 0;   // kTempo: microseconds per quarter; kSysex: index into sysex

  bool IsChannelMessage() const noexcept { return status >= 0x80 && status < 0xF0; }
  std::uint8_t Command() const noexcept { return status & 0xF0; }
  std::uint8_t Channel() const noexcept { return status & 0x0F; }
};

struct MidiSequence {
  std::vector<MidiEvent> events;  // by time; simultaneous events keep file order
  std::vector<std::vector<std::uint8_t>> sysex;  // message bodies, without F0 and F7
  std::int32_t length = 0;        // the end of the last track, in music time
};

}  // namespace Orvane::System::Music
