/*
 * Runs an Xvfb child process for as long as the object lives and reads its screen back through
 * xwd. The constructor passes the server one end of a pipe, waits for the display number on the
 * other, and only then saves and replaces DISPLAY; the destructor undoes this in reverse.
 * ReadScreen names the display explicitly, collects the whole dump in memory, checks its header,
 * and converts each pixel to 0x00RRGGBB.
 */
#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

extern char** environ;

namespace Orvane::Testing {

namespace {

// Reads what the server writes on -displayfd: its display number and a
// newline. Gives up after `timeoutMs`.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  // A read may bring only part of the line, so bytes gather until the newline. The timeout covers
  // each wait separately; on a timeout, end of file or error the caller gets what has come so far,
  // perhaps nothing.
  while (line.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line;
}

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("xwd: short header");
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// Counts the zero bits below the mask's lowest set bit: 0x00FF00 gives 8. An empty mask gives 0
// instead of looping forever.
int ShiftOf(std::uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("Xvfb: pipe");
  // Only the read end is closed in the child; the write end must stay inheritable, since the
  // server gets it by number.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);

  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that dies early ends the read at once instead of using
  // up the timeout.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    throw std::runtime_error("Xvfb: cannot start the server");
  }
  const std::string line = ReadLine(fds[0], 10000);
  close(fds[0]);
  // Index of the first character that is no digit: "99\n" gives 2, and so display ":99".
  const std::size_t digits = line.find_first_not_of("0123456789");
  if (line.empty() || digits == 0) {
    // The destructor does not run for a constructor that throws, so the child is ended and reaped
    // here.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb: no display number reported");
  }
  display_ = ":" + line.substr(0, digits);

  // Copied before setenv, which may invalidate the pointer from getenv. The flag tells an unset
  // DISPLAY from an empty one.
  if (const char* previous = std::getenv("DISPLAY")) {
    hadDisplay_ = true;
    previousDisplay_ = previous;
  }
  setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
  if (hadDisplay_)
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

Xvfb& Xvfb::ForProcess() {
  static Xvfb server;
  return server;
}

XScreenImage Xvfb::ReadScreen() const {
  const std::string command = "xwd -root -silent -display " + display_;
  // pclose as the deleter also reaps xwd when a check below throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("xwd: cannot run");
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);

  // The XWD header: 25 big-endian 32-bit fields, then the window name.
  const std::uint32_t headerSize = BigEndian32(bytes, 0);
  const std::uint32_t format = BigEndian32(bytes, 8);
  const std::uint32_t width = BigEndian32(bytes, 16);
  const std::uint32_t height = BigEndian32(bytes, 20);
  const std::uint32_t byteOrder = BigEndian32(bytes, 28);
  const std::uint32_t bitsPerPixel = BigEndian32(bytes, 44);
  const std::uint32_t bytesPerLine = BigEndian32(bytes, 48);
  const std::uint32_t redMask = BigEndian32(bytes, 56);
  const std::uint32_t greenMask = BigEndian32(bytes, 60);
  const std::uint32_t blueMask = BigEndian32(bytes, 64);
  const std::uint32_t colours = BigEndian32(bytes, 76);
  // A screen holding windows of several visuals comes as packed 24-bit
  // pixels (in lines as long as 32-bit ones), a plain one as 32-bit pixels.
  const std::uint32_t pixelBytes = bitsPerPixel / 8;
  if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || std::uint64_t{pixelBytes} * width > bytesPerLine)
    throw std::runtime_error("xwd: expected a 24- or 32-bit ZPixmap");
  // The pixels follow the header and a colour map of 12 bytes an entry.
  const std::size_t data = std::size_t{headerSize} + std::size_t{colours} * 12;
  if (data + std::size_t{bytesPerLine} * height > bytes.size()) throw std::runtime_error("xwd: short image");

  XScreenImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &bytes[data + std::size_t{y} * bytesPerLine + std::size_t{x} * pixelBytes];
      std::uint32_t v = 0;
      for (std::uint32_t i = 0; i < pixelBytes; ++i) {
        // Byte order 0 puts the least significant byte first; otherwise the bytes are taken from
        // the end, so for 3-byte pixels i = 0 reads p[2].
        const std::uint32_t at = byteOrder == 0 ? i : pixelBytes - 1 - i;
        v |= std::uint32_t{p[at]} << (8 * i);
      }
      // With a red mask of 0xFF0000, the pixel 0x112233 is shifted by 16 and gives 0x11.
      const std::uint32_t r = (v & redMask) >> ShiftOf(redMask);
      const std::uint32_t g = (v & greenMask) >> ShiftOf(greenMask);
      const std::uint32_t b = (v & blueMask) >> ShiftOf(blueMask);
      image.rgb[std::size_t{y} * width + x] = r << 16 | g << 8 | b;
    }
  }
  return image;
}

}  // namespace Orvane::Testing
