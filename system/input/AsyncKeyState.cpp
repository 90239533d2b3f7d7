// user32's asynchronous key state, answered from the window system's key
// events.
#include "orvane/input/platform/WinUser.h"
#include "system/input/KeyboardState.h"

namespace Orvane {

SHORT GetAsyncKeyState(int vKey) { return System::Input::KeyboardState::Query(vKey); }

}  // namespace Orvane
