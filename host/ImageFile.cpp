#include "host/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/lifetime/Exceptions.h"

namespace Orvane::ImageFile {

namespace {

// Twice the largest picture a decoder accepts, so that an uncompressed file
// at the bound still fits, with room for its headers.
constexpr off_t kMaxFileBytes = off_t{512} << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

[[noreturn]] void RefuseNonFile(const std::string& path, mode_t mode) {
  throw ArgumentException(std::string("The path names ") + KindOf(mode) + ", not a picture: " + path, "filename");
}

}  // namespace

std::vector<std::uint8_t> Read(const std::string& path) {
  if (path.empty()) throw ArgumentException("The path is empty.", "filename");
  if (path.find('\0') != std::string::npos) throw ArgumentException("The path contains a null character.", "filename");

  // Non-blocking, so that opening a FIFO without a writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) throw FileNotFoundException(path);
    // A socket cannot be opened at all (ENXIO); say what it is.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) RefuseNonFile(path, info.st_mode);
    throw IOException("Cannot open " + path + ": " + std::strerror(error));
  }
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw IOException("Cannot examine " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) RefuseNonFile(path, info.st_mode);
  if (info.st_size > kMaxFileBytes)
    throw ArgumentException("The picture " + path + " is larger than " + std::to_string(kMaxFileBytes >> 20) +
                                " MiB.",
                            "filename");

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IOException("Cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace Orvane::ImageFile
