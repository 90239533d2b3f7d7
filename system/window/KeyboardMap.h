#pragma once
// Virtual-key codes of SDL's keys. Letters follow the layout (the key that
// types "a" is VK 'A'), falling back to the key's position on layouts
// without Latin letters; every other key is mapped by its position, the
// punctuation keys as on a US keyboard.
#include <SDL_keyboard.h>

#include <cstdint>

namespace Orvane::System::Window {

class KeyboardMap {
 public:
  // The virtual-key code of a key, 0 for keys without one.
  static std::uint8_t VirtualKey(SDL_Scancode scancode, SDL_Keycode keycode) noexcept;
  // The code of the side-neutral key (VK_SHIFT for VK_LSHIFT and VK_RSHIFT,
  // likewise Control and Menu), 0 for other keys.
  static std::uint8_t SideNeutral(std::uint8_t vk) noexcept;
};

}  // namespace Orvane::System::Window
