#pragma once
// What the sequencer hands a synthesizer for one block of frames: MIDI
// messages, each at the frame within the block where it takes effect.
#include <cstdint>
#include <vector>

namespace Orvane::System::Music {

struct SynthMessage {
  std::uint32_t frame = 0;    // from the start of the block
  std::uint32_t channel = 0;  // synthesizer channel: (channel group - 1) * 16 + MIDI channel
  std::uint8_t status = 0;    // command in the high nibble (0x80 to 0xE0), or 0xF0 for sysex
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint32_t sysexOffset = 0;  // into SynthBlock::sysex
  std::uint32_t sysexLength = 0;
};

struct SynthBlock {
  std::vector<SynthMessage> messages;  // by frame
  std::vector<std::uint8_t> sysex;     // bodies, without F0 and F7

  void Clear() noexcept {
    messages.clear();
    sysex.clear();
  }
};

}  // namespace Orvane::System::Music
