// The window system: handles and their registry, child windows, focus, the
// event pump, client pixels, presentation tickets and screen capture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "orvane/input/platform/WinUser.h"
#include "system/window/EventPump.h"
#include "system/input/KeyboardState.h"
#include "system/window/Presentation.h"
#include "system/window/ScreenCapture.h"
#include "system/window/VideoSystem.h"
#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Window {
namespace {

constexpr std::uint32_t kBackground = 0xFFF0F0F0u;

// The pitch is in bytes and may exceed width * 4, so rows are stepped on a byte pointer before
// pixels are indexed. The area is not clipped and must lie inside the client area.
void Paint(Window& window, const RECT& area, std::uint32_t colour) {
  ClientPixels pixels = window.Pixels();
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x)
      reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels.bits) + y * pixels.pitch)[x] = colour;
  window.Invalidate(area);
}

// The event only enters SDL's queue; it takes effect at the next EventPump::Pump.
void PushWindowEvent(const Window& window, SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window.SdlWindowId();
  event.window.event = static_cast<Uint8>(id);
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST(WindowTest, HandlesNameLiveWindowsOnlyAndAreNeverReused) {
  Window a("a", 64, 48);
  Window b("b", 64, 48);
  EXPECT_NE(a.Handle(), nullptr);
  EXPECT_NE(a.Handle(), b.Handle());
  EXPECT_EQ(Window::FromHandle(a.Handle()), &a);
  EXPECT_EQ(Window::FromHandle(b.Handle()), &b);
  EXPECT_EQ(Window::FromHandle(nullptr), nullptr);
  EXPECT_EQ(Window::FromHandle(reinterpret_cast<HWND>(std::uintptr_t{0xdead0})), nullptr);
  EXPECT_EQ(IsWindow(a.Handle()), TRUE);
  EXPECT_EQ(IsWindow(nullptr), FALSE);
  EXPECT_EQ(IsWindow(reinterpret_cast<HWND>(std::uintptr_t{0xdead0})), FALSE);

  const HWND stale = a.Handle();
  a.Close();
  EXPECT_TRUE(a.IsClosed());
  EXPECT_EQ(Window::FromHandle(stale), nullptr);
  // A window created right after the close is the likeliest to be given the freed handle again.
  Window c("c", 64, 48);
  EXPECT_NE(c.Handle(), stale);
  EXPECT_EQ(Window::FromHandle(stale), nullptr);
  EXPECT_EQ(IsWindow(stale), FALSE);
  // Destroyed rather than closed: stale as well.
  auto d = std::make_unique<Window>("d", 8, 8);
  const HWND destroyed = d->Handle();
  d.reset();
  EXPECT_EQ(IsWindow(destroyed), FALSE);
  EXPECT_THROW(a.Show(), std::logic_error);
  EXPECT_THROW(Window("bad", 0, 10), std::invalid_argument);
  EXPECT_THROW(Window("bad", 10, -1), std::invalid_argument);
}

TEST(WindowTest, ChildWindowsAreRectanglesOfTheirParentsClientArea) {
  auto parent = std::make_unique<Window>("parent", 200, 100);
  parent->SetLocation(30, 40);
  Window child(*parent, RECT{20, 10, 70, 40});
  Window spill(*parent, RECT{180, 80, 260, 150});
  EXPECT_FALSE(child.IsTopLevel());
  EXPECT_EQ(child.TopLevel(), parent.get());
  EXPECT_EQ(child.ClientWidth(), 50);
  EXPECT_EQ(child.ClientHeight(), 30);
  // Child bounds are relative to the parent's client area: with the parent at (30, 40), (20, 10)
  // lands at screen (50, 50), and 20 to 70 by 10 to 40 makes 50 by 30.
  const POINT origin = child.ClientOrigin();
  EXPECT_EQ(origin.x, 50);
  EXPECT_EQ(origin.y, 50);
  // The child is clipped to its parent, which ends at 30 + 200 = 230 and 40 + 100 = 140. Unclipped
  // it would reach 290 and 190.
  const RECT cut = spill.ScreenArea();
  EXPECT_EQ(cut.left, 210);
  EXPECT_EQ(cut.top, 120);
  EXPECT_EQ(cut.right, 230);
  EXPECT_EQ(cut.bottom, 140);
  EXPECT_EQ(child.VisibleScreenArea().right, 0);  // the parent is not shown yet
  parent->Show();
  EXPECT_EQ(child.VisibleScreenArea().right, 100);

  const HWND childHandle = child.Handle();
  parent->Close();
  EXPECT_TRUE(child.IsClosed());
  EXPECT_EQ(Window::FromHandle(childHandle), nullptr);
  parent.reset();
  // The child outlives its parent's object without following it.
  EXPECT_EQ(child.TopLevel(), nullptr);
  EXPECT_EQ(child.ScreenArea().right, 0);
}

TEST(WindowTest, WithoutARealFocusTheLastShownOrActivatedWindowHasIt) {
  if (!VideoSystem::IsHeadless()) GTEST_SKIP() << "a real display decides the focus itself";
  Window a("a", 50, 50);
  Window b("b", 50, 50);
  EXPECT_EQ(WindowRegistry::Focused(), nullptr);
  a.Show();
  EXPECT_EQ(WindowRegistry::Focused(), a.Handle());
  b.Show();
  EXPECT_EQ(WindowRegistry::Focused(), b.Handle());
  a.Activate();
  EXPECT_EQ(WindowRegistry::Focused(), a.Handle());
  // b is still shown, so closing a gives the focus back to it. Hiding b then leaves no shown
  // window and so no focus.
  a.Close();
  EXPECT_EQ(WindowRegistry::Focused(), b.Handle());
  b.Hide();
  EXPECT_EQ(WindowRegistry::Focused(), nullptr);
}

// Headless focus moves as a desktop's would, and so do held keys: the
// window that loses the focus no longer sees them down.
TEST(WindowTest, HeldKeysAreReleasedWhenTheFocusMovesWithoutADisplay) {
  if (!VideoSystem::IsHeadless()) GTEST_SKIP() << "a real display decides the focus itself";
  Window a("a", 50, 50);
  Window b("b", 50, 50);
  a.Show();
  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.state = SDL_PRESSED;
  press.key.keysym.scancode = SDL_SCANCODE_LEFT;
  press.key.keysym.sym = SDLK_LEFT;
  // The key goes straight to the key state, without a pump. 0x25 is the virtual key for the left
  // arrow, and bit 0x8000 means it is down.
  Input::KeyboardState::Handle(press);
  ASSERT_NE(GetAsyncKeyState(0x25) & 0x8000, 0);
  a.Activate();  // the focus stays: the key stays down
  EXPECT_NE(GetAsyncKeyState(0x25) & 0x8000, 0);
  b.Show();
  EXPECT_EQ(GetAsyncKeyState(0x25) & 0x8000, 0);
}

TEST(WindowTest, TheEventPumpFollowsFocusAndCloseRequestsAndFeedsTheKeyState) {
  Window a("a", 50, 50);
  Window b("b", 50, 50);
  a.Show();
  b.Show();
  // Clears the events queued by creating and showing the windows, so that each later pump answers
  // to the event pushed just before it.
  EventPump::Pump();

  PushWindowEvent(a, SDL_WINDOWEVENT_FOCUS_GAINED);
  EventPump::Pump();
  EXPECT_EQ(WindowRegistry::Focused(), a.Handle());
  PushWindowEvent(a, SDL_WINDOWEVENT_FOCUS_LOST);
  EventPump::Pump();
  // Both windows are still shown, but a focus loss reported by SDL does not pass the focus on to
  // the other one.
  EXPECT_EQ(WindowRegistry::Focused(), nullptr);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = b.SdlWindowId();
  key.key.state = SDL_PRESSED;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  key.key.keysym.sym = SDLK_a;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EventPump::Pump();
  EXPECT_NE(Input::KeyboardState::Query('A') & 0x8000, 0);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EventPump::Pump();
  EXPECT_EQ(Input::KeyboardState::Query('A') & 0x8000, 0);

  PushWindowEvent(b, SDL_WINDOWEVENT_CLOSE);
  EventPump::Pump();
  EXPECT_TRUE(b.IsClosed());
  EXPECT_FALSE(a.IsClosed());

  // SDL_QUIT names no window and closes the one still open.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EventPump::Pump();
  EXPECT_TRUE(a.IsClosed());
}

TEST(WindowTest, PixelsReachTheScreenAtTheNextPump) {
  Window window("pixels", 40, 30);
  window.Show();
  EventPump::Pump();
  ClientPixels pixels = window.Pixels();
  ASSERT_NE(pixels.bits, nullptr);
  EXPECT_EQ(pixels.width, 40);
  EXPECT_EQ(pixels.height, 30);
  EXPECT_GE(pixels.pitch, 160);
  EXPECT_EQ(pixels.bits[0], kBackground);

  Paint(window, RECT{5, 5, 10, 10}, 0xFF112233u);
  // Paint has already invalidated this area; calling again yields a ticket to watch. The ticket
  // stays incomplete until a pump presents the pixels.
  const std::uint64_t ticket = window.Invalidate(RECT{5, 5, 10, 10});
  EXPECT_FALSE(Presentation::IsComplete(ticket));
  EXPECT_TRUE(window.HasPending());
  EventPump::Pump();
  EXPECT_TRUE(Presentation::IsComplete(ticket));
  EXPECT_FALSE(window.HasPending());

  // The pixels SDL now shows are the window's own.
  SDL_Surface* shown = SDL_GetWindowSurface(SDL_GetWindowFromID(window.SdlWindowId()));
  ASSERT_NE(shown, nullptr);
  Uint8 r = 0, g = 0, b = 0;
  ASSERT_EQ(SDL_LockSurface(shown), 0);
  // (7, 7) lies inside the painted square, which spans 5 to 9 both ways. SDL may use another pixel
  // format than the window's, so the value is copied by its byte size and decoded with SDL_GetRGB.
  const auto* row = static_cast<const std::uint8_t*>(shown->pixels) + 7 * shown->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + 7 * shown->format->BytesPerPixel, shown->format->BytesPerPixel);
  SDL_GetRGB(value, shown->format, &r, &g, &b);
  SDL_UnlockSurface(shown);
  EXPECT_EQ(r, 0x11);
  EXPECT_EQ(g, 0x22);
  EXPECT_EQ(b, 0x33);
}

TEST(WindowTest, ResizingKeepsThePixelsThatStillFit) {
  Window window("resize", 20, 20);
  Paint(window, RECT{0, 0, 20, 20}, 0xFF00FF00u);
  window.SetClientSize(30, 10);
  EXPECT_EQ(window.ClientWidth(), 30);
  EXPECT_EQ(window.ClientHeight(), 10);
  const CapturedImage image = ScreenCapture::Client(window, RECT{0, 0, 30, 10});
  // The old 20 by 20 and new 30 by 10 areas share 20 by 10 pixels: (19, 9) is the last one kept
  // and (20, 0) the first new one in its row.
  EXPECT_EQ(image.At(19, 9), 0xFF00FF00u);
  EXPECT_EQ(image.At(20, 0), kBackground);

  window.SetLocation(70, 60);
  window.SetFullScreen(true);
  EXPECT_EQ(window.ClientWidth(), VideoSystem::DesktopWidth());
  EXPECT_EQ(window.ClientOrigin().x, 0);
  // Leaving full screen restores the size and place held before it.
  window.SetFullScreen(false);
  EXPECT_EQ(window.ClientWidth(), 30);
  EXPECT_EQ(window.ClientOrigin().x, 70);
  EXPECT_EQ(window.ClientOrigin().y, 60);
}

TEST(WindowTest, ScreenCaptureStacksTheShownWindows) {
  Window below("below", 50, 50);
  Window above("above", 50, 50);
  Window hidden("hidden", 50, 50);
  below.SetLocation(10, 10);
  above.SetLocation(30, 30);
  hidden.SetLocation(0, 0);
  Paint(below, RECT{0, 0, 50, 50}, 0xFFFF0000u);
  Paint(above, RECT{0, 0, 50, 50}, 0xFF0000FFu);
  Paint(hidden, RECT{0, 0, 50, 50}, 0xFF00FF00u);
  below.Show();
  above.Show();

  // On both axes below covers 10 to 59 and above 30 to 79. (15, 15) is in below alone, (40, 40) is
  // in both and shows above, which was shown last, and (79, 79) is the last pixel of above. hidden
  // would cover (5, 5) and turn it green if it were drawn.
  const CapturedImage screen = ScreenCapture::Screen(RECT{0, 0, 100, 100});
  EXPECT_EQ(screen.At(5, 5), 0xFF000000u);
  EXPECT_EQ(screen.At(15, 15), 0xFFFF0000u);
  EXPECT_EQ(screen.At(40, 40), 0xFF0000FFu);
  EXPECT_EQ(screen.At(79, 79), 0xFF0000FFu);
  EXPECT_EQ(screen.At(85, 85), 0xFF000000u);
  // Activating also raises the window, so the overlap now shows below.
  below.Activate();
  EXPECT_EQ(ScreenCapture::Screen(RECT{40, 40, 41, 41}).At(0, 0), 0xFFFF0000u);

  // A window's own capture does not depend on what covers it or whether
  // it is shown; beyond its client area it is black.
  const CapturedImage own = ScreenCapture::Client(hidden, RECT{-2, 0, 3, 1});
  EXPECT_EQ(own.At(0, 0), 0xFF000000u);
  EXPECT_EQ(own.At(2, 0), 0xFF00FF00u);
  EXPECT_THROW(ScreenCapture::Screen(RECT{10, 10, 10, 20}), std::invalid_argument);
}

// Sizes and places at the ends of the coordinate range are refused or
// clipped, never wrapped round.
TEST(WindowTest, ExtremeCoordinatesAreRefusedOrClipped) {
  Window parent("extreme", 40, 30);
  // INT32_MAX - INT32_MIN is 2^32 - 1, which would wrap to -1 in 32 bits, so sizes need wider
  // arithmetic. The last rectangle has its right edge left of its left edge.
  const RECT refused[] = {
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
      {INT32_MIN, 0, INT32_MAX, 0},
      {0, INT32_MIN, 0, INT32_MAX},
      {10, 10, 0, 20},
  };
  for (const RECT& bounds : refused)
    EXPECT_THROW(Window(parent, bounds), std::invalid_argument) << bounds.left << "," << bounds.top;
  EXPECT_THROW(ScreenCapture::Client(parent, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
               std::invalid_argument);
  EXPECT_THROW(ScreenCapture::Screen(RECT{INT32_MIN, 0, INT32_MAX, 1 << 20}), std::invalid_argument);

  // Client coordinates whose screen position lies beyond the range show
  // nothing of the window.
  Paint(parent, RECT{0, 0, 40, 30}, 0xFF00FF00u);
  parent.SetLocation(100, 100);
  // With the window at x = 100, client column INT32_MAX - 4 would be screen column INT32_MAX + 96.
  // Wrapped round it would turn negative, hence the check for black.
  for (const RECT& area : {RECT{INT32_MAX - 4, 0, INT32_MAX, 1}, RECT{INT32_MIN, 0, INT32_MIN + 4, 1}}) {
    const CapturedImage image = ScreenCapture::Client(parent, area);
    for (std::uint32_t pixel : image.argb) EXPECT_EQ(pixel, 0xFF000000u);
  }

  // A window far out on the screen goes full-screen and comes back.
  const POINT far{INT32_MAX - 8, INT32_MAX - 8};
  parent.SetLocation(far.x, far.y);
  // The place is read back because the window need not end up exactly at far.
  const POINT placed = parent.Location();
  // Only the columns left of the range's end are on the screen.
  const CapturedImage row = ScreenCapture::Client(parent, RECT{0, 0, 40, 1});
  for (int x = 0; x < 40; ++x) {
    // If placed.x is INT32_MAX - 8, columns 0 to 7 are on the screen and 8 to 39 are not. The sum
    // is 64-bit because a 32-bit one would overflow from column 9 on.
    const bool onScreen = std::int64_t{placed.x} + x < INT32_MAX;
    EXPECT_EQ(row.At(x, 0), onScreen ? 0xFF00FF00u : 0xFF000000u) << x;
  }
  parent.SetFullScreen(true);
  parent.SetFullScreen(false);
  EXPECT_EQ(parent.ClientWidth(), 40);
  EXPECT_EQ(parent.ClientHeight(), 30);
  EXPECT_EQ(parent.Location().x, placed.x);
  EXPECT_EQ(parent.Location().y, placed.y);
}

TEST(WindowTest, WindowsBelongToTheHostsThread) {
  Window window("host", 10, 10);
  std::exception_ptr failure;
  std::thread other([&] {
    // An exception leaving a thread's function ends the program, so it is caught and carried to
    // the host thread.
    try {
      Window elsewhere("elsewhere", 10, 10);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  other.join();
  // Rethrowing needs a stored exception, so an empty failure must stop the test here.
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::logic_error);
  EXPECT_TRUE(VideoSystem::OnHostThread());
}

}  // namespace
}  // namespace Orvane::System::Window
