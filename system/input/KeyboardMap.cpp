/*
 * Turns SDL keys into one-byte virtual-key codes through two constant tables indexed by scancode,
 * in which 0 means no entry. A lookup tries the keycode first for Latin letters, then the keypad
 * navigation table when Num Lock is off, then the main table. A separate step reduces left and
 * right modifier codes to their common one. Nothing here changes at run time, so calls need no
 * lock and no order.
 */
#include "system/input/KeyboardMap.h"

#include <array>

#include "orvane/input/platform/WinUser.h"

namespace Orvane::System::Input {

namespace {

using Table = std::array<std::uint8_t, SDL_NUM_SCANCODES>;

// Starts from all zeros, so a scancode not set below has no code. Two scancodes may share a code
// (both Enter keys give VK_RETURN), so the table cannot be inverted.
constexpr Table BuildTable() {
  Table t{};
  auto set = [&](SDL_Scancode s, int vk) { t[s] = static_cast<std::uint8_t>(vk); };
  // Letters by US position, reached only when the keycode is not a Latin letter. Both runs are
  // contiguous: i = 2 maps SDL_SCANCODE_C to 'C'.
  for (int i = 0; i < 26; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
  // SDL numbers the digit row 1..9, 0.
  for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
  set(SDL_SCANCODE_0, '0');
  for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), VK_F1 + i);
  // SDL's F13 does not follow its F12, hence a second loop, while the virtual keys run on: i = 0
  // gives VK_F1 + 12, which is VK_F13.
  for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), VK_F1 + 12 + i);

  set(SDL_SCANCODE_RETURN, VK_RETURN);
  set(SDL_SCANCODE_ESCAPE, VK_ESCAPE);
  set(SDL_SCANCODE_BACKSPACE, VK_BACK);
  set(SDL_SCANCODE_TAB, VK_TAB);
  set(SDL_SCANCODE_SPACE, VK_SPACE);
  set(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL);
  set(SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT);
  set(SDL_SCANCODE_SCROLLLOCK, VK_SCROLL);
  set(SDL_SCANCODE_PAUSE, VK_PAUSE);
  set(SDL_SCANCODE_INSERT, VK_INSERT);
  set(SDL_SCANCODE_DELETE, VK_DELETE);
  set(SDL_SCANCODE_HOME, VK_HOME);
  set(SDL_SCANCODE_END, VK_END);
  set(SDL_SCANCODE_PAGEUP, VK_PRIOR);
  set(SDL_SCANCODE_PAGEDOWN, VK_NEXT);
  set(SDL_SCANCODE_LEFT, VK_LEFT);
  set(SDL_SCANCODE_RIGHT, VK_RIGHT);
  set(SDL_SCANCODE_UP, VK_UP);
  set(SDL_SCANCODE_DOWN, VK_DOWN);
  set(SDL_SCANCODE_APPLICATION, VK_APPS);
  set(SDL_SCANCODE_HELP, VK_HELP);
  set(SDL_SCANCODE_SELECT, VK_SELECT);
  set(SDL_SCANCODE_EXECUTE, VK_EXECUTE);
  set(SDL_SCANCODE_SLEEP, VK_SLEEP);
  set(SDL_SCANCODE_CLEAR, VK_CLEAR);
  set(SDL_SCANCODE_CANCEL, VK_CANCEL);

  set(SDL_SCANCODE_LSHIFT, VK_LSHIFT);
  set(SDL_SCANCODE_RSHIFT, VK_RSHIFT);
  set(SDL_SCANCODE_LCTRL, VK_LCONTROL);
  set(SDL_SCANCODE_RCTRL, VK_RCONTROL);
  set(SDL_SCANCODE_LALT, VK_LMENU);
  set(SDL_SCANCODE_RALT, VK_RMENU);
  set(SDL_SCANCODE_LGUI, VK_LWIN);
  set(SDL_SCANCODE_RGUI, VK_RWIN);

  set(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK);
  set(SDL_SCANCODE_KP_0, VK_NUMPAD0);
  // SDL places keypad 0 after 9, so it is set apart from this run.
  for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), VK_NUMPAD1 + i);
  set(SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY);
  set(SDL_SCANCODE_KP_PLUS, VK_ADD);
  set(SDL_SCANCODE_KP_MINUS, VK_SUBTRACT);
  set(SDL_SCANCODE_KP_PERIOD, VK_DECIMAL);
  set(SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE);
  set(SDL_SCANCODE_KP_ENTER, VK_RETURN);
  set(SDL_SCANCODE_KP_COMMA, VK_SEPARATOR);

  set(SDL_SCANCODE_SEMICOLON, VK_OEM_1);
  set(SDL_SCANCODE_EQUALS, VK_OEM_PLUS);
  set(SDL_SCANCODE_COMMA, VK_OEM_COMMA);
  set(SDL_SCANCODE_MINUS, VK_OEM_MINUS);
  set(SDL_SCANCODE_PERIOD, VK_OEM_PERIOD);
  set(SDL_SCANCODE_SLASH, VK_OEM_2);
  set(SDL_SCANCODE_GRAVE, VK_OEM_3);
  set(SDL_SCANCODE_LEFTBRACKET, VK_OEM_4);
  set(SDL_SCANCODE_BACKSLASH, VK_OEM_5);
  set(SDL_SCANCODE_NONUSHASH, VK_OEM_5);
  set(SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6);
  set(SDL_SCANCODE_APOSTROPHE, VK_OEM_7);
  set(SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102);

  set(SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE);
  set(SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN);
  set(SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP);
  set(SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK);
  set(SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK);
  set(SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP);
  set(SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE);
  return t;
}

// Evaluated at compile time, so the table is ready before any static initializer runs.
constexpr Table kByScancode = BuildTable();

// The keypad's keys with Num Lock off.
constexpr Table BuildNavigationTable() {
  // Entries left at 0 mean no override: keypad Enter, for one, keeps its main-table code with Num
  // Lock off.
  Table t{};
  auto set = [&](SDL_Scancode s, int vk) { t[s] = static_cast<std::uint8_t>(vk); };
  set(SDL_SCANCODE_KP_0, VK_INSERT);
  set(SDL_SCANCODE_KP_1, VK_END);
  set(SDL_SCANCODE_KP_2, VK_DOWN);
  set(SDL_SCANCODE_KP_3, VK_NEXT);
  set(SDL_SCANCODE_KP_4, VK_LEFT);
  set(SDL_SCANCODE_KP_5, VK_CLEAR);
  set(SDL_SCANCODE_KP_6, VK_RIGHT);
  set(SDL_SCANCODE_KP_7, VK_HOME);
  set(SDL_SCANCODE_KP_8, VK_UP);
  set(SDL_SCANCODE_KP_9, VK_PRIOR);
  set(SDL_SCANCODE_KP_PERIOD, VK_DELETE);
  return t;
}

constexpr Table kKeypadNavigation = BuildNavigationTable();

}  // namespace

std::uint8_t KeyboardMap::VirtualKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers) noexcept {
  // On a French layout the key in the US Q position types "a": its keycode gives 'A' + 0, where
  // its scancode would give 'Q'. This comes before the range check, so a letter needs no valid
  // scancode.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<std::uint8_t>('A' + (keycode - SDLK_a));
  // Guards both table reads below.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  // Keypad 7 gives VK_HOME here with Num Lock off; with it on, the main table gives VK_NUMPAD7.
  if (!(modifiers & KMOD_NUM) && kKeypadNavigation[scancode]) return kKeypadNavigation[scancode];
  return kByScancode[scancode];
}

// A code that is already neutral, such as VK_SHIFT, also gives 0, so a caller can take nonzero to
// mean there is a second key to update.
std::uint8_t KeyboardMap::SideNeutral(std::uint8_t vk) noexcept {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

}  // namespace Orvane::System::Input
