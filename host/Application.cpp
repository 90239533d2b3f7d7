#include "host/Application.h"

#include "system/window/EventPump.h"

namespace Orvane {

void Application::DoEvents() { System::Window::EventPump::Pump(); }

}  // namespace Orvane
