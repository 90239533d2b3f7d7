#pragma once
// Paths that name something other than a regular file, for the openers
// that must refuse them without blocking: a directory, a FIFO and a unix
// socket in a scratch directory, and a device node. ReturnsInTime runs an
// open on a thread of its own, so that one that blocks fails the test
// instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace Orvane::Testing {

struct NonRegularFile {
  const char* kind;
  std::filesystem::path path;

  std::string Utf8() const {
    std::u8string u = path.u8string();
    return {u.begin(), u.end()};
  }
};

class NonRegularFiles {
 public:
  NonRegularFiles() {
    std::filesystem::create_directory(directory_ / "folder.wav");
    if (::mkfifo((directory_ / "fifo.wav").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (directory_ / "socket.wav").string();
    if (socket_ < 0 || socketPath.size() >= sizeof address.sun_path) {
      ADD_FAILURE() << "no unix socket at " << socketPath;
    } else {
      std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
      if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "bind: " << std::strerror(errno);
    }
  }
  NonRegularFiles(const NonRegularFiles&) = delete;
  NonRegularFiles& operator=(const NonRegularFiles&) = delete;
  ~NonRegularFiles() {
    if (socket_ >= 0) ::close(socket_);
  }

  std::vector<NonRegularFile> All() const {
    return {{"directory", directory_ / "folder.wav"},
            {"FIFO", directory_ / "fifo.wav"},
            {"socket", directory_ / "socket.wav"},
            {"device node", "/dev/null"}};
  }

  // Runs `open`; false if it has not returned within `limit`. A call
  // blocked in opening the FIFO is then given a writer, so that it returns
  // and the thread can be joined.
  bool ReturnsInTime(const std::function<void()>& open,
                     std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::packaged_task<void()> task(open);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool returned = done.wait_for(limit) == std::future_status::ready;
    if (!returned) {
      int writer = ::open((directory_ / "fifo.wav").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
    thread.join();
    return returned;
  }

 private:
  ScratchDirectory directory_;
  int socket_ = -1;
};

}  // namespace Orvane::Testing
