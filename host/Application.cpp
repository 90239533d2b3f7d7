/*
 * Forwards each call to the window and raster systems and keeps no state of its own, so nothing
 * here needs an Application object.
 */
#include "host/Application.h"

#include "system/display/raster/RasterThreads.h"
#include "system/window/EventPump.h"
#include "system/window/VideoSystem.h"

namespace Orvane {

void Application::DoEvents() { System::Window::EventPump::Pump(); }

bool Application::IsHeadless() { return System::Window::VideoSystem::IsHeadless(); }

void Application::SetDrawingThreads(int count) noexcept { System::Raster::SetRasterThreads(count); }

int Application::DrawingThreads() noexcept { return System::Raster::RasterThreads(); }

}  // namespace Orvane
