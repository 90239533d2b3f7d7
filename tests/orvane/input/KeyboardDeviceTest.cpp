// KeyboardDevice on real key events: an X server of the test's own, key
// presses sent through it with xdotool to a focused form, the focus moved to
// another form and back. The key-code checks need no display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "host/Application.h"
#include "host/Form.h"
#include "orvane/input/KeyboardDevice.h"
#include "orvane/input/platform/WinUser.h"
#include "base/lifetime/Exceptions.h"
#include "tests/support/Xvfb.h"

using namespace Orvane;
namespace {

using Orvane::Application;
using Orvane::Form;
using Orvane::KeyboardDevice;
using Orvane::Keys;

// Started before any test makes a window, so the window system uses it.
class XDisplay : public testing::Environment {
 public:
  void SetUp() override {
    try {
      Orvane::Testing::Xvfb::ForProcess();
      running = true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "no X server: %s\n", e.what());
    }
  }
  static inline bool running = false;
};
[[maybe_unused]] testing::Environment* const kXDisplay = testing::AddGlobalTestEnvironment(new XDisplay);

bool Xdo(const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; }

// Runs the event loop until `done` holds, for at most a few seconds.
bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    Application::DoEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class KeyboardDeviceXTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!XDisplay::running) GTEST_SKIP() << "no X server";
    SDL_AddEventWatch(&KeyboardDeviceXTest::Watch, this);
    form_.Show();
    form_.Activate();
    ASSERT_TRUE(PumpUntil([&] { return Form::ActiveForm() == &form_; })) << "the form never got the focus";
    keyboard_.SetInputTarget(&form_);
  }
  void TearDown() override {
    if (!XDisplay::running) return;
    for (const char* key : {"Left", "Up", "space", "a", "Shift_L", "Shift_R", "Control_R"})
      Xdo(std::string("keyup ") + key);
    std::string keypadUp = "keyup";
    for (const KeypadKey& key : kKeypad) keypadUp += std::string(" ") + key.keycode;
    Xdo(keypadUp);
    Xdo("mouseup 1");
    PumpUntil([] { return true; });
    SDL_DelEventWatch(&KeyboardDeviceXTest::Watch, this);
  }

  // Sends keys and waits until the window system has taken `events` key
  // events from the X server.
  void Send(const std::string& xdotool, int events) {
    const int before = keyEvents_;
    ASSERT_TRUE(Xdo(xdotool)) << xdotool;
    ASSERT_TRUE(PumpUntil([&] { return keyEvents_ >= before + events; })) << xdotool;
  }

  static int Watch(void* self, SDL_Event* event) {
    if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP || event->type == SDL_MOUSEBUTTONDOWN ||
        event->type == SDL_MOUSEBUTTONUP)
      ++static_cast<KeyboardDeviceXTest*>(self)->keyEvents_;
    return 0;
  }

  // Switches Num Lock on or off, as a press of the Num Lock key does.
  void SetNumLock(bool on) {
    if (((SDL_GetModState() & KMOD_NUM) != 0) == on) return;
    Send("key Num_Lock", 2);
    ASSERT_EQ((SDL_GetModState() & KMOD_NUM) != 0, on);
  }

  // The keypad's digit and decimal keys by their key codes on the X server's
  // standard keyboard: sent by key name, xdotool would switch Num Lock
  // itself to reach the name.
  struct KeypadKey {
    const char* keycode;
    Keys numLockOff;
    Keys numLockOn;
  };
  static constexpr KeypadKey kKeypad[] = {
      {"90", Keys::Insert, Keys::NumPad0}, {"87", Keys::End, Keys::NumPad1},   {"88", Keys::Down, Keys::NumPad2},
      {"89", Keys::Next, Keys::NumPad3},   {"83", Keys::Left, Keys::NumPad4},  {"84", Keys::Clear, Keys::NumPad5},
      {"85", Keys::Right, Keys::NumPad6},  {"79", Keys::Home, Keys::NumPad7},  {"80", Keys::Up, Keys::NumPad8},
      {"81", Keys::Prior, Keys::NumPad9},  {"91", Keys::Delete, Keys::Decimal},
  };

  Form form_{"keyboard", {160, 120}};
  KeyboardDevice keyboard_;
  int keyEvents_ = 0;
};

TEST_F(KeyboardDeviceXTest, AKeyHeldOverSeveralFramesIsNewOnlyAtTheFirst) {
  Send("keydown Left", 1);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(keyboard_.IsDown(Keys::Left, true), frame == 0) << frame;
    EXPECT_TRUE(keyboard_.IsDown(Keys::Left)) << frame;
    EXPECT_FALSE(keyboard_.IsDown(Keys::Right)) << frame;
    Application::DoEvents();
  }
  Send("keyup Left", 1);
  EXPECT_FALSE(keyboard_.IsDown(Keys::Left));
  EXPECT_FALSE(keyboard_.IsDown(Keys::Left, true));
}

TEST_F(KeyboardDeviceXTest, APlainQueryUsesUpTheNewPress) {
  Send("keydown space", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::Space));
  EXPECT_FALSE(keyboard_.IsDown(Keys::Space, true));
}

TEST_F(KeyboardDeviceXTest, PressesFasterThanThePollingAreNotSeen) {
  Send("keydown a", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::A, true));
  // Released and pressed again between two queries: still the same press.
  Send("keyup a keydown a", 2);
  EXPECT_FALSE(keyboard_.IsDown(Keys::A, true));
  EXPECT_TRUE(keyboard_.IsDown(Keys::A));

  // Pressed and released between two queries: not seen at all, though the
  // key state remembers the press.
  Send("key b", 2);
  EXPECT_EQ(GetAsyncKeyState('B'), 1);
  Send("key b", 2);
  EXPECT_FALSE(keyboard_.IsDown(Keys::B, true));
  EXPECT_FALSE(keyboard_.IsDown(Keys::B));
}

TEST_F(KeyboardDeviceXTest, KeysReadAsUpWhileAnotherFormIsActive) {
  Send("keydown Up", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::Up, true));

  Form other{"other", {160, 120}};
  other.Show();
  other.Activate();
  ASSERT_TRUE(PumpUntil([&] { return Form::ActiveForm() == &other; }));
  EXPECT_FALSE(keyboard_.IsDown(Keys::Up));
  // The window system no longer sees the key either: it was released with
  // the focus, as the key-up will go elsewhere.
  EXPECT_EQ(GetAsyncKeyState(VK_UP) & 0x8000, 0);

  // Given back while the key is still held: a new press.
  form_.Activate();
  ASSERT_TRUE(PumpUntil([&] { return Form::ActiveForm() == &form_ && (GetAsyncKeyState(VK_UP) & 0x8000); }));
  EXPECT_TRUE(keyboard_.IsDown(Keys::Up, true));
  EXPECT_FALSE(keyboard_.IsDown(Keys::Up, true));
}

TEST_F(KeyboardDeviceXTest, WithoutATargetEveryKeyIsUpAndItsBitCleared) {
  Send("keydown space", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::Space, true));
  keyboard_.SetInputTarget(nullptr);
  EXPECT_FALSE(keyboard_.IsDown(Keys::Space));
  keyboard_.SetInputTarget(&form_);
  EXPECT_TRUE(keyboard_.IsDown(Keys::Space, true)) << "the query without a target cleared the bit";

  KeyboardDevice fresh;
  EXPECT_FALSE(fresh.IsDown(Keys::Space));
}

// With Num Lock off the keypad gives the navigation keys printed on it, with
// Num Lock on its digits and decimal point; a key held while Num Lock
// changes goes up as the key it went down as.
TEST_F(KeyboardDeviceXTest, KeypadKeysFollowNumLock) {
  for (bool numLock : {false, true}) {
    SCOPED_TRACE(numLock ? "Num Lock on" : "Num Lock off");
    SetNumLock(numLock);
    for (const KeypadKey& key : kKeypad) {
      const Keys reads = numLock ? key.numLockOn : key.numLockOff;
      const Keys other = numLock ? key.numLockOff : key.numLockOn;
      Send(std::string("keydown ") + key.keycode, 1);
      EXPECT_TRUE(keyboard_.IsDown(reads, true)) << key.keycode;
      EXPECT_FALSE(keyboard_.IsDown(other)) << key.keycode;
      Send(std::string("keyup ") + key.keycode, 1);
      EXPECT_FALSE(keyboard_.IsDown(reads)) << key.keycode;
    }
  }

  SetNumLock(false);
  Send("keydown 87", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::End, true));
  SetNumLock(true);
  EXPECT_TRUE(keyboard_.IsDown(Keys::End));
  Send("keyup 87", 1);
  EXPECT_FALSE(keyboard_.IsDown(Keys::End));
  EXPECT_FALSE(keyboard_.IsDown(Keys::NumPad1));
  SetNumLock(false);
}

TEST_F(KeyboardDeviceXTest, ModifiersAndMouseButtons) {
  Send("keydown Shift_L", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::ShiftKey));
  EXPECT_TRUE(keyboard_.IsDown(Keys::LShiftKey));
  EXPECT_FALSE(keyboard_.IsDown(Keys::RShiftKey));
  Send("keydown Shift_R", 1);
  Send("keyup Shift_L", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::ShiftKey)) << "the right one still holds it";
  EXPECT_TRUE(keyboard_.IsDown(Keys::RShiftKey));
  Send("keyup Shift_R", 1);
  EXPECT_FALSE(keyboard_.IsDown(Keys::ShiftKey));

  Send("keydown Control_R", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::ControlKey));
  EXPECT_TRUE(keyboard_.IsDown(Keys::RControlKey));

  Orvane::Point inside = form_.PointToScreen({20, 20});
  ASSERT_TRUE(Xdo("mousemove " + std::to_string(inside.X) + " " + std::to_string(inside.Y)));
  Send("mousedown 1", 1);
  EXPECT_TRUE(keyboard_.IsDown(Keys::LButton));
  Send("mouseup 1", 1);
  EXPECT_FALSE(keyboard_.IsDown(Keys::LButton));
}

TEST(KeyboardDevice, KeyCodesOutsideTheTableRaiseOnEveryPath) {
  Form form{"range", {32, 32}};
  form.Show();
  form.Activate();
  PumpUntil([&] { return Form::ActiveForm() == &form; });
  Form other{"other", {32, 32}};
  const int codes[] = {256, -1, static_cast<int>(Keys::Shift) | static_cast<int>(Keys::A), INT32_MIN, INT32_MAX};
  const Form* targets[] = {nullptr, &other, &form};
  for (const Form* target : targets) {
    KeyboardDevice keyboard;
    keyboard.SetInputTarget(target);
    for (int code : codes) {
      for (bool newly : {false, true}) {
        try {
          keyboard.IsDown(static_cast<Keys>(code), newly);
          ADD_FAILURE() << code << " accepted";
        } catch (const Orvane::ArgumentOutOfRangeException& e) {
          EXPECT_EQ(e.ParamName(), "index");
          EXPECT_EQ(std::any_cast<std::int32_t>(e.ActualValue()), code);
        }
      }
    }
    EXPECT_FALSE(keyboard.IsDown(static_cast<Keys>(255)));
    EXPECT_FALSE(keyboard.IsDown(Keys::None, true));
  }
}

}  // namespace
