/*
 * Allocates a buffer's samples as whole 16-bit words and fills them with the silence byte.
 */
#include "system/sound/SampleMemory.h"

#include <cstring>

namespace Orvane::System::Sound {

SampleMemory::SampleMemory(std::size_t bytes, unsigned char silence)
    : size_(bytes), words_(new std::int16_t[(bytes + 1) / 2]) {
  // An odd size is rounded up: 5 bytes take 3 words, and all 6 bytes are filled, though Size()
  // still answers 5.
  std::memset(words_.get(), silence, (bytes + 1) / 2 * 2);
}

}  // namespace Orvane::System::Sound
