#pragma once
// The joysticks behind the multimedia joystick functions: joystick number n
// is SDL's joystick at device index n. Each call brings SDL's joystick list
// and state up to date first, so attached, detached and moved joysticks show
// at once.
#include <mutex>
#include <string_view>
#include <vector>

#include "orvane/input/platform/Joystick.h"

struct _SDL_Joystick;

namespace Orvane::System::Winmm {

class JoyDevices {
 public:
  // Joystick numbers served, present or not.
  static constexpr UINT Count = 16;
  // The polling period range a capture is clamped to, in milliseconds.
  static constexpr UINT PeriodMin = 10;
  static constexpr UINT PeriodMax = 1000;

  static JoyDevices& Instance();

  // JOYERR_UNPLUGGED when no joystick has that number (id < Count), or
  // MMSYSERR_NODRIVER when SDL's joystick subsystem cannot start.
  MMRESULT Caps(UINT id, JOYCAPSW& caps);
  // Fills the members dwFlags asks for.
  MMRESULT Position(UINT id, JOYINFOEX& info);
  MMRESULT Probe(UINT id);

  // Copies UTF-8 text into a zero-terminated UTF-16 field of `capacity`
  // units, cut at a whole character; malformed bytes become U+FFFD.
  static void CopyText(std::string_view utf8, WCHAR* field, std::size_t capacity) noexcept;

 private:
  JoyDevices() = default;
  // Opens the joystick with that number (kept open while it stays attached)
  // and forgets the ones detached since. Called with the lock held.
  _SDL_Joystick* Open(UINT id, MMRESULT& status);
  void CloseAll();

  std::mutex mutex_;
  // SDL instance ids of the joysticks we hold open; looked up again by id
  // at each use, so a restart of SDL never leaves us a stale pointer.
  std::vector<int> opened_;
};

}  // namespace Orvane::System::Winmm
