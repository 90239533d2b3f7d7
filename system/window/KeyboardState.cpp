#include "system/window/KeyboardState.h"

namespace Orvane::System::Window {

void KeyboardState::Handle(const SDL_Event&) noexcept {}

}  // namespace Orvane::System::Window
