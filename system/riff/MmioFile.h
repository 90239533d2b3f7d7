#pragma once
// One file opened for reading by mmioOpenW: a position, the size the file
// had when opened, and an optional read buffer. The ledger counts it like
// any other platform object, so a file left open shows in tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ComPtr.h"
#include "orvane/platform/MmSystem.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Riff {

class MmioFile final : public Com::ObjectBase {
 public:
  // Opens `path` (UTF-8) read-only. bufferSize 0 reads straight from the
  // file. Answers 0 or an MMIOERR_ code.
  static MMRESULT Open(const std::string& path, std::size_t bufferSize, ComPtr<MmioFile>& out);

  ~MmioFile() override;

  ULONG AddRef() noexcept { return AddRefImpl(); }
  ULONG Release() noexcept { return ReleaseImpl(); }

  std::int64_t Size() const noexcept { return size_; }
  std::int64_t Position() const noexcept { return position_; }
  std::size_t BufferSize() const noexcept { return buffer_.size(); }
  // Any position from 0 on; reads beyond the end find nothing.
  void SetPosition(std::int64_t position) noexcept { position_ = position; }

  // Reads up to `count` bytes at the position and moves past them. Answers
  // the bytes read (fewer at the end of the file), or -1 on a read error.
  std::int64_t Read(void* destination, std::size_t count) noexcept;

 protected:
  void ReleaseResources() noexcept override;

 private:
  MmioFile(int fd, std::int64_t size, std::size_t bufferSize);

  // Reads from the file itself at `offset`, retrying interrupted calls.
  std::int64_t ReadAt(std::int64_t offset, void* destination, std::size_t count) noexcept;
  void CloseDescriptor() noexcept;

  int fd_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  std::vector<char> buffer_;
  std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferFill_ = 0;    // valid bytes in buffer_
};

}  // namespace Orvane::System::Riff
