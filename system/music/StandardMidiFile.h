#pragma once
// Reads a Standard MIDI File (format 0 or 1, or the same wrapped in a RIFF
// RMID file) into a MidiSequence. Every read is bounded by the buffer; a
// file that breaks the format is refused with DMUS_E_INVALIDFILE, one that
// is no MIDI file at all (or format 2) with DMUS_E_UNSUPPORTED_STREAM.
#include <cstdint>
#include <memory>
#include <span>

#include "system/music/MidiSequence.h"

namespace Orvane::System::Music {

class StandardMidiFile {
 public:
  // Throws Com::StatusError with the code above.
  static std::shared_ptr<const MidiSequence> Parse(std::span<const std::uint8_t> bytes);
};

}  // namespace Orvane::System::Music
