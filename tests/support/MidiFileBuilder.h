#pragma once
// Builds Standard MIDI Files byte by byte for tests: tracks of events with
// delta times, and the header around them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Orvane::Testing {

using Bytes = std::vector<std::uint8_t>;

inline void AppendVariableLength(Bytes& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value);
  while (n > 0) {
    std::uint8_t b = groups[--n];
    out.push_back(n > 0 ? static_cast<std::uint8_t>(b | 0x80) : b);
  }
}

inline void AppendBigEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class MidiTrack {
 public:
  // An event: its delta time, then its bytes as they stand (status or not).
  MidiTrack& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    AppendVariableLength(body_, delta);
    body_.insert(body_.end(), bytes);
    return *this;
  }
  MidiTrack& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    AppendVariableLength(body_, delta);
    body_.insert(body_.end(), {0xFF, 0x51, 0x03});
    AppendBigEndian(body_, microsecondsPerQuarter, 3);
    return *this;
  }
  MidiTrack& Sysex(std::uint32_t delta, std::initializer_list<std::uint8_t> body) {
    AppendVariableLength(body_, delta);
    body_.push_back(0xF0);
    AppendVariableLength(body_, static_cast<std::uint32_t>(body.size()));
    body_.insert(body_.end(), body);
    return *this;
  }
  // A meta event carrying text: 0x01 text, 0x03 track name, 0x06 marker...
  MidiTrack& Text(std::uint32_t delta, std::uint8_t type, const std::string& text) {
    AppendVariableLength(body_, delta);
    body_.insert(body_.end(), {0xFF, type});
    AppendVariableLength(body_, static_cast<std::uint32_t>(text.size()));
    body_.insert(body_.end(), text.begin(), text.end());
    return *this;
  }
  MidiTrack& End(std::uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
  const Bytes& Body() const noexcept { return body_; }

 private:
  Bytes body_;
};

inline Bytes MidiFile(std::uint16_t format, std::uint16_t division, const std::vector<MidiTrack>& tracks) {
  Bytes out{'M', 'T', 'h', 'd'};
  AppendBigEndian(out, 6, 4);
  AppendBigEndian(out, format, 2);
  AppendBigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
  AppendBigEndian(out, division, 2);
  for (const auto& track : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendBigEndian(out, static_cast<std::uint32_t>(track.Body().size()), 4);
    out.insert(out.end(), track.Body().begin(), track.Body().end());
  }
  return out;
}

// A format-0 file at 96 ticks a quarter: program 0, then `notes` quarter
// notes at full velocity, one after another, rising by whole tones from
// middle C.
inline Bytes ScaleFile(int notes = 4) {
  MidiTrack track;
  track.Event(0, {0xC0, 0x00});
  for (int i = 0; i < notes; ++i) {
    auto key = static_cast<std::uint8_t>(60 + 2 * i);
    track.Event(0, {0x90, key, 0x7F}).Event(96, {0x80, key, 0x40});
  }
  track.End();
  return MidiFile(0, 96, {track});
}

}  // namespace Orvane::Testing
