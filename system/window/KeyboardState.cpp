/*
 * Keeps two flags for each of the 256 virtual keys: whether it is down, and whether it has gone
 * down since it was last queried. Handle turns SDL events into flag changes through SetKey; Query
 * reads both flags and clears the second. One lock covers both arrays, so a query may come from
 * another thread than the event pump's.
 */
#include "system/window/KeyboardState.h"

#include <SDL_events.h>

#include <array>
#include <mutex>

#include "orvane/input/platform/WinUser.h"
#include "system/com/Hook.h"
#include "system/window/KeyboardMap.h"

namespace Orvane::System::Window {

namespace {

struct KeyTable {
  std::mutex mutex;
  std::array<bool, 256> down{};
  std::array<bool, 256> pressed{};

  // Called with the lock held.
  void Set(std::uint8_t vk, bool isDown) {
    // Auto-repeat sends more key-down events for a held key; testing for a change keeps them from
    // counting as new presses.
    if (isDown && !down[vk]) pressed[vk] = true;
    down[vk] = isDown;
  }
  void Clear() {
    down.fill(false);
    pressed.fill(false);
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

void SetKey(std::uint8_t vk, bool isDown) {
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.Set(vk, isDown);
  // VK_SHIFT, VK_CONTROL and VK_MENU are down while either side is.
  if (std::uint8_t neutral = KeyboardMap::SideNeutral(vk)) {
    std::uint8_t left = neutral == VK_SHIFT ? VK_LSHIFT : neutral == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    // Relies on each right-hand code following its left one, as VK_RSHIFT (0xA1) follows VK_LSHIFT
    // (0xA0). With both Shift keys held, letting go of one leaves VK_SHIFT down.
    t.Set(neutral, t.down[left] || t.down[left + 1]);
  }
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
      if (std::uint8_t vk = KeyboardMap::VirtualKey(event.key.keysym.scancode, event.key.keysym.sym))
        SetKey(vk, event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (std::uint8_t vk = MouseButtonKey(event.button.button)) SetKey(vk, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      // A key let go while another window has the focus sends no key-up here and would otherwise
      // stay down.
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
  // Down and newly pressed gives 0x8001, negative as an int16_t. A key tapped and released between
  // two queries gives 1 once, then 0.
  std::uint16_t state = (t.down[index] ? 0x8000u : 0u) | (t.pressed[index] ? 1u : 0u);
  t.pressed[index] = false;
  return static_cast<std::int16_t>(state);
}

void KeyboardState::ReleaseAll() noexcept {
  KeyTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.Clear();
}

}  // namespace Orvane::System::Window
