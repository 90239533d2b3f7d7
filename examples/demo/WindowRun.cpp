#include "WindowRun.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "InputReader.h"
#include "Session.h"
#include "host/Application.h"

namespace Demo {

using namespace Orvane;

namespace {

using Clock = std::chrono::steady_clock;

// The mean time between frames, shown twice a second so it can be read.
class FrameTimer {
 public:
  void Tick(Clock::time_point now) {
    if (frames_++ == 0) {
      since_ = now;
      return;
    }
    const auto elapsed = std::chrono::duration<double, std::milli>(now - since_).count();
    if (elapsed < 500) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", elapsed / (frames_ - 1));
    shown_ = text;
    frames_ = 1;
    since_ = now;
  }
  const std::string& Text() const noexcept { return shown_; }

 private:
  int frames_ = 0;
  Clock::time_point since_;
  std::string shown_ = "-- ms";
};

}  // namespace

int WindowRun::Run() {
  Session session("Orvane demo: arrows/WASD move, Space fires, P pauses, Esc quits");
  InputReader input(session.Window());
  if (!input.JoystickName().empty()) std::printf("joystick: %s\n", input.JoystickName().c_str());

  const auto period = std::chrono::microseconds(16667);
  FrameTimer timer;
  auto next = Clock::now();
  while (true) {
    Application::DoEvents();
    if (session.Window().IsClosed()) break;
    const Controls controls = input.Read();
    if (controls.quit) break;
    timer.Tick(Clock::now());
    session.RunFrame(controls, timer.Text());

    next += period;
    const auto now = Clock::now();
    // Behind by more than a frame: start the schedule again rather than
    // rushing frames out to catch up.
    if (next < now - period) next = now;
    std::this_thread::sleep_until(next);
  }
  std::printf("final score %d\n", session.State().Score());
  return 0;
}

}  // namespace Demo
