// user32's asynchronous key state, answered from the window system's key
// events.
#include "orvane/input/platform/WinUser.h"
#include "system/window/KeyboardState.h"

namespace Orvane {

SHORT GetAsyncKeyState(int vKey) { return System::Window::KeyboardState::Query(vKey); }

}  // namespace Orvane
