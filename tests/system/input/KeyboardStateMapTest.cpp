// The virtual-key codes of SDL's keys, and the key state built from the
// window system's events (given here as SDL events; KeyboardStateXTest sends
// real ones through an X server).
#include <gtest/gtest.h>

#include <SDL.h>

#include "orvane/input/platform/WinUser.h"
#include "testing/Instrumentation.h"
#include "system/input/KeyboardMap.h"
#include "system/input/KeyboardState.h"

using namespace Orvane;
namespace {

using Orvane::System::Input::KeyboardMap;
using Orvane::System::Input::KeyboardState;

// Checks key translation and key state in two layers. The map tests call KeyboardMap::VirtualKey
// directly with a scancode, keycode and modifiers, and the event tests feed hand-built SDL events
// to KeyboardState::Handle and read the outcome through GetAsyncKeyState. That state is static and
// outlives a test, so tests release what they press, and each query also uses up the remembered
// press, which makes the order and number of queries part of what is tested.
struct MapCase {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  int vk;
};

// Each row gives both scancode and keycode because either can decide: a Latin letter follows what
// the key types, while digit keys and non-Latin letter keys follow their position.
TEST(KeyboardStateMap, KeysGameUseHaveTheirVirtualKeyCodes) {
  std::vector<MapCase> cases = {
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 0x20},     {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0x09},         {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0x08},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, 0x2D},   {SDL_SCANCODE_DELETE, SDLK_DELETE, 0x2E},
      {SDL_SCANCODE_HOME, SDLK_HOME, 0x24},       {SDL_SCANCODE_END, SDLK_END, 0x23},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0x21},   {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0x22},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},       {SDL_SCANCODE_UP, SDLK_UP, 0x26},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0x27},     {SDL_SCANCODE_DOWN, SDLK_DOWN, 0x28},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0xA0},   {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0xA1},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0xA2},     {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0xA3},
      {SDL_SCANCODE_LALT, SDLK_LALT, 0xA4},       {SDL_SCANCODE_RALT, SDLK_RALT, 0xA5},
      {SDL_SCANCODE_LGUI, SDLK_LGUI, 0x5B},       {SDL_SCANCODE_RGUI, SDLK_RGUI, 0x5C},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0x14}, {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0x13},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0x6B},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0x6D},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0x90},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0xBB},
      {SDL_SCANCODE_COMMA, SDLK_COMMA, 0xBC},     {SDL_SCANCODE_MINUS, SDLK_MINUS, 0xBD},
      {SDL_SCANCODE_PERIOD, SDLK_PERIOD, 0xBE},   {SDL_SCANCODE_SLASH, SDLK_SLASH, 0xBF},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0xC0}, {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0xDB},
      {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0xDD},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0xDE},
      // A layout moves letters: the key typing "a" is VK 'A' wherever it
      // sits; a non-Latin layout's letter keys keep their position's letter.
      {SDL_SCANCODE_Q, SDLK_a, 'A'},              {SDL_SCANCODE_Q, 0x444, 'Q'},
      // AZERTY's digit row types punctuation; its digits stay '0'..'9'.
      {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
      {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},    {SDL_SCANCODE_KP_MEMSTORE, SDLK_KP_MEMSTORE, 0},
  };
  // SDL's letter scancodes and keycodes both run in alphabetical order, and the virtual keys are
  // the upper-case ASCII codes. For i = 2 the row is SDL_SCANCODE_C, 'c', 'C'.
  for (int i = 0; i < 26; ++i)
    cases.push_back({SDL_Scancode(SDL_SCANCODE_A + i), SDL_Keycode(SDLK_a + i), 'A' + i});
  // Listed by hand because SDL places the scancode of 0 after that of 9, so adding d to
  // SDL_SCANCODE_0 would name the wrong keys.
  const SDL_Scancode digits[10] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                   SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
                                   SDL_SCANCODE_8, SDL_SCANCODE_9};
  for (int d = 0; d < 10; ++d) cases.push_back({digits[d], SDL_Keycode('0' + d), '0' + d});
  // SDL's function keys are not one unbroken run of scancodes: F13 does not follow F12. The
  // virtual keys are unbroken, so f = 23 gives 0x70 + 23 = 0x87 for F24.
  const SDL_Scancode functions[24] = {
      SDL_SCANCODE_F1,  SDL_SCANCODE_F2,  SDL_SCANCODE_F3,  SDL_SCANCODE_F4,  SDL_SCANCODE_F5,  SDL_SCANCODE_F6,
      SDL_SCANCODE_F7,  SDL_SCANCODE_F8,  SDL_SCANCODE_F9,  SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
      SDL_SCANCODE_F13, SDL_SCANCODE_F14, SDL_SCANCODE_F15, SDL_SCANCODE_F16, SDL_SCANCODE_F17, SDL_SCANCODE_F18,
      SDL_SCANCODE_F19, SDL_SCANCODE_F20, SDL_SCANCODE_F21, SDL_SCANCODE_F22, SDL_SCANCODE_F23, SDL_SCANCODE_F24};
  for (int f = 0; f < 24; ++f) cases.push_back({functions[f], SDL_GetKeyFromScancode(functions[f]), 0x70 + f});

  // None of these depends on Num Lock or the other modifiers.
  for (int modifiers : std::initializer_list<int>{KMOD_NONE, KMOD_NUM, KMOD_NUM | KMOD_LSHIFT | KMOD_CAPS})
    for (const auto& c : cases)
      EXPECT_EQ(KeyboardMap::VirtualKey(c.scancode, c.keycode, Uint16(modifiers)), c.vk)
          << SDL_GetScancodeName(c.scancode) << " / " << c.keycode << " / " << modifiers;
  // Scancodes on either side of SDL's range, -1 and the first value past the end, must answer 0
  // instead of reaching outside a table.
  EXPECT_EQ(KeyboardMap::VirtualKey(SDL_Scancode(-1), SDLK_UNKNOWN, KMOD_NONE), 0);
  EXPECT_EQ(KeyboardMap::VirtualKey(SDL_NUM_SCANCODES, SDLK_UNKNOWN, KMOD_NUM), 0);
}

// The two codes one physical key must give, chosen by the Num Lock modifier alone.
struct KeypadCase {
  SDL_Scancode scancode;
  int numLockOff;
  int numLockOn;
};

// The keypad's digits and decimal point while Num Lock is on, the keys
// printed beneath them while it is off; Caps Lock and Control change
// nothing.
TEST(KeyboardStateMap, KeypadKeysFollowNumLock) {
  const KeypadCase cases[] = {
      {SDL_SCANCODE_KP_0, VK_INSERT, VK_NUMPAD0}, {SDL_SCANCODE_KP_1, VK_END, VK_NUMPAD1},
      {SDL_SCANCODE_KP_2, VK_DOWN, VK_NUMPAD2},   {SDL_SCANCODE_KP_3, VK_NEXT, VK_NUMPAD3},
      {SDL_SCANCODE_KP_4, VK_LEFT, VK_NUMPAD4},   {SDL_SCANCODE_KP_5, VK_CLEAR, VK_NUMPAD5},
      {SDL_SCANCODE_KP_6, VK_RIGHT, VK_NUMPAD6},  {SDL_SCANCODE_KP_7, VK_HOME, VK_NUMPAD7},
      {SDL_SCANCODE_KP_8, VK_UP, VK_NUMPAD8},     {SDL_SCANCODE_KP_9, VK_PRIOR, VK_NUMPAD9},
      {SDL_SCANCODE_KP_PERIOD, VK_DELETE, VK_DECIMAL},
  };
  for (const KeypadCase& c : cases) {
    // The same keycode is passed for both Num Lock states, so only the modifiers can make the
    // results differ.
    const SDL_Keycode keycode = SDL_GetKeyFromScancode(c.scancode);
    // None of these sets contains KMOD_NUM, so the first check is always with Num Lock off and the
    // second adds it. The list type is spelled out because SDL's enumerators and their
    // combinations have different types.
    for (int others : std::initializer_list<int>{KMOD_NONE, KMOD_CAPS, KMOD_RCTRL | KMOD_CAPS}) {
      EXPECT_EQ(KeyboardMap::VirtualKey(c.scancode, keycode, Uint16(others)), c.numLockOff)
          << SDL_GetScancodeName(c.scancode) << " / " << others;
      EXPECT_EQ(KeyboardMap::VirtualKey(c.scancode, keycode, Uint16(KMOD_NUM | others)), c.numLockOn)
          << SDL_GetScancodeName(c.scancode) << " / " << others;
    }
  }
}

// Builds a key event the way SDL would report it, with the keycode taken from the current layout.
// Num Lock counts as off unless modifiers says otherwise, which matters for keypad keys.
SDL_Event Key(SDL_Scancode s, bool down, Uint16 modifiers = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = s;
  e.key.keysym.sym = SDL_GetKeyFromScancode(s);
  e.key.keysym.mod = modifiers;
  return e;
}

SDL_Event Button(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// Carries no key information: the receiver has to know for itself what is held.
SDL_Event FocusLost() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

// The top bit says the key is down now, the lowest bit that it went down since the last query. The
// cast gives the negative SHORT that GetAsyncKeyState returns, since a plain 0x8000 would compare
// unequal to it.
constexpr SHORT kDown = SHORT(0x8000);
constexpr SHORT kDownAndPressed = SHORT(0x8001);
constexpr SHORT kPressedOnly = 1;

TEST(KeyboardStateEvents, DownWhileHeldAndAPressRememberedUntilAsked) {
  KeyboardState::Handle(Key(SDL_SCANCODE_X, true));
  EXPECT_EQ(GetAsyncKeyState('X'), kDownAndPressed);
  // The query above used up the press, so the same held key now answers without the lowest bit.
  EXPECT_EQ(GetAsyncKeyState('X'), kDown);
  // Auto-repeat is no new press.
  KeyboardState::Handle(Key(SDL_SCANCODE_X, true));
  EXPECT_EQ(GetAsyncKeyState('X'), kDown);
  KeyboardState::Handle(Key(SDL_SCANCODE_X, false));
  EXPECT_EQ(GetAsyncKeyState('X'), 0);

  // A press that ends before the query is remembered but not down.
  KeyboardState::Handle(Key(SDL_SCANCODE_X, true));
  KeyboardState::Handle(Key(SDL_SCANCODE_X, false));
  // Down and up both came before this query, so the top bit is clear and the press survives alone,
  // for one query.
  EXPECT_EQ(GetAsyncKeyState('X'), kPressedOnly);
  EXPECT_EQ(GetAsyncKeyState('X'), 0);
  // Each key keeps its own press.
  KeyboardState::Handle(Key(SDL_SCANCODE_Y, true));
  // Y's press must not appear under X, whose own press was used up above.
  EXPECT_EQ(GetAsyncKeyState('X'), 0);
  EXPECT_EQ(GetAsyncKeyState('Y'), kDownAndPressed);
  KeyboardState::Handle(Key(SDL_SCANCODE_Y, false));
}

TEST(KeyboardStateEvents, EitherSideHoldsTheSideNeutralModifier) {
  // Two physical keys with their own codes, and the neutral code that either of them holds down.
  struct Side {
    SDL_Scancode left, right;
    int leftVk, rightVk, neutral;
  };
  const Side sides[] = {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, VK_LSHIFT, VK_RSHIFT, VK_SHIFT},
                        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
                        {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, VK_LMENU, VK_RMENU, VK_MENU}};
  for (const Side& s : sides) {
    KeyboardState::Handle(Key(s.left, true));
    EXPECT_EQ(GetAsyncKeyState(s.neutral), kDownAndPressed) << s.neutral;
    // Asking for the neutral code did not use up the press of the left key: each code remembers
    // its own.
    EXPECT_EQ(GetAsyncKeyState(s.leftVk), kDownAndPressed);
    EXPECT_EQ(GetAsyncKeyState(s.rightVk), 0);
    KeyboardState::Handle(Key(s.right, true));
    EXPECT_EQ(GetAsyncKeyState(s.neutral), kDown) << "the second side is no new press";
    KeyboardState::Handle(Key(s.left, false));
    // The right key still holds the neutral code, so releasing the left one must not clear it.
    EXPECT_EQ(GetAsyncKeyState(s.neutral), kDown);
    EXPECT_EQ(GetAsyncKeyState(s.leftVk), 0);
    KeyboardState::Handle(Key(s.right, false));
    EXPECT_EQ(GetAsyncKeyState(s.neutral), 0);
    // The right key's press has not been asked for since it went down, so it is still remembered
    // although the key is up again. The neutral code's press was used up by the first query.
    EXPECT_EQ(GetAsyncKeyState(s.rightVk), kPressedOnly);
  }
}

// Num Lock switched while a keypad key is held: its repeats and its release
// are still the key it went down as, so nothing stays down.
TEST(KeyboardStateEvents, AKeypadKeyGoesUpAsTheKeyItWentDownAs) {
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_1, true));
  EXPECT_EQ(GetAsyncKeyState(VK_END), kDownAndPressed);
  // Taken by its own modifiers, this repeat would press VK_NUMPAD1 and leave VK_END down as well.
  // It counts as a repeat of VK_END, so no new press appears either.
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_1, true, KMOD_NUM));
  EXPECT_EQ(GetAsyncKeyState(VK_END), kDown);
  EXPECT_EQ(GetAsyncKeyState(VK_NUMPAD1), 0);
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_1, false, KMOD_NUM));
  // If the release were translated afresh, it would lift VK_NUMPAD1 and VK_END would stay down for
  // good.
  EXPECT_EQ(GetAsyncKeyState(VK_END), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_NUMPAD1), 0);

  // The next press follows Num Lock again.
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_1, true, KMOD_NUM));
  EXPECT_EQ(GetAsyncKeyState(VK_NUMPAD1), kDownAndPressed);
  // The opposite switch: down with Num Lock on, up with it off, and the release must still lift
  // VK_NUMPAD1.
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_1, false));
  EXPECT_EQ(GetAsyncKeyState(VK_NUMPAD1), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_END), 0);

  // Held across a loss of the focus: the release forgets how it went down.
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_PERIOD, true));
  EXPECT_EQ(GetAsyncKeyState(VK_DELETE), kDownAndPressed);
  // No key-up is sent for the keypad key. Without forgetting the old code here, the key-down that
  // follows would be taken for a repeat of VK_DELETE.
  KeyboardState::Handle(FocusLost());
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_PERIOD, true, KMOD_NUM));
  EXPECT_EQ(GetAsyncKeyState(VK_DECIMAL), kDownAndPressed);
  EXPECT_EQ(GetAsyncKeyState(VK_DELETE), 0);
  KeyboardState::Handle(Key(SDL_SCANCODE_KP_PERIOD, false));
  EXPECT_EQ(GetAsyncKeyState(VK_DECIMAL), 0);
}

TEST(KeyboardStateEvents, MouseButtonsAreKeysToo) {
  // The pairs are spelled out because the orders differ: SDL numbers the middle button before the
  // right one, the virtual keys the other way round.
  const std::pair<Uint8, int> buttons[] = {{SDL_BUTTON_LEFT, VK_LBUTTON},   {SDL_BUTTON_RIGHT, VK_RBUTTON},
                                           {SDL_BUTTON_MIDDLE, VK_MBUTTON}, {SDL_BUTTON_X1, VK_XBUTTON1},
                                           {SDL_BUTTON_X2, VK_XBUTTON2}};
  for (auto [button, vk] : buttons) {
    KeyboardState::Handle(Button(button, true));
    EXPECT_EQ(GetAsyncKeyState(vk), kDownAndPressed) << vk;
    KeyboardState::Handle(Button(button, false));
    // Zero and not kPressedOnly, because the query while the button was held used up the press.
    EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  }
}

TEST(KeyboardStateEvents, LosingTheFocusReleasesEverything) {
  KeyboardState::Handle(Key(SDL_SCANCODE_UP, true));
  KeyboardState::Handle(Key(SDL_SCANCODE_LSHIFT, true));
  KeyboardState::Handle(Button(SDL_BUTTON_LEFT, true));
  KeyboardState::Handle(FocusLost());
  // None of these was asked for before the focus went, so zero means that the remembered presses
  // are dropped along with the held keys. VK_SHIFT is included because it is held through
  // VK_LSHIFT.
  for (int vk : {VK_UP, VK_LSHIFT, VK_SHIFT, VK_LBUTTON}) EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  // The up arrow's key-up went elsewhere; a key still held shows again with
  // its next key-down.
  KeyboardState::Handle(Key(SDL_SCANCODE_UP, true));
  EXPECT_EQ(GetAsyncKeyState(VK_UP), kDownAndPressed);
  // Lifts the key again, since the state is shared with the tests that run after this one.
  KeyboardState::Handle(Key(SDL_SCANCODE_UP, false));
}

TEST(KeyboardStateEvents, CodesOutsideTheTableAnswerZero) {
  KeyboardState::Handle(Key(SDL_SCANCODE_A, true));
  // 'A' + 256 and 0x10041 both become the code of A when cut to 8 or 16 bits, so the range must be
  // checked on the full int. A is held to make such a cut visible.
  for (int vk : {-1, 256, 'A' + 256, 0x10041, INT32_MIN, INT32_MAX}) EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  // The press is still there, so none of the refused codes used it up.
  EXPECT_EQ(GetAsyncKeyState('A'), kDownAndPressed);
  KeyboardState::Handle(Key(SDL_SCANCODE_A, false));
}

TEST(KeyboardStateEvents, TheInstrumentationResetReleasesKeys) {
  KeyboardState::Handle(Key(SDL_SCANCODE_B, true));
  EXPECT_EQ(GetAsyncKeyState('B'), kDownAndPressed);
  // No key-up has been sent, so only the reset can clear B. This keeps a key left down by one test
  // from reaching the next.
  Orvane::System::Com::Instrumentation::Reset();
  EXPECT_EQ(GetAsyncKeyState('B'), 0);
}

}  // namespace
