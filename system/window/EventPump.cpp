/*
 * Drains SDL's event queue, passing each event to the keyboard state first and then, for window
 * and quit events, to the windows concerned. Presentation::CompleteAll runs once per pump, after
 * the queue is empty.
 */
#include "system/window/EventPump.h"

#include <SDL.h>

#include "system/input/KeyboardState.h"
#include "system/window/Presentation.h"
#include "system/window/VideoSystem.h"
#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Window {

namespace {

void HandleWindowEvent(const SDL_WindowEvent& event) {
  Window* window = WindowRegistry::FindBySdlId(event.windowID);
  // A queued event can outlive its window; one whose id is no longer registered is dropped.
  if (!window) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      WindowRegistry::SetFocused(window->Handle());
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Focus is cleared only if this window still holds it. When B's gain arrives before A's
      // loss, the loss must not take the focus from B.
      if (WindowRegistry::Focused() == window->Handle()) WindowRegistry::SetFocused(nullptr);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window->OnResized(event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      window->OnExposed();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      window->Close();
      break;
    default:
      break;
  }
}

// A request to end the session (the last window's close button, SIGINT or
// SIGTERM) closes every top-level window, so that each host loop ends.
void CloseAll() {
  for (Window* window : WindowRegistry::Stack()) window->Close();
}

}  // namespace

void EventPump::Pump() {
  VideoSystem::Ensure();
  VideoSystem::RequireHostThread("EventPump::Pump");
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    Input::KeyboardState::Handle(event);
    if (event.type == SDL_WINDOWEVENT)
      HandleWindowEvent(event.window);
    else if (event.type == SDL_QUIT)
      CloseAll();
  }
  Presentation::CompleteAll();
}

}  // namespace Orvane::System::Window
