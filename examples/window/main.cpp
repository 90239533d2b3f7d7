// Opens a window and shows a moving pattern in it: each frame is drawn into
// an off-screen surface and blitted to the primary surface, which a clipper
// keeps to the window's client area.
//
// With a display it runs until the window is closed; without one (SDL's
// off-screen driver) it runs a fixed number of frames and exits.
// --frames N runs N frames in either case.
//
// The pattern: red is (x + frame) mod 256, green is y mod 256, blue 0x80.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/Application.h"
#include "host/Form.h"
#include "orvane/graphics/platform/DirectDraw7.h"
#include "orvane/platform/ComPtr.h"
#include "system/window/VideoSystem.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr long kHeadlessFrames = 120;

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
    std::exit(1);
  }
}

void DrawPattern(IDirectDrawSurface7* surface, long frame) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), "Lock");
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch);
    for (DWORD x = 0; x < desc.dwWidth; ++x)
      row[x] = 0xFF000000u | static_cast<std::uint32_t>((x + frame) & 0xFF) << 16 | (y & 0xFF) << 8 | 0x80u;
  }
  Check(surface->Unlock(nullptr), "Unlock");
}

}  // namespace

int main(int argc, char** argv) {
  long frames = -1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::strtol(argv[i + 1], nullptr, 10);

  Orvane::Form form("Orvane window", {kWidth, kHeight});
  form.Show();
  if (frames < 0 && Orvane::System::Window::VideoSystem::IsHeadless()) frames = kHeadlessFrames;

  ComPtr<IDirectDraw7> ddraw;
  Check(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, ddraw.putVoid()),
        "CoCreateInstance");
  Check(ddraw->Initialize(nullptr), "Initialize");
  Check(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), "SetCooperativeLevel");

  DDSURFACEDESC2 primaryDesc{};
  primaryDesc.dwSize = 124;
  primaryDesc.dwFlags = DDSD_CAPS;
  primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ComPtr<IDirectDrawSurface7> primary;
  Check(ddraw->CreateSurface(&primaryDesc, primary.put(), nullptr), "CreateSurface (primary)");
  ComPtr<IDirectDrawClipper> clipper;
  Check(ddraw->CreateClipper(0, clipper.put(), nullptr), "CreateClipper");
  Check(clipper->SetHWnd(0, form.Handle()), "SetHWnd");
  Check(primary->SetClipper(clipper.Get()), "SetClipper");

  DDSURFACEDESC2 frameDesc{};
  frameDesc.dwSize = 124;
  frameDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  frameDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  frameDesc.dwWidth = kWidth;
  frameDesc.dwHeight = kHeight;
  ComPtr<IDirectDrawSurface7> frame;
  Check(ddraw->CreateSurface(&frameDesc, frame.put(), nullptr), "CreateSurface (frame)");

  const Orvane::Point origin = form.PointToScreen({0, 0});
  std::printf("window at %d,%d\n", origin.X, origin.Y);
  std::fflush(stdout);

  long shown = 0;
  for (long n = 0; frames < 0 || n < frames; ++n) {
    Orvane::Application::DoEvents();
    if (form.IsClosed()) break;
    DrawPattern(frame.Get(), n);
    const Orvane::Point at = form.PointToScreen({0, 0});
    RECT dest{at.X, at.Y, at.X + kWidth, at.Y + kHeight};
    // A frame still on its way to the screen is not waited for: this one
    // is dropped and the next is drawn.
    const HRESULT hr = primary->Blt(&dest, frame.Get(), nullptr, DDBLT_DONOTWAIT, nullptr);
    if (hr == DDERR_WASSTILLDRAWING) continue;
    Check(hr, "Blt");
    ++shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  Orvane::Application::DoEvents();
  std::printf("frames shown: %ld\n", shown);
  return 0;
}
