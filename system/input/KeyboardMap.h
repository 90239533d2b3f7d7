#pragma once
// Virtual-key codes of SDL's keys. Letters follow the layout (the key that
// types "a" is VK 'A'), falling back to the key's position on layouts
// without Latin letters; every other key is mapped by its position, the
// punctuation keys as on a US keyboard. The keypad's digit and decimal keys
// follow Num Lock as the desktop does: its digits and decimal point while
// Num Lock is on, the navigation keys printed on them while it is off.
#include <SDL_keyboard.h>

#include <cstdint>

namespace Orvane::System::Input {

class KeyboardMap {
 public:
  // The virtual-key code of a key, 0 for keys without one; `modifiers` is
  // SDL's modifier state at the key's event (KMOD_NUM is read).
  static std::uint8_t VirtualKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers) noexcept;
  // The code of the side-neutral key (VK_SHIFT for VK_LSHIFT and VK_RSHIFT,
  // likewise Control and Menu), 0 for other keys.
  static std::uint8_t SideNeutral(std::uint8_t vk) noexcept;
};

}  // namespace Orvane::System::Input
