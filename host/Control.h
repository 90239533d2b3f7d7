#pragma once
// A control: a window of the host with a handle, a client area and a place
// on the screen. Forms are top-level controls; a child control covers a
// rectangle of its parent's client area and has a handle of its own.
#include <memory>

#include "base/Export.h"
#include "host/Geometry.h"
#include "base/Handles.h"

namespace Orvane::System::Window {
class Window;
}

namespace Orvane {

class Bitmap;

class ORVANE_API Control {
 public:
  // A child control covering `bounds` of `parent`'s client area.
  Control(Control& parent, const Rectangle& bounds);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The window handle; stale (recognised as such, never followed) once the
  // control's window is closed.
  HWND Handle() const noexcept;
  // (0, 0, client width, client height).
  Rectangle ClientRectangle() const noexcept;
  Orvane::Size ClientSize() const noexcept;
  void SetClientSize(Orvane::Size size);
  // A form: the client area's origin on the screen; a child: its position
  // in the parent's client area.
  Point Location() const;
  void SetLocation(Point location);
  // A point of the client area in screen coordinates.
  Point PointToScreen(Point client) const;
  // Copies the control's client pixels (as shown) into `targetBounds` of
  // `bitmap`, clipped to the bitmap.
  void DrawToBitmap(Bitmap& bitmap, const Rectangle& targetBounds) const;

  // The window system's window behind the control.
  System::Window::Window& NativeWindow() const noexcept { return *window_; }

 protected:
  explicit Control(std::unique_ptr<System::Window::Window> window);

 private:
  std::unique_ptr<System::Window::Window> window_;
};

}  // namespace Orvane
