// Runs the window example on a private X server and reads its window back
// through the server: the moving pattern shows, and the program ends when
// asked to.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/Xvfb.h"

extern char** environ;

namespace {

using Orvane::Testing::XScreenImage;
using Orvane::Testing::Xvfb;

// Each row of the pattern: red counts up by one per pixel (mod 256), green
// is the row number, blue 0x80.
bool ShowsPattern(const XScreenImage& screen, int left, int top) {
  for (int y = 0; y < 240; y += 5) {
    const std::uint32_t first = screen.At(left, top + y);
    for (int x = 0; x < 320; ++x) {
      const std::uint32_t expected =
          ((((first >> 16) + static_cast<std::uint32_t>(x)) & 0xFF) << 16) | static_cast<std::uint32_t>(y) << 8 | 0x80;
      if (screen.At(left + x, top + y) != expected) return false;
    }
  }
  return true;
}

// A sanitizer build of the example reports the buffer D-Bus (which SDL's
// X11 driver starts) keeps until exit, as the test programs' main does.
void SuppressSystemLeaksInChildren() {
  // One file per test process, so that runs at the same time don't truncate
  // each other's.
  const auto path =
      std::filesystem::temp_directory_path() / ("orvane-window-example-" + std::to_string(getpid()) + ".lsan");
  std::ofstream(path) << "leak:libdbus-1.so\n";
  setenv("LSAN_OPTIONS", ("suppressions=" + path.string()).c_str(), 1);
}

TEST(WindowExample, ShowsItsPatternInAWindowOnTheXServer) {
  SuppressSystemLeaksInChildren();
  Xvfb server;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {ORVANE_EXAMPLE_WINDOW, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, ORVANE_EXAMPLE_WINDOW, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  // The example says where its client area is.
  FILE* output = fdopen(out[0], "r");
  ASSERT_NE(output, nullptr);
  int left = -1, top = -1;
  ASSERT_EQ(std::fscanf(output, "window at %d,%d", &left, &top), 2);

  bool shown = false;
  XScreenImage screen;
  for (int attempt = 0; attempt < 100 && !shown; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    screen = server.ReadScreen();
    shown = ShowsPattern(screen, left, top);
  }
  EXPECT_TRUE(shown) << "at " << left << "," << top << " the screen has " << std::hex << screen.At(left, top);
  // The pattern moves from frame to frame.
  bool moved = false;
  for (int attempt = 0; attempt < 100 && shown && !moved; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const XScreenImage later = server.ReadScreen();
    moved = ShowsPattern(later, left, top) && later.At(left, top) != screen.At(left, top);
  }
  EXPECT_TRUE(moved);

  // SIGTERM is a request to end the session: the window closes and the
  // program finishes normally.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fclose(output);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WindowExample, RunsAFixedNumberOfFramesWithoutADisplay) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '") +
                              ORVANE_EXAMPLE_WINDOW + "' --frames 5";
  FILE* output = popen(command.c_str(), "r");
  ASSERT_NE(output, nullptr);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
  EXPECT_EQ(pclose(output), 0);
  EXPECT_NE(text.find("frames shown: 5"), std::string::npos) << text;
}

}  // namespace
