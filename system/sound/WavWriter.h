#pragma once
// Writes 16-bit PCM samples as a RIFF WAVE file (fmt and data chunks).
#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvane::System::Sound {

class WavWriter {
 public:
  // `samples` holds frames * channels interleaved samples. Throws
  // std::runtime_error when the file cannot be written.
  static void Write(const std::string& path, const std::int16_t* samples, std::size_t frames,
                    std::uint16_t channels, std::uint32_t samplesPerSec);
};

}  // namespace Orvane::System::Sound
