#pragma once
// The joysticks behind the multimedia joystick functions. A joystick keeps
// its number for as long as it stays attached: unplugging one leaves the
// others where they are and its number reads as unplugged, and a joystick
// plugged in takes the lowest free number (those attached when the numbers
// are first handed out take them in SDL's order). Each call brings SDL's
// joystick list and state up to date first, so attached, detached and moved
// joysticks show at once.
#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "orvane/input/platform/Joystick.h"

struct _SDL_Joystick;

namespace Orvane::System::Input {

class JoyDevices {
 public:
  // Joystick numbers served, present or not.
  static constexpr UINT kCount = 16;
  // The polling period range a capture is clamped to, in milliseconds.
  static constexpr UINT kPeriodMin = 10;
  static constexpr UINT kPeriodMax = 1000;

  static JoyDevices& Instance();

  // JOYERR_UNPLUGGED when no joystick has that number (id < kCount), or
  // MMSYSERR_NODRIVER when SDL's joystick subsystem cannot start.
  MMRESULT Caps(UINT id, JOYCAPSW& caps);
  // Fills the members dwFlags asks for.
  MMRESULT Position(UINT id, JOYINFOEX& info);
  MMRESULT Probe(UINT id);

  // Copies UTF-8 text into a zero-terminated UTF-16 field of `capacity`
  // units, cut at a whole character; malformed bytes become U+FFFD.
  static void CopyText(std::string_view utf8, WCHAR* field, std::size_t capacity) noexcept;

 private:
  // The joystick behind one number: its SDL instance id (-1 for a free
  // number), and whether we hold it open.
  struct Slot {
    std::int32_t instance = -1;
    bool opened = false;
  };

  JoyDevices() = default;
  // Frees the numbers of joysticks detached since the last call and gives
  // the newly attached ones the lowest free numbers. Called with the lock
  // held, SDL's joystick list up to date.
  void Renumber();
  // Opens the joystick with that number (kept open while it stays attached)
  // after renumbering. Called with the lock held.
  _SDL_Joystick* Open(UINT id, MMRESULT& status);
  void Free(Slot& slot);
  void CloseAll();

  std::mutex mutex_;
  // Joysticks are looked up again by instance id at each use, so a restart
  // of SDL never leaves us a stale pointer.
  std::array<Slot, kCount> slots_{};
};

}  // namespace Orvane::System::Input
