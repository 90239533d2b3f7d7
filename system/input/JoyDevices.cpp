/*
 * Gives SDL's joysticks fixed numbers and reports them in winmm's terms. Probe, Caps and Position
 * each take the mutex and go through Open, which starts SDL if needed, refreshes its state,
 * renumbers the slots and opens the device on first use. A slot remembers SDL's instance id, not
 * its list index, so a joystick keeps its number while others come and go. No handle is kept
 * either: it is looked up from the instance id on every call.
 */
#include "system/input/JoyDevices.h"

#include <SDL.h>

#include <algorithm>
#include <bit>

#include "base/text/Transcode.h"
#include "system/com/Hook.h"

namespace Orvane::System::Input {

namespace {

constexpr int kMaxAxes = 6;
// Button states share one 32-bit DWORD, so a 33rd button would have no bit.
constexpr int kMaxButtons = 32;
constexpr UINT kAxisMax = 65535;

// SDL's signed axis range -32768..32767 onto winmm's 0..65535.
DWORD AxisPosition(SDL_Joystick* joystick, int axis) {
  // The sum is made in int before the cast: -32768 gives 0, the centre 0 gives 32768 and 32767
  // gives 65535.
  return static_cast<DWORD>(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

DWORD HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return JOY_POVFORWARD;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return JOY_POVRIGHT;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return JOY_POVBACKWARD;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return JOY_POVLEFT;
    case SDL_HAT_LEFTUP: return 31500;
    // The centred hat, and any combination that is not one of the eight directions.
    default: return JOY_POVCENTERED;
  }
}

// Where SDL's joystick list holds that joystick, -1 when it is detached.
int DeviceIndex(SDL_JoystickID instance) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index)
    if (SDL_JoystickGetDeviceInstanceID(index) == instance) return index;
  return -1;
}

// Starts SDL's joystick subsystem, also again after the program shut SDL
// down. Joysticks are read whichever window has the focus, as winmm does.
bool EnsureSubsystem() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) return true;
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

}  // namespace

JoyDevices& JoyDevices::Instance() {
  // Never destroyed: joysticks may be polled from static destructors.
  static JoyDevices* devices = [] {
    auto* d = new JoyDevices;
    Com::Hook::OnReset([d] {
      std::lock_guard lock(d->mutex_);
      d->CloseAll();
    });
    return d;
  }();
  return *devices;
}

void JoyDevices::CopyText(std::string_view utf8, WCHAR* field, std::size_t capacity) noexcept {
  Text::CopyToField(utf8, field, capacity);
}

void JoyDevices::Renumber() {
  // Detached joysticks give up their numbers first, so that one plugged in since the last call can
  // take a freed number in the same pass.
  for (Slot& slot : slots_)
    if (slot.instance >= 0 && DeviceIndex(slot.instance) < 0) Free(slot);
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    // A negative id is SDL's failure answer and also what marks a free slot, so it must not be
    // stored.
    if (instance < 0) continue;
    auto numbered = [&](const Slot& slot) { return slot.instance == instance; };
    if (std::any_of(slots_.begin(), slots_.end(), numbered)) continue;
    // The lowest free number is taken.
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.instance < 0; });
    // More joysticks than numbers: the rest wait for a number to come free.
    if (free == slots_.end()) break;
    free->instance = instance;
  }
}

SDL_Joystick* JoyDevices::Open(UINT id, MMRESULT& status) {
  if (!EnsureSubsystem()) {
    status = MMSYSERR_NODRIVER;
    return nullptr;
  }
  // Refreshes SDL's device list and readings even when the program is not pumping events; Renumber
  // depends on that list being current.
  SDL_JoystickUpdate();
  Renumber();
  Slot& slot = slots_[id];
  // From here each null return means unplugged: the slot is empty or SDL could not open the
  // device.
  status = JOYERR_UNPLUGGED;
  if (slot.instance < 0) return nullptr;
  if (slot.opened) {
    // The opened flag can outlive the handle, because shutting SDL down closes its joysticks. The
    // lookup then finds nothing and the joystick is opened again below.
    if (SDL_Joystick* joystick = SDL_JoystickFromInstanceID(slot.instance)) {
      status = JOYERR_NOERROR;
      return joystick;
    }
    slot.opened = false;
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(DeviceIndex(slot.instance));
  if (!joystick) return nullptr;
  slot.opened = true;
  status = JOYERR_NOERROR;
  return joystick;
}

void JoyDevices::Free(Slot& slot) {
  // Once the subsystem is down there is no handle left to close, and only the slot is cleared.
  if (slot.opened && SDL_WasInit(SDL_INIT_JOYSTICK))
    if (SDL_Joystick* j = SDL_JoystickFromInstanceID(slot.instance)) SDL_JoystickClose(j);
  slot = {};
}

void JoyDevices::CloseAll() {
  for (Slot& slot : slots_) Free(slot);
}

MMRESULT JoyDevices::Probe(UINT id) {
  std::lock_guard lock(mutex_);
  MMRESULT status;
  Open(id, status);
  return status;
}

MMRESULT JoyDevices::Caps(UINT id, JOYCAPSW& caps) {
  std::lock_guard lock(mutex_);
  MMRESULT status;
  SDL_Joystick* joystick = Open(id, status);
  if (!joystick) return status;

  // SDL answers a failed count with a negative number, which the lower bound turns into 0.
  int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kMaxAxes);
  int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kMaxButtons);
  int hats = std::max(SDL_JoystickNumHats(joystick), 0);

  caps = JOYCAPSW{};
  caps.wMid = SDL_JoystickGetVendor(joystick);
  caps.wPid = SDL_JoystickGetProduct(joystick);
  const char* name = SDL_JoystickName(joystick);
  CopyText(name ? name : "", caps.szPname, MAXPNAMELEN);
  // X and Y are always reported; the others as far as the device has them.
  UINT* ranges[kMaxAxes][2] = {{&caps.wXmin, &caps.wXmax}, {&caps.wYmin, &caps.wYmax},
                               {&caps.wZmin, &caps.wZmax}, {&caps.wRmin, &caps.wRmax},
                               {&caps.wUmin, &caps.wUmax}, {&caps.wVmin, &caps.wVmax}};
  // The structure was cleared above, so axes beyond this loop keep the range 0 to 0. A device with
  // one axis still gets a range for Y, while wNumAxes says 1.
  for (int a = 0; a < std::max(axes, 2); ++a) {
    *ranges[a][0] = 0;
    *ranges[a][1] = kAxisMax;
  }
  caps.wNumButtons = static_cast<UINT>(buttons);
  caps.wPeriodMin = kPeriodMin;
  caps.wPeriodMax = kPeriodMax;
  // X and Y have no capability bit in winmm, hence the two zeros.
  const UINT axisFlags[kMaxAxes] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
  for (int a = 0; a < axes; ++a) caps.wCaps |= axisFlags[a];
  // The first hat is the point-of-view control; its eight positions come
  // as angles in hundredths of a degree.
  if (hats > 0) caps.wCaps |= JOYCAPS_HASPOV | JOYCAPS_POVCTS;
  caps.wMaxAxes = kMaxAxes;
  caps.wNumAxes = static_cast<UINT>(axes);
  caps.wMaxButtons = kMaxButtons;
  CopyText("SDL", caps.szRegKey, MAXPNAMELEN);
  const char* path = SDL_JoystickPath(joystick);
  CopyText(path ? path : "", caps.szOEMVxD, MAX_JOYSTICKOEMVXDNAME);
  return JOYERR_NOERROR;
}

MMRESULT JoyDevices::Position(UINT id, JOYINFOEX& info) {
  std::lock_guard lock(mutex_);
  MMRESULT status;
  SDL_Joystick* joystick = Open(id, status);
  if (!joystick) return status;

  int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kMaxAxes);
  const DWORD axisFlags[kMaxAxes] = {JOY_RETURNX, JOY_RETURNY, JOY_RETURNZ,
                                     JOY_RETURNR, JOY_RETURNU, JOY_RETURNV};
  DWORD* fields[kMaxAxes] = {&info.dwXpos, &info.dwYpos, &info.dwZpos,
                             &info.dwRpos, &info.dwUpos, &info.dwVpos};
  // An axis that was not requested, or that the device lacks, leaves its field as the caller
  // passed it.
  for (int a = 0; a < axes; ++a)
    if (info.dwFlags & axisFlags[a]) *fields[a] = AxisPosition(joystick, a);

  if (info.dwFlags & JOY_RETURNBUTTONS) {
    int buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, kMaxButtons);
    DWORD bits = 0;
    for (int b = 0; b < buttons; ++b)
      if (SDL_JoystickGetButton(joystick, b)) bits |= DWORD{1} << b;
    info.dwButtons = bits;
    // The number of buttons held, not the index of one: with buttons 0 and 3 down, bits is 9 and
    // this is 2.
    info.dwButtonNumber = static_cast<DWORD>(std::popcount(bits));
  }
  // Either flag gets the same value in hundredths of a degree.
  if (info.dwFlags & (JOY_RETURNPOV | JOY_RETURNPOVCTS)) {
    info.dwPOV = SDL_JoystickNumHats(joystick) > 0 ? HatAngle(SDL_JoystickGetHat(joystick, 0))
                                                   : JOY_POVCENTERED;
  }
  return JOYERR_NOERROR;
}

}  // namespace Orvane::System::Input
