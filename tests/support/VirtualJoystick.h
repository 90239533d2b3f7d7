#pragma once
// A joystick made with SDL's virtual joysticks for the duration of a test:
// attached at construction, detached at destruction. Values set on it show
// after SDL's next joystick update (which every joystick function makes).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace Orvane::Testing {

struct VirtualJoystickDesc {
  std::string name = "Virtual Pad";
  int axes = 2;
  int buttons = 4;
  int hats = 0;
  Uint16 vendor = 0x1234;
  Uint16 product = 0x5678;
};

class VirtualJoystick {
 public:
  explicit VirtualJoystick(const VirtualJoystickDesc& d = {}) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) ADD_FAILURE() << SDL_GetError();
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(d.axes);
    desc.nbuttons = static_cast<Uint16>(d.buttons);
    desc.nhats = static_cast<Uint16>(d.hats);
    desc.vendor_id = d.vendor;
    desc.product_id = d.product;
    desc.name = d.name.c_str();
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
      ADD_FAILURE() << "attach: " << SDL_GetError();
      return;
    }
    joystick_ = SDL_JoystickOpen(index);
    if (!joystick_) ADD_FAILURE() << "open: " << SDL_GetError();
    instance_ = SDL_JoystickInstanceID(joystick_);
  }
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;
  ~VirtualJoystick() { Detach(); }

  void SetAxis(int axis, Sint16 value) { Expect(SDL_JoystickSetVirtualAxis(joystick_, axis, value)); }
  void SetButton(int button, bool down) {
    Expect(SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED));
  }
  void SetHat(int hat, Uint8 value) { Expect(SDL_JoystickSetVirtualHat(joystick_, hat, value)); }

  // Unplugs the joystick (SDL's list closes up behind it).
  void Detach() {
    if (!joystick_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
  }

 private:
  static void Expect(int status) {
    if (status != 0) ADD_FAILURE() << SDL_GetError();
  }
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID instance_ = -1;
};

// Joysticks of the machine itself; tests that count joysticks skip when
// there are any.
inline int PhysicalJoysticks() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  }
  SDL_JoystickUpdate();
  return SDL_NumJoysticks();
}

}  // namespace Orvane::Testing
