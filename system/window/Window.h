#pragma once
// One window of the window system. A top-level window is an SDL window with
// a title and a client area whose pixels it keeps in memory (so they survive
// expose events and headless drivers); a child window is a rectangle of its
// parent's client area with its own handle. Pixels written into a window's
// client area are handed to SDL at the next presentation (see Presentation).
// All operations belong to the host's thread.
#include <cstdint>
#include <string>
#include <vector>

#include "orvane/platform/Rect.h"
#include "base/WinTypes.h"

struct SDL_Window;

namespace Orvane::System::Window {

// 32-bit pixels, bytes blue, green, red and one unused byte.
struct ClientPixels {
  std::uint32_t* bits = nullptr;  // top-left pixel
  std::ptrdiff_t pitch = 0;       // bytes from one row to the next
  int width = 0;
  int height = 0;
};

class Window {
 public:
  // A top-level window, hidden until Show().
  Window(const std::string& title, int clientWidth, int clientHeight);
  // A child window covering `bounds` of the parent's client area.
  Window(Window& parent, const RECT& bounds);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The handle names the window until it is closed; afterwards the handle is
  // stale and FromHandle answers null for it (handles are never reused).
  HWND Handle() const noexcept { return handle_; }
  static Window* FromHandle(HWND handle) noexcept;

  bool IsTopLevel() const noexcept { return parent_ == nullptr && !child_; }
  bool IsClosed() const noexcept { return closed_; }
  // Shown, and for a child: its parent too.
  bool IsVisible() const noexcept;
  Window* Parent() const noexcept { return parent_; }
  // The top-level window whose client area holds this one's pixels; null
  // once closed.
  Window* TopLevel() noexcept;

  void Show();
  void Hide();
  // Puts the window above the others and gives it the keyboard focus.
  void Activate();
  // Destroys the native window; children close with it.
  void Close();

  const std::string& Title() const noexcept { return title_; }
  void SetTitle(const std::string& title);

  int ClientWidth() const noexcept { return width_; }
  int ClientHeight() const noexcept { return height_; }
  void SetClientSize(int width, int height);
  // Top-level: the screen position of the client area's origin. Child: its
  // position in the parent's client area.
  POINT Location() const;
  void SetLocation(int x, int y);
  // Where the client area's origin is on the screen.
  POINT ClientOrigin() const;
  // The client rectangle in screen coordinates, cut by its ancestors'
  // (shown or not); empty once closed.
  RECT ScreenArea() const;
  // The same while the window is visible, else empty.
  RECT VisibleScreenArea() const;

  // Full-screen covers the whole desktop; leaving it restores the old place.
  void SetFullScreen(bool on);
  bool IsFullScreen() const noexcept { return fullScreen_; }

  // The client pixels of a top-level window (empty for children and closed
  // windows: their pixels are their top-level window's).
  ClientPixels Pixels() noexcept;
  // The pixels of `area` (client coordinates of this top-level window) are
  // new; they reach the screen at the next presentation. Returns its ticket.
  std::uint64_t Invalidate(const RECT& area);

  // Used by the event pump and Presentation.
  std::uint32_t SdlWindowId() const noexcept { return sdlId_; }
  void OnResized(int width, int height);
  void OnExposed();
  void PushPending();
  bool HasPending() const noexcept { return dirty_; }

 private:
  void ResizeBuffer(int width, int height);
  void Detach(Window* child) noexcept;
  // Closes this window and its children; the native window is destroyed
  // only when `destroyNative` (we are on the host's thread).
  void Release(bool destroyNative) noexcept;
  void MarkAllDirty();

  HWND handle_ = nullptr;
  std::string title_;
  Window* parent_ = nullptr;
  bool child_ = false;
  std::vector<Window*> children_;
  SDL_Window* sdl_ = nullptr;
  std::uint32_t sdlId_ = 0;
  bool closed_ = false;
  bool shown_ = false;
  bool fullScreen_ = false;
  POINT windowedLocation_{};  // where full-screen took the window from
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  int x_ = 0;  // child: position in the parent
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
  bool dirty_ = false;
  RECT dirtyArea_{};
};

}  // namespace Orvane::System::Window
