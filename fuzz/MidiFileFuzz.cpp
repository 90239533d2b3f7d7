// Feeds arbitrary bytes to the Standard MIDI File reader. A refusal is a
// status; any read outside the bytes, hang, leak or other exception is a
// failure. What it accepts must be ordered in time, end within its length,
// and name only the sysex messages it holds.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "system/com/ObjectBase.h"
#include "system/music/StandardMidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Orvane::System;
  try {
    auto sequence = Music::StandardMidiFile::Parse(std::span(data, size));
    std::int32_t last = 0;
    for (const auto& event : sequence->events) {
      if (event.time < last || event.time > sequence->length) std::abort();
      if (event.status == Music::MidiEvent::kSysex && event.value >= sequence->sysex.size()) std::abort();
      last = event.time;
    }
  } catch (const Com::StatusError&) {
  }
  return 0;
}
