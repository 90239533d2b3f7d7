#include "system/input/KeyboardState.h"

#include <SDL_events.h>

#include <array>
#include <mutex>

#include "orvane/input/platform/WinUser.h"
#include "system/com/Hook.h"
#include "system/input/KeyboardMap.h"

namespace Orvane::System::Input {

namespace {

struct KeyTable {
  std::mutex mutex;
  std::array<bool, 256> down{};
  std::array<bool, 256> pressed{};
  // The virtual key each held key went down as, 0 for keys that are up: a
  // keypad key goes up as the key it went down as, even when Num Lock
  // changed while it was held.
  std::array<std::uint8_t, SDL_NUM_SCANCODES> heldAs{};

  // Called with the lock held.
  void Set(std::uint8_t vk, bool isDown) {
    if (isDown && !down[vk]) pressed[vk] = true;
    down[vk] = isDown;
  }
  // VK_SHIFT, VK_CONTROL and VK_MENU are down while either side is.
  void SetWithSideNeutral(std::uint8_t vk, bool isDown) {
    Set(vk, isDown);
    if (std::uint8_t neutral = KeyboardMap::SideNeutral(vk)) {
      std::uint8_t left = neutral == VK_SHIFT ? VK_LSHIFT : neutral == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
      Set(neutral, down[left] || down[left + 1]);
    }
  }
  void Clear() {
    down.fill(false);
    pressed.fill(false);
    heldAs.fill(0);
  }
};

KeyTable& Table() {
  // Never destroyed: the event pump may run during static destruction.
  static KeyTable* table = [] {
    auto* t = new KeyTable;
    Com::Hook::OnReset([] { KeyboardState::ReleaseAll(); });
    return t;
  }();
  return *table;
}

void SetButton(std::uint8_t vk, bool isDown) {
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.SetWithSideNeutral(vk, isDown);
}

void SetKey(const SDL_Keysym& key, bool isDown) {
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  std::uint8_t vk = KeyboardMap::VirtualKey(key.scancode, key.sym, key.mod);
  if (key.scancode >= 0 && key.scancode < SDL_NUM_SCANCODES) {
    std::uint8_t& held = t.heldAs[key.scancode];
    // A repeat or the release of a held key: the key it went down as.
    if (held) vk = held;
    held = isDown ? vk : 0;
  }
  if (vk) t.SetWithSideNeutral(vk, isDown);
}

std::uint8_t MouseButtonKey(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    case SDL_BUTTON_X1: return VK_XBUTTON1;
    case SDL_BUTTON_X2: return VK_XBUTTON2;
    default: return 0;
  }
}

}  // namespace

void KeyboardState::Handle(const SDL_Event& event) noexcept {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      SetKey(event.key.keysym, event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (std::uint8_t vk = MouseButtonKey(event.button.button)) SetButton(vk, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
      break;
    default:
      break;
  }
}

std::int16_t KeyboardState::Query(int vk) noexcept {
  if (vk < 0 || vk > 255) return 0;
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto index = static_cast<std::size_t>(vk);
  std::uint16_t state = (t.down[index] ? 0x8000u : 0u) | (t.pressed[index] ? 1u : 0u);
  t.pressed[index] = false;
  return static_cast<std::int16_t>(state);
}

void KeyboardState::ReleaseAll() noexcept {
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.Clear();
}

}  // namespace Orvane::System::Input
