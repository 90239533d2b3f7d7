/*
 * Reads regular files by absolute offset, with an optional buffer holding one stretch of the file.
 * Open checks the file, fixes its size and hands the descriptor to a new object. Read copies what
 * the buffer covers, refills it for small requests and goes around it for large ones. Since the
 * system's own file position is not used, setting the position needs no system call and leaves the
 * buffer valid.
 */
#include "system/riff/MmioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "orvane/audio/platform/Mmio.h"

namespace Orvane::System::Riff {

namespace {

MMRESULT OpenError(int error) {
  switch (error) {
    case ENOENT:
      return MMIOERR_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return MMIOERR_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return MMIOERR_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
      return MMIOERR_TOOMANYOPENFILES;
    case ENOMEM:
      return MMIOERR_OUTOFMEMORY;
    case ETXTBSY:
    case EBUSY:
      return MMIOERR_SHARINGVIOLATION;
    default:
      return MMIOERR_CANNOTOPEN;
  }
}

}  // namespace

MMRESULT MmioFile::Open(const std::string& path, std::size_t bufferSize, ComPtr<MmioFile>& out) {
  // Clearing out first means that every failure below leaves it null.
  out.Reset();
  // Non-blocking, so that a FIFO or device node cannot stall the open; such
  // files are refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return OpenError(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // The error is translated before close, which may overwrite errno.
    MMRESULT error = OpenError(errno);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? MMIOERR_ACCESSDENIED : MMIOERR_INVALIDFILE;
  }
  // For a request of 8192, a 100-byte file gets a buffer of 100 and an empty one gets 1; the lower
  // limit keeps a requested buffer from turning into unbuffered reading.
  std::int64_t size = info.st_size;
  // A buffer larger than the file would never fill.
  if (bufferSize > 0)
    bufferSize = static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, static_cast<std::int64_t>(bufferSize)));
  // Until the constructor has finished, no object owns the descriptor, so a failed allocation has
  // to close it here.
  try {
    out = ComPtr<MmioFile>::Attach(new MmioFile(fd, size, bufferSize));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return MMIOERR_OUTOFMEMORY;
  }
  return MMSYSERR_NOERROR;
}

MmioFile::MmioFile(int fd, std::int64_t size, std::size_t bufferSize)
    : ObjectBase("MmioFile"), fd_(fd), size_(size), buffer_(bufferSize) {}

MmioFile::~MmioFile() { CloseDescriptor(); }

void MmioFile::ReleaseResources() noexcept { CloseDescriptor(); }

void MmioFile::CloseDescriptor() noexcept {
  if (fd_ >= 0) ::close(fd_);
  // Both ReleaseResources and the destructor come through here. The -1 makes the second call do
  // nothing, where closing again could hit a number already reused for another file; it also makes
  // later reads fail.
  fd_ = -1;
}

std::int64_t MmioFile::ReadAt(std::int64_t offset, void* destination, std::size_t count) noexcept {
  auto* out = static_cast<char*>(destination);
  std::size_t done = 0;
  // pread may deliver less than asked without being at the end, so the loop goes on until the
  // count is met or it answers 0.
  while (done < count) {
    ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t MmioFile::Read(void* destination, std::size_t count) noexcept {
  if (fd_ < 0) return -1;
  auto* out = static_cast<char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    std::size_t want = count - done;
    // With 50 bytes buffered from offset 100, a read of 100 at 120 first copies 30 and moves to
    // 150. The remaining 70 then exceed the 50-byte buffer and come straight from the file.
    if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
      auto from = static_cast<std::size_t>(position_ - bufferStart_);
      std::size_t n = std::min(want, bufferFill_ - from);
      std::memcpy(out + done, buffer_.data() + from, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    // An empty buffer has size 0, so unbuffered files take this branch on every read.
    if (want >= buffer_.size()) {
      // Unbuffered, or a read as large as the buffer: straight from the file.
      std::int64_t got = ReadAt(position_, out + done, want);
      if (got < 0) return -1;
      done += static_cast<std::size_t>(got);
      position_ += got;
      break;
    }
    std::int64_t got = ReadAt(position_, buffer_.data(), buffer_.size());
    if (got < 0) return -1;
    bufferStart_ = position_;
    bufferFill_ = static_cast<std::size_t>(got);
    // Nothing read means the end of the file. Otherwise the loop comes round again and copies from
    // the fresh buffer.
    if (got == 0) break;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace Orvane::System::Riff
