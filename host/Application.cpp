#include "host/Application.h"

#include "system/window/EventPump.h"
#include "system/window/VideoSystem.h"

namespace Orvane {

void Application::DoEvents() { System::Window::EventPump::Pump(); }

bool Application::IsHeadless() { return System::Window::VideoSystem::IsHeadless(); }

}  // namespace Orvane
