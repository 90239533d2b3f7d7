#pragma once
// Short pieces built like the MIDI files games ship: a conductor track of
// tempo changes, names and signatures, a melody of one note a beat (each
// beat its own key, so the order heard shows where playing jumped), a drum
// track, a General MIDI reset; format 0 or 1 at the usual divisions.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MidiFileBuilder.h"

namespace Orvane::Testing {

struct TempoPiece {
  std::string name;
  Bytes file;
  std::vector<std::uint8_t> keys;  // the melody, one key a beat, on channel 0
};

struct TempoPieceRecipe {
  std::string name;
  std::uint16_t format = 1;
  std::uint16_t division = 480;
  // From each beat on, a quarter note lasts this many microseconds.
  std::vector<std::pair<int, std::uint32_t>> tempos;
  std::vector<std::uint8_t> keys;
  std::uint8_t program = 0;
};

namespace detail {

// Tempo changes at their beats, with a name and a 4/4 signature first.
inline MidiTrack Conductor(const TempoPieceRecipe& r) {
  MidiTrack track;
  track.Text(0, 0x03, r.name);
  track.Event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}).Event(0, {0xFF, 0x59, 0x02, 0, 0});
  int beat = 0;
  for (auto [at, tempo] : r.tempos) {
    track.Tempo(static_cast<std::uint32_t>((at - beat) * r.division), tempo);
    beat = at;
  }
  track.End(static_cast<std::uint32_t>((static_cast<int>(r.keys.size()) - beat) * r.division));
  return track;
}

// One note a beat, held for three quarters of it; running status after the
// first note-on, note-offs as note-ons of velocity 0.
inline MidiTrack Melody(const TempoPieceRecipe& r) {
  MidiTrack track;
  track.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})  // General MIDI on
      .Event(0, {0xC0, r.program})
      .Event(0, {0xB0, 7, 100});
  const std::uint32_t held = r.division * 3 / 4;
  bool first = true;
  for (std::uint8_t key : r.keys) {
    if (first)
      track.Event(0, {0x90, key, 96});
    else
      track.Event(r.division - held, {key, 96});
    track.Event(held, {key, 0});
    first = false;
  }
  track.End(r.division - held);
  return track;
}

inline MidiTrack Drums(const TempoPieceRecipe& r) {
  MidiTrack track;
  for (std::size_t beat = 0; beat < r.keys.size(); ++beat)
    track.Event(beat == 0 ? 0 : r.division / 2, {0x99, beat % 2 ? std::uint8_t{38} : std::uint8_t{36}, 110})
        .Event(r.division / 2, {0x89, beat % 2 ? std::uint8_t{38} : std::uint8_t{36}, 0});
  track.End();
  return track;
}

// Format 0: the three tracks merged by time into one.
inline MidiTrack Merged(const TempoPieceRecipe& r) {
  MidiTrack track;
  track.Text(0, 0x03, r.name);
  track.Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Event(0, {0xC0, r.program}).Event(0, {0xB0, 7, 100});
  const std::uint32_t held = r.division * 3 / 4;
  std::size_t nextTempo = 0;
  std::uint32_t pending = 0;  // ticks since the last event
  for (std::size_t beat = 0; beat < r.keys.size(); ++beat) {
    while (nextTempo < r.tempos.size() && r.tempos[nextTempo].first == static_cast<int>(beat)) {
      track.Tempo(pending, r.tempos[nextTempo++].second);
      pending = 0;
    }
    track.Event(pending, {0x90, r.keys[beat], 96}).Event(0, {0x99, 36, 110});
    track.Event(held, {0x80, r.keys[beat], 0}).Event(0, {0x89, 36, 0});
    pending = r.division - held;
  }
  track.End(pending);
  return track;
}

}  // namespace detail

inline TempoPiece MakeTempoPiece(const TempoPieceRecipe& r) {
  Bytes file = r.format == 0 ? MidiFile(0, r.division, {detail::Merged(r)})
                             : MidiFile(1, r.division, {detail::Conductor(r), detail::Melody(r), detail::Drums(r)});
  return {r.name, std::move(file), r.keys};
}

// Four pieces of eight to ten beats, each with its tempo changing as it
// plays: slowing, quickening, a step change, an accelerando beat by beat.
inline std::vector<TempoPiece> TempoPieces() {
  return {
      MakeTempoPiece({"ballad", 1, 480, {{0, 600'000}, {3, 428'571}, {5, 666'667}}, {60, 62, 64, 65, 67, 69, 71, 72}, 48}),
      MakeTempoPiece({"march", 0, 96, {{0, 500'000}, {2, 400'000}, {6, 800'000}}, {48, 50, 52, 53, 55, 57, 59, 60}, 56}),
      MakeTempoPiece({"waltz", 1, 192,
                      {{0, 833'333}, {1, 750'000}, {2, 681'818}, {3, 625'000}, {4, 576'923}, {5, 535'714}, {6, 500'000}},
                      {67, 64, 60, 64, 67, 72, 76, 72, 67, 60}, 0}),
      MakeTempoPiece({"chase", 1, 384, {{0, 333'333}, {4, 1'000'000}, {6, 300'000}}, {72, 71, 69, 67, 65, 64, 62, 60}, 81}),
  };
}

}  // namespace Orvane::Testing
