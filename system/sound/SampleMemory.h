#pragma once
// The sample bytes of a secondary buffer, shared by the buffer and its
// duplicates. The mixer reads them while holding `mutex`; writers commit
// into them under the same mutex (see SoundBuffer's Unlock), so a chunk is
// never mixed from half-written bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Orvane::System::Sound {

class SampleMemory {
 public:
  // `bytes` bytes of `silence` (0 for signed 16-bit samples, 0x80 for
  // unsigned 8-bit ones), so a buffer nobody wrote plays nothing.
  SampleMemory(std::size_t bytes, unsigned char silence);

  std::size_t Size() const noexcept { return size_; }

  // Stored as 16-bit words so that 16-bit samples are read as the type they
  // are; 8-bit samples and byte copies go through Bytes(). Both need `mutex`.
  const std::int16_t* Words() const noexcept { return words_.get(); }
  unsigned char* Bytes() noexcept { return reinterpret_cast<unsigned char*>(words_.get()); }
  const unsigned char* Bytes() const noexcept { return reinterpret_cast<const unsigned char*>(words_.get()); }

  mutable std::mutex mutex;

 private:
  std::size_t size_;
  std::unique_ptr<std::int16_t[]> words_;
};

}  // namespace Orvane::System::Sound
