/*
 * Implements top-level windows, which pair an SDL window with a pixel buffer, and child windows,
 * which are only a rectangle, a handle and a link to their parent. Drawing goes into the top-level
 * buffer, Invalidate gathers the changed area, and PushPending later copies that area to SDL's
 * window surface. Sizes, whether requested or reported by SDL, reach the buffer through
 * ResizeBuffer. Close and the destructor both end in Release, which closes a whole subtree, so an
 * open window has only open ancestors.
 */
#include "system/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

#include "system/window/Presentation.h"
#include "system/window/VideoSystem.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Window {

namespace {

// A new window's client area before anything is drawn into it.
constexpr std::uint32_t kBackground = 0xFFF0F0F0u;
// Client sizes beyond this are refused (a 32-bit pixel buffer of 2^30 bytes).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// The sides arrive as 64-bit values so that a difference of two edges cannot overflow before it is
// checked. 16384 by 16384 is exactly 2^28 and passes.
void CheckSize(std::int64_t width, std::int64_t height, std::int64_t least) {
  // Each side is bounded on its own too: a side of 0 must not let the
  // other one past what an int holds.
  if (width < least || height < least || width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
    throw std::invalid_argument("window client size out of range");
}

RECT Intersect(const RECT& a, const RECT& b) noexcept {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that only touch, such as 0..10 and 10..20, give the all-zero rectangle rather than
  // inverted edges.
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

bool IsEmpty(const RECT& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) noexcept {
  // An empty rectangle is left out, since its zeros would stretch the result to the origin.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

LONG Clamp32(std::int64_t v) noexcept {
  return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Window::Window(const std::string& title, int clientWidth, int clientHeight) : title_(title) {
  CheckSize(clientWidth, clientHeight, 1);
  VideoSystem::Ensure();
  VideoSystem::RequireHostThread("Window");
  sdl_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                          clientHeight, SDL_WINDOW_HIDDEN);
  if (!sdl_) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
  sdlId_ = SDL_GetWindowID(sdl_);
  // The destructor does not run when a constructor throws, so the native window has to be
  // destroyed here.
  try {
    ResizeBuffer(clientWidth, clientHeight);
    handle_ = WindowRegistry::Add(this);
  } catch (...) {
    SDL_DestroyWindow(sdl_);
    throw;
  }
  WindowRegistry::SetSdlId(handle_, sdlId_);
}

Window::Window(Window& parent, const RECT& bounds) : parent_(&parent), child_(true) {
  if (parent.IsClosed()) throw std::logic_error("child window of a closed window");
  CheckSize(std::int64_t{bounds.right} - bounds.left, std::int64_t{bounds.bottom} - bounds.top, 0);
  x_ = bounds.left;
  y_ = bounds.top;
  width_ = bounds.right - bounds.left;
  height_ = bounds.bottom - bounds.top;
  shown_ = true;
  // The parent holds a plain pointer and does not own the child. If registration fails, the
  // pointer is taken out again so that it cannot dangle.
  parent.children_.push_back(this);
  try {
    handle_ = WindowRegistry::Add(this);
  } catch (...) {
    parent.Detach(this);
    throw;
  }
}

Window::~Window() {
  // Release closes the children too, but their objects live on with their owners. Clearing their
  // parent_ keeps their own destructors from reaching into this one, and detaching keeps the
  // parent from holding a dead pointer.
  Release(VideoSystem::OnHostThread());
  for (Window* child : children_) child->parent_ = nullptr;
  if (parent_) parent_->Detach(this);
}

Window* Window::FromHandle(HWND handle) noexcept { return WindowRegistry::Find(handle); }

bool Window::IsVisible() const noexcept {
  if (closed_ || !shown_) return false;
  return parent_ ? parent_->IsVisible() : true;
}

Window* Window::TopLevel() noexcept {
  // The climb follows child_, not parent_: a child whose parent was destroyed ends at null instead
  // of passing for a top-level window.
  Window* w = this;
  while (w && w->child_) w = w->parent_;
  return w && !w->closed_ ? w : nullptr;
}

void Window::Show() {
  if (closed_) throw std::logic_error("Show on a closed window");
  if (child_) {
    shown_ = true;
    return;
  }
  VideoSystem::RequireHostThread("Window::Show");
  SDL_ShowWindow(sdl_);
  // Set before Activate, which gives the focus only to a visible window.
  shown_ = true;
  MarkAllDirty();
  Activate();
}

void Window::Hide() {
  if (closed_) return;
  // Cleared before the focus moves on, so that this window no longer counts as shown.
  shown_ = false;
  if (!child_) {
    VideoSystem::RequireHostThread("Window::Hide");
    SDL_HideWindow(sdl_);
    if (VideoSystem::IsHeadless() && WindowRegistry::Focused() == handle_) WindowRegistry::FocusTopmostShown();
  }
}

void Window::Activate() {
  if (closed_) throw std::logic_error("Activate on a closed window");
  // A child is activated through its top-level window. The result is not null here, because an
  // open child's ancestors are open.
  Window* top = TopLevel();
  VideoSystem::RequireHostThread("Window::Activate");
  WindowRegistry::Raise(top->handle_);
  SDL_RaiseWindow(top->sdl_);
  // A desktop without keyboard focus of its own: the raised window gets it,
  // as a window manager would give it.
  if (VideoSystem::IsHeadless()) {
    if (top->IsVisible()) WindowRegistry::SetFocused(top->handle_);
  } else if (top->IsVisible()) {
    SDL_SetWindowInputFocus(top->sdl_);
  }
}

void Window::Close() {
  if (closed_) return;
  // Release is noexcept, so the thread check has to throw before it is entered.
  if (sdl_) VideoSystem::RequireHostThread("Window::Close");
  Release(true);
}

void Window::Release(bool destroyNative) noexcept {
  if (closed_) return;
  // Release does not detach, so children_ stays unchanged during this loop.
  for (Window* child : children_) child->Release(destroyNative);
  closed_ = true;
  shown_ = false;
  // Read before Remove, which takes the focus away from the handle.
  const bool hadFocus = WindowRegistry::Focused() == handle_;
  WindowRegistry::Remove(handle_);
  // Off the host's thread the native window cannot be touched; it is left
  // to the end of the process rather than destroyed from the wrong thread.
  if (sdl_ && destroyNative) SDL_DestroyWindow(sdl_);
  sdl_ = nullptr;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<std::uint32_t>().swap(pixels_);
  dirty_ = false;
  // IsHeadless may start SDL video and throw, so IsInitialized is asked first in this noexcept
  // function.
  if (hadFocus && VideoSystem::IsInitialized() && VideoSystem::IsHeadless()) WindowRegistry::FocusTopmostShown();
}

void Window::Detach(Window* child) noexcept { std::erase(children_, child); }

void Window::SetTitle(const std::string& title) {
  title_ = title;
  if (sdl_) {
    VideoSystem::RequireHostThread("Window::SetTitle");
    SDL_SetWindowTitle(sdl_, title_.c_str());
  }
}

void Window::SetClientSize(int width, int height) {
  CheckSize(width, height, child_ ? 0 : 1);
  if (closed_) throw std::logic_error("SetClientSize on a closed window");
  if (child_) {
    width_ = width;
    height_ = height;
    return;
  }
  VideoSystem::RequireHostThread("Window::SetClientSize");
  SDL_SetWindowSize(sdl_, width, height);
  int w = width, h = height;
  // The window may not get the size asked for, so the buffer takes the size SDL reports.
  SDL_GetWindowSize(sdl_, &w, &h);
  ResizeBuffer(w, h);
}

POINT Window::Location() const {
  if (child_) return POINT{x_, y_};
  if (closed_) return POINT{};
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl_, &x, &y);
  return POINT{x, y};
}

void Window::SetLocation(int x, int y) {
  if (closed_) throw std::logic_error("SetLocation on a closed window");
  if (child_) {
    x_ = x;
    y_ = y;
    return;
  }
  VideoSystem::RequireHostThread("Window::SetLocation");
  SDL_SetWindowPosition(sdl_, x, y);
}

POINT Window::ClientOrigin() const {
  POINT own = Location();
  if (!child_ || !parent_) return own;
  POINT base = parent_->ClientOrigin();
  // Summed in 64 bits and clamped, as nested offsets can leave the 32-bit range. A child at (10,
  // 20) in a window at (100, 50) has its origin at (110, 70).
  return POINT{Clamp32(std::int64_t{base.x} + own.x), Clamp32(std::int64_t{base.y} + own.y)};
}

RECT Window::ScreenArea() const {
  if (closed_) return RECT{};
  POINT origin = ClientOrigin();
  RECT area{origin.x, origin.y, Clamp32(std::int64_t{origin.x} + width_), Clamp32(std::int64_t{origin.y} + height_)};
  // Cutting by the parent's area, itself already cut, applies every ancestor. A child 50 wide at x
  // 80 in a window 100 wide at screen x 0 covers 80..100.
  return parent_ ? Intersect(area, parent_->ScreenArea()) : area;
}

RECT Window::VisibleScreenArea() const { return IsVisible() ? ScreenArea() : RECT{}; }

void Window::SetFullScreen(bool on) {
  if (closed_) throw std::logic_error("SetFullScreen on a closed window");
  if (child_) throw std::logic_error("SetFullScreen on a child window");
  // A second request to go full-screen would otherwise save the full-screen place over the
  // windowed one.
  if (on == fullScreen_) return;
  VideoSystem::RequireHostThread("Window::SetFullScreen");
  if (on) {
    windowedLocation_ = Location();
    windowedWidth_ = width_;
    windowedHeight_ = height_;
    // Placed over the whole desktop first, for window systems without a
    // manager to honour the full-screen request that follows.
    SDL_SetWindowBordered(sdl_, SDL_FALSE);
    SDL_SetWindowPosition(sdl_, 0, 0);
    SDL_SetWindowSize(sdl_, VideoSystem::DesktopWidth(), VideoSystem::DesktopHeight());
    SDL_SetWindowFullscreen(sdl_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // Full-screen mode ends first, so that the border, size and position are restored on an
    // ordinary window.
    SDL_SetWindowFullscreen(sdl_, 0);
    SDL_SetWindowBordered(sdl_, SDL_TRUE);
    SDL_SetWindowSize(sdl_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(sdl_, windowedLocation_.x, windowedLocation_.y);
  }
  fullScreen_ = on;
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl_, &w, &h);
  // SDL may still report another size at this point; the buffer covers the desktop regardless.
  if (on && (w != VideoSystem::DesktopWidth() || h != VideoSystem::DesktopHeight())) {
    w = VideoSystem::DesktopWidth();
    h = VideoSystem::DesktopHeight();
  }
  ResizeBuffer(w, h);
  if (shown_) Activate();
}

ClientPixels Window::Pixels() noexcept {
  if (child_ || closed_ || pixels_.empty()) return {};
  // The pointer holds only until the buffer is replaced by a resize or freed by closing. A width
  // of 640 gives a pitch of 2560 bytes.
  return ClientPixels{pixels_.data(), static_cast<std::ptrdiff_t>(width_) * 4, width_, height_};
}

std::uint64_t Window::Invalidate(const RECT& area) {
  if (child_) throw std::logic_error("Invalidate on a child window");
  // A ticket is issued even when nothing visible changed or the window is closed; the next
  // CompleteAll completes it all the same.
  const std::uint64_t ticket = Presentation::Issue();
  RECT visible = Intersect(area, RECT{0, 0, width_, height_});
  if (!closed_ && !IsEmpty(visible)) {
    // dirtyArea_ has meaning only while dirty_ is set. It is one bounding box: {0, 0, 10, 10} and
    // {20, 20, 30, 30} become {0, 0, 30, 30}. Clipping to the client area first keeps the later
    // copy inside the buffer.
    dirtyArea_ = dirty_ ? Union(dirtyArea_, visible) : visible;
    dirty_ = true;
  }
  return ticket;
}

void Window::MarkAllDirty() {
  dirtyArea_ = RECT{0, 0, width_, height_};
  dirty_ = true;
}

void Window::OnResized(int width, int height) {
  // ResizeBuffer throws for a side below 1, so such reports are dropped.
  if (closed_ || child_ || width <= 0 || height <= 0) return;
  // The event that follows SetClientSize usually repeats a size the buffer already has.
  if (width == width_ && height == height_) return;
  ResizeBuffer(width, height);
}

void Window::OnExposed() {
  if (closed_ || child_) return;
  MarkAllDirty();
}

void Window::ResizeBuffer(int width, int height) {
  CheckSize(width, height, 1);
  // Allocated before any member changes, so a failed allocation leaves the window as it was.
  std::vector<std::uint32_t> resized(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBackground);
  const int keepW = std::min(width, width_);
  const int keepH = std::min(height, height_);
  // Rows are copied one by one because their length changes. Going from 4x3 to 6x2 keeps 4 columns
  // and 2 rows: row 1 moves from index 4 to index 6, and columns 4 and 5 stay background.
  for (int y = 0; y < keepH && !pixels_.empty(); ++y)
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_, keepW,
                resized.begin() + static_cast<std::ptrdiff_t>(y) * width);
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
  // The old dirty area may reach past a smaller buffer, so it is replaced by the whole new one.
  MarkAllDirty();
}

void Window::PushPending() {
  if (!dirty_ || closed_ || child_) {
    dirty_ = false;
    return;
  }
  VideoSystem::RequireHostThread("Window::PushPending");
  dirty_ = false;
  // Asked for on each push, since SDL's window surface becomes invalid when the window is resized.
  SDL_Surface* target = SDL_GetWindowSurface(sdl_);
  if (!target) return;
  // Wraps pixels_ without copying, so freeing this surface leaves the buffer alone.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width_, height_, 32, width_ * 4,
                                                           SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect rect{dirtyArea_.left, dirtyArea_.top, dirtyArea_.right - dirtyArea_.left,
                dirtyArea_.bottom - dirtyArea_.top};
  SDL_Rect placed = rect;
  // SDL writes the clipped destination back into `placed`, so the update below covers only what
  // was copied.
  SDL_BlitSurface(source, &rect, target, &placed);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurfaceRects(sdl_, &placed, 1);
}

}  // namespace Orvane::System::Window
