#pragma once
// Frames of the mix kept in memory (interleaved 16-bit stereo at the mix
// rate), as the capture devices record them. Safe to read while a device
// appends.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Orvane::System::Sound {

class Recording {
 public:
  void Append(const std::int16_t* samples, std::size_t frames);
  // A copy of everything recorded so far.
  std::vector<std::int16_t> Samples() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
};

}  // namespace Orvane::System::Sound
