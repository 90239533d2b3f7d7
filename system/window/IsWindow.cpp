// user32's window-handle check, answered from the window registry (whose
// handles are never reused, so a destroyed window's handle stays stale).
#include "orvane/input/platform/WinUser.h"
#include "system/window/Window.h"

namespace Orvane {

BOOL IsWindow(HWND hWnd) { return System::Window::Window::FromHandle(hWnd) ? TRUE : FALSE; }

}  // namespace Orvane
