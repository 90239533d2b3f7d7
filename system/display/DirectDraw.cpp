/*
 * Implements the DirectDraw object: it checks what callers ask for, takes and gives up full-screen
 * exclusive use of the screen, reports and sets the display mode, and makes clippers and surfaces.
 * Entry points run their bodies inside Entry and leave through Fail when a check does not hold.
 * Most need Initialize first, and CreateSurface also needs a successful SetCooperativeLevel. The
 * exclusive flag and the window handle set there decide whether a mode may be set, whether a
 * flipping primary may be made, and which mode sizes it. Screen holds the state shared between
 * DirectDraw objects.
 */
#include "system/display/DirectDraw.h"

#include <SDL.h>

#include <cstdio>

#include "orvane/graphics/platform/Direct3D7.h"
#include "system/display/Clipper.h"
#include "system/display/Direct3DFactory.h"
#include "system/display/DisplayHardware.h"
#include "system/display/Screen.h"
#include "system/display/Surface.h"
#include "system/display/TraceText.h"
#include "system/window/VideoSystem.h"
#include "system/window/Window.h"

namespace Orvane::System::Display {

namespace {

using Com::Fail;

// Largest side and largest pixel block of a surface.
constexpr DWORD kMaxSide = 16384;
// 256 MiB, or 268,435,456 bytes. The side limit alone would let through 16384 x 16384 at four
// bytes a pixel, which is 1 GiB.
constexpr std::int64_t kMaxBytes = std::int64_t{256} << 20;
constexpr DWORD kMaxBackBuffers = 8;

// The bits a caller may pass. DDSCAPS_VISIBLE, DDSCAPS_FRONTBUFFER and DDSCAPS_BACKBUFFER are
// absent because MakeSurface sets them itself; a request that carries one fails with
// DDERR_INVALIDCAPS.
constexpr DWORD kSupportedCaps = DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE |
                                 DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY |
                                 DDSCAPS_WRITEONLY | DDSCAPS_OWNDC | DDSCAPS_ALLOCONLOAD | DDSCAPS_LOCALVIDMEM |
                                 DDSCAPS_NONLOCALVIDMEM;
constexpr DWORD kSupportedCaps2 = DDSCAPS2_HINTDYNAMIC | DDSCAPS2_HINTSTATIC | DDSCAPS2_TEXTUREMANAGE |
                                  DDSCAPS2_OPAQUE | DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_DONOTPERSIST;
// A description with any other field flagged is refused, so a caller learns that the field would
// have had no effect.
constexpr DWORD kSupportedDescFlags =
    DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;

// Tested in two ways: both bits together are a contradiction, and either bit rules out a managed
// texture.
constexpr DWORD kMemoryCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
constexpr DWORD kManaged = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE;

// Accepts exactly three layouts: 32-bit 8-8-8 with or without alpha in the top byte, and 16-bit
// 5-6-5. The alpha mask counts only when DDPF_ALPHAPIXELS is set. A 32-bit format with that flag
// and an alpha mask other than 0xFF000000 falls past both blocks to the last Fail.
PixelFormat ParsePixelFormat(const DDPIXELFORMAT& pf) {
  if ((pf.dwFlags & ~(DDPF_RGB | DDPF_ALPHAPIXELS)) != 0 || !(pf.dwFlags & DDPF_RGB)) Fail(DDERR_INVALIDPIXELFORMAT);
  const bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
  if (pf.dwRGBBitCount == 32 && pf.dwRBitMask == 0x00FF0000u && pf.dwGBitMask == 0x0000FF00u &&
      pf.dwBBitMask == 0x000000FFu) {
    if (!alpha) return PixelFormat::X8R8G8B8;
    if (pf.dwRGBAlphaBitMask == 0xFF000000u) return PixelFormat::A8R8G8B8;
  }
  if (pf.dwRGBBitCount == 16 && !alpha && pf.dwRBitMask == 0xF800u && pf.dwGBitMask == 0x07E0u &&
      pf.dwBBitMask == 0x001Fu)
    return PixelFormat::R5G6B5;
  Fail(DDERR_INVALIDPIXELFORMAT);
}

void CheckSize(DWORD width, DWORD height, PixelFormat format, DWORD caps) {
  // A side that came from a negative number is a malformed request, not a
  // large one.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) Fail(DDERR_INVALIDPARAMS);
  if (width > kMaxSide) Fail(DDERR_TOOBIGWIDTH);
  if (height > kMaxSide) Fail(DDERR_TOOBIGHEIGHT);
  // At four bytes a pixel, 8192 x 8192 comes to exactly kMaxBytes and passes, as the test is for
  // greater; 16384 x 8192 comes to 512 MiB and fails, though each side is within its limit.
  const std::int64_t bytes = std::int64_t{width} * BytesPerPixel(format) * std::int64_t{height};
  if (bytes > kMaxBytes) Fail(caps & DDSCAPS_VIDEOMEMORY ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY);
}

// Checks the combination of capabilities a description asks for.
void CheckCaps(DWORD caps, DWORD caps2) {
  // Unknown bits go first, so the rules below deal only with combinations of supported ones.
  if ((caps & ~kSupportedCaps) || (caps2 & ~kSupportedCaps2)) Fail(DDERR_INVALIDCAPS);
  if ((caps & kMemoryCaps) == kMemoryCaps) Fail(DDERR_INVALIDCAPS);
  // A managed texture has its memory chosen for it, so it must be a texture and may name neither
  // memory. WithMemory relies on this and adds no memory bits to it.
  if (caps2 & kManaged) {
    if (!(caps & DDSCAPS_TEXTURE) || (caps & kMemoryCaps)) Fail(DDERR_INVALIDCAPS);
  }
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE)) Fail(DDERR_INVALIDCAPS);
  }
  // Flipping is for a complex primary only. MakeSurface ties the back-buffer count to
  // DDSCAPS_FLIP, so back buffers can't reach its plain-surface path.
  if ((caps & DDSCAPS_FLIP) && !((caps & DDSCAPS_COMPLEX) && (caps & DDSCAPS_PRIMARYSURFACE)))
    Fail(DDERR_INVALIDCAPS);
}

// Video memory unless system memory or the texture store was asked for.
DWORD WithMemory(DWORD caps, DWORD caps2) {
  // CheckCaps has already refused system and video memory together, so returning here can't leave
  // both set.
  if (caps & DDSCAPS_SYSTEMMEMORY) return caps;
  if (caps2 & kManaged) return caps;
  return caps | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
}

std::string DescribeFormat(const DDPIXELFORMAT& format) {
  return "format={size=" + std::to_string(format.dwSize) + " flags=" + Hex(format.dwFlags) +
         " fourcc=" + Hex(format.dwFourCC) + " bits=" + std::to_string(format.dwRGBBitCount) + " a=" + Hex(format.dwRGBAlphaBitMask) +
         " r=" + Hex(format.dwRBitMask) + " g=" + Hex(format.dwGBitMask) + " b=" + Hex(format.dwBBitMask) + "}";
}

// What a caller asked for, the pixel format when it gives one.
std::string DescribeDesc(const DDSURFACEDESC2* desc) {
  // Null is handled here because the check in CreateSurface's body does not cover the lambda that
  // describes the call.
  if (!desc) return "desc=null";
  return "size=" + std::to_string(desc->dwSize) + " flags=" + Hex(desc->dwFlags) +
         " caps=" + Hex(desc->ddsCaps.dwCaps) + " caps2=" + Hex(desc->ddsCaps.dwCaps2) +
         " width=" + std::to_string(desc->dwWidth) + " height=" + std::to_string(desc->dwHeight) +
         " backBuffers=" + std::to_string(desc->dwBackBufferCount) +
         (desc->dwFlags & DDSD_PIXELFORMAT ? " " + DescribeFormat(desc->ddpfPixelFormat) : std::string());
}

}  // namespace

void DirectDraw::RequireInitialized() const {
  if (!initialized_) Fail(DDERR_NOTINITIALIZED);
}

// An object released while exclusive must not leave the screen claimed or its window full screen.
void DirectDraw::ReleaseResources() noexcept { LeaveExclusive(); }

void DirectDraw::LeaveExclusive() noexcept {
  // Does nothing unless this object is exclusive, so both release and a change to the normal level
  // can call it freely. The flag is cleared before the window is touched, and the claim on Screen
  // is given up even when the window no longer exists. The catch is needed because an exception
  // leaving a noexcept function ends the program.
  if (!exclusive_) return;
  exclusive_ = false;
  Screen::ReleaseExclusive(this);
  if (Window::Window* window = Window::Window::FromHandle(window_)) {
    try {
      if (window->IsTopLevel()) window->SetFullScreen(false);
    } catch (...) {
      // The window stays as it is when it cannot be touched from here.
    }
  }
}

void DirectDraw::PrimaryReleased(Surface* primary) noexcept {
  // Only the surface on record clears the record; the release of another one leaves it alone.
  // Until it is cleared, MakeSurface refuses a second primary.
  if (primary_ == primary) primary_ = nullptr;
}

HRESULT DirectDraw::QueryOther(REFIID riid, void** ppv) {
  // The Direct3D object keeps this one counted, so it may outlive the caller's own DirectDraw
  // reference.
  if (riid == IID_IDirect3D7) return CreateDirect3D(this, riid, ppv);
  return E_NOINTERFACE;
}

HRESULT DirectDraw::Initialize(GUID* lpGUID) {
  return Entry("IDirectDraw7::Initialize", [&] {
    // Works once per object. A null GUID pointer and GUID_NULL both mean the active display.
    if (initialized_) Fail(DDERR_ALREADYINITIALIZED);
    // Only the active display exists.
    if (lpGUID && !(*lpGUID == GUID_NULL)) Fail(DDERR_INVALIDDIRECTDRAWGUID);
    // Comes before the flag is set, so if the video system fails to start, the object stays
    // uninitialized and Initialize can be tried again.
    Window::VideoSystem::Ensure();
    initialized_ = true;
    return DD_OK;
  });
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* lpdddi, DWORD dwFlags) {
  return Entry("IDirectDraw7::GetDeviceIdentifier", [&] {
    if (!lpdddi || (dwFlags & ~DDGDI_GETHOSTIDENTIFIER)) Fail(DDERR_INVALIDPARAMS);
    RequireInitialized();
    *lpdddi = DDDEVICEIDENTIFIER2{};
    // SDL_GetVersion gives the version of the SDL library running now, which may differ from the
    // headers built against.
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    std::snprintf(lpdddi->szDriver, sizeof lpdddi->szDriver, "orvane-display");
    std::snprintf(lpdddi->szDescription, sizeof lpdddi->szDescription,
                  "Orvane software renderer on SDL %u.%u.%u (%s video)", sdl.major, sdl.minor, sdl.patch,
                  Window::VideoSystem::DriverName().c_str());
    // Four 16-bit parts, highest first: this value reads as 0.1.0.0.
    lpdddi->liDriverVersion = (LONGLONG{0} << 48) | (LONGLONG{1} << 32);
    lpdddi->guidDeviceIdentifier = GUID{0x6f72760e, 0x0d15, 0x4c41, {0x8e, 0x2a, 0x53, 0x6f, 0x66, 0x74, 0x52, 0x64}};
    return DD_OK;
  });
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD dwFlags) {
  return Entry(
      "IDirectDraw7::SetCooperativeLevel", [&] { return "hwnd=" + Text(hWnd) + " flags=" + Hex(dwFlags); },
      [&] {
        RequireInitialized();
        constexpr DWORD kKnown = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL |
                                 DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX | DDSCL_MULTITHREADED | DDSCL_FPUSETUP |
                                 DDSCL_FPUPRESERVE;
        if (dwFlags & ~kKnown) Fail(DDERR_INVALIDPARAMS);
        const bool normal = (dwFlags & DDSCL_NORMAL) != 0;
        const bool fullScreen = (dwFlags & DDSCL_FULLSCREEN) != 0;
        const bool exclusive = (dwFlags & DDSCL_EXCLUSIVE) != 0;
        // Leaves two choices: DDSCL_NORMAL alone, or DDSCL_FULLSCREEN and DDSCL_EXCLUSIVE
        // together. The first test refuses neither and both, the second refuses one of the pair
        // without the other. For example, DDSCL_EXCLUSIVE alone passes the first test, as false
        // differs from true, and fails the second.
        if (normal == (fullScreen || exclusive) || fullScreen != exclusive) Fail(DDERR_INVALIDPARAMS);
        if ((dwFlags & DDSCL_ALLOWMODEX) && !exclusive) Fail(DDERR_INVALIDPARAMS);
        Window::Window* window = hWnd ? Window::Window::FromHandle(hWnd) : nullptr;
        // A null window is accepted at the normal level, but a handle that is given must belong to
        // a live window.
        if (hWnd && !window) Fail(DDERR_INVALIDPARAMS);

        if (normal) {
          LeaveExclusive();
        } else {
          if (!window || !window->IsTopLevel()) Fail(DDERR_INVALIDPARAMS);
          // The claim is taken before the window changes, so a refusal leaves the window as it
          // was.
          if (!Screen::AcquireExclusive(this, hWnd)) Fail(DDERR_EXCLUSIVEMODEALREADYSET);
          try {
            window->SetFullScreen(true);
          } catch (...) {
            // An object that was exclusive before this call keeps its claim; only a claim first
            // taken here is given back.
            if (!exclusive_) Screen::ReleaseExclusive(this);
            throw;
          }
          // Exclusive mode is moving to another window. The member still names the old one, which
          // is why it is overwritten only at the end.
          if (exclusive_ && window_ != hWnd) {
            if (Window::Window* previous = Window::Window::FromHandle(window_)) previous->SetFullScreen(false);
          }
          exclusive_ = true;
        }
        levelSet_ = true;
        window_ = hWnd;
        return DD_OK;
      });
}

HRESULT DirectDraw::TestCooperativeLevel() {
  return Entry("IDirectDraw7::TestCooperativeLevel", [&] {
    RequireInitialized();
    // An exclusive object answers for its own window: once that is gone, exclusive mode counts as
    // lost. Any other object reports whether someone holds the screen.
    if (exclusive_) return Window::Window::FromHandle(window_) ? DD_OK : DDERR_NOEXCLUSIVEMODE;
    return Screen::ExclusiveWindow() ? DDERR_EXCLUSIVEMODEALREADYSET : DD_OK;
  });
}

HRESULT DirectDraw::SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags) {
  return Entry(
      "IDirectDraw7::SetDisplayMode",
      [&] {
        return std::to_string(dwWidth) + "x" + std::to_string(dwHeight) + "x" + std::to_string(dwBPP) + " rate=" +
               std::to_string(dwRefreshRate) + " flags=" + Hex(dwFlags);
      },
      [&] {
        RequireInitialized();
        if (dwFlags & ~DDSDM_STANDARDVGAMODE) Fail(DDERR_INVALIDPARAMS);
        // The desktop's own mode is not ours to change: only a full-screen
        // window gets a mode of its own.
        if (!exclusive_) Fail(DDERR_NOEXCLUSIVEMODE);
        const DisplayMode mode{dwWidth, dwHeight, dwBPP, dwRefreshRate};
        // The VGA flag is a known one, so it passes the flag check above, but no such mode is
        // offered and it fails here as an invalid mode.
        if ((dwFlags & DDSDM_STANDARDVGAMODE) || (dwBPP != 16 && dwBPP != 32) || !DisplayHardware::Offers(mode))
          Fail(DDERR_INVALIDMODE);
        // The mode is looked up with the rate as given, zero included; a zero rate is then
        // recorded as 60.
        Screen::SetMode(this, DisplayMode{dwWidth, dwHeight, dwBPP, dwRefreshRate ? dwRefreshRate : 60});
        return DD_OK;
      });
}

HRESULT DirectDraw::RestoreDisplayMode() {
  return Entry("IDirectDraw7::RestoreDisplayMode", [&] {
    RequireInitialized();
    Screen::RestoreMode(this);
    return DD_OK;
  });
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* lpDDSurfaceDesc2) {
  return Entry("IDirectDraw7::GetDisplayMode", [&] {
    if (!lpDDSurfaceDesc2 || lpDDSurfaceDesc2->dwSize != DDSURFACEDESC2_SIZE) Fail(DDERR_INVALIDPARAMS);
    RequireInitialized();
    const DisplayMode mode = Screen::CurrentMode();
    *lpDDSurfaceDesc2 = DDSURFACEDESC2{};
    // The reset above wiped the size the caller had filled in, so it is put back.
    lpDDSurfaceDesc2->dwSize = DDSURFACEDESC2_SIZE;
    lpDDSurfaceDesc2->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    lpDDSurfaceDesc2->dwWidth = mode.width;
    lpDDSurfaceDesc2->dwHeight = mode.height;
    // Bytes in a row: 640 pixels at 16 bits give 640 * 2 = 1280.
    lpDDSurfaceDesc2->lPitch = static_cast<LONG>(mode.width * (mode.bitsPerPixel / 8));
    lpDDSurfaceDesc2->dwRefreshRate = mode.refreshRate;
    lpDDSurfaceDesc2->ddpfPixelFormat = Surface::FormatRecord(DisplayFormat(mode.bitsPerPixel));
    return DD_OK;
  });
}

HRESULT DirectDraw::CreateClipper(DWORD dwFlags, IDirectDrawClipper** lplpDDClipper, IUnknown* pUnkOuter) {
  return Entry("IDirectDraw7::CreateClipper", [&] {
    if (!lplpDDClipper) Fail(DDERR_INVALIDPARAMS);
    *lplpDDClipper = nullptr;
    // The result is nulled before this and the later checks, so a failed call leaves the caller no
    // stale pointer.
    if (pUnkOuter) Fail(CLASS_E_NOAGGREGATION);
    if (dwFlags != 0) Fail(DDERR_INVALIDPARAMS);
    RequireInitialized();
    *lplpDDClipper = new Clipper;
    return DD_OK;
  });
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* lpDDSurfaceDesc2, IDirectDrawSurface7** lplpDDSurface,
                                  IUnknown* pUnkOuter) {
  return Entry(
      "IDirectDraw7::CreateSurface", [&] { return DescribeDesc(lpDDSurfaceDesc2); },
      [&] {
        if (!lplpDDSurface) Fail(DDERR_INVALIDPARAMS);
        *lplpDDSurface = nullptr;
        if (pUnkOuter) Fail(CLASS_E_NOAGGREGATION);
        if (!lpDDSurfaceDesc2 || lpDDSurfaceDesc2->dwSize != DDSURFACEDESC2_SIZE) Fail(DDERR_INVALIDPARAMS);
        RequireInitialized();
        // The level must have been set on this object; either kind will do, and going back to
        // normal keeps it set.
        if (!levelSet_) Fail(DDERR_NOCOOPERATIVELEVELSET);
        // The surface stays owned here until Detach hands its reference to the caller.
        ComPtr<Surface> surface = MakeSurface(*lpDDSurfaceDesc2);
        *lplpDDSurface = static_cast<IDirectDrawSurface7*>(surface.Detach());
        return DD_OK;
      });
}

ComPtr<Surface> DirectDraw::MakeSurface(const DDSURFACEDESC2& desc) {
  if (desc.dwFlags & ~kSupportedDescFlags) Fail(DDERR_INVALIDPARAMS);
  // Without DDSD_CAPS a description asks for a plain off-screen surface.
  const DWORD caps = desc.dwFlags & DDSD_CAPS ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  const DWORD caps2 = desc.dwFlags & DDSD_CAPS ? desc.ddsCaps.dwCaps2 : 0;
  CheckCaps(caps, caps2);
  const bool sized = (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != 0;
  const bool backBuffers = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) != 0;
  // The count and DDSCAPS_FLIP must come together; either without the other is refused.
  if (backBuffers != ((caps & DDSCAPS_FLIP) != 0)) Fail(DDERR_INVALIDPARAMS);

  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // The screen itself: its size and format are the display mode's.
    if (sized) Fail(DDERR_INVALIDPARAMS);
    if (desc.dwFlags & DDSD_PIXELFORMAT) Fail(DDERR_INVALIDPIXELFORMAT);
    if (primary_) Fail(DDERR_PRIMARYSURFACEALREADYEXISTS);
    // Both this object's flag and Screen must agree before the primary takes the exclusive window
    // and the current mode. Otherwise it stands for the whole desktop and has no window.
    const bool fullScreen = exclusive_ && Screen::IsExclusiveOwner(this);
    if ((caps & DDSCAPS_FLIP) && !fullScreen) Fail(DDERR_NOEXCLUSIVEMODE);
    if (backBuffers && (desc.dwBackBufferCount == 0 || desc.dwBackBufferCount > kMaxBackBuffers))
      Fail(DDERR_INVALIDPARAMS);
    const DisplayMode mode = fullScreen ? Screen::CurrentMode() : Screen::DesktopMode();
    const PixelFormat format = DisplayFormat(mode.bitsPerPixel);
    const HWND screenWindow = fullScreen ? window_ : nullptr;
    const auto width = static_cast<std::int32_t>(mode.width);
    const auto height = static_cast<std::int32_t>(mode.height);

    const DWORD frontCaps =
        WithMemory(caps, caps2) | DDSCAPS_VISIBLE | (caps & DDSCAPS_FLIP ? DDSCAPS_FRONTBUFFER : 0);
    auto front = ComPtr<Surface>::Attach(
        new Surface(*this, Surface::Role::Primary, frontCaps, caps2, width, height, format, screenWindow));
    if (backBuffers) {
      // The chain holds together from the front: each surface its next.
      const DWORD chainCaps = WithMemory(caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE), caps2);
      // Walks along the chain as it grows. With two back buffers the front holds the first and the
      // first holds the second; only the first is marked DDSCAPS_BACKBUFFER.
      Surface* last = front.Get();
      for (DWORD i = 0; i < desc.dwBackBufferCount; ++i) {
        const DWORD backCaps = chainCaps | (i == 0 ? DDSCAPS_BACKBUFFER : 0);
        auto back = ComPtr<Surface>::Attach(
            new Surface(*this, Surface::Role::BackBuffer, backCaps, caps2, width, height, format, nullptr));
        // Taken before the move, which leaves the smart pointer empty.
        Surface* next = back.Get();
        last->Attach(std::move(back));
        last = next;
      }
    }
    // Recorded only once the whole chain exists, so a failure while building it leaves no primary
    // on record. The pointer is not counted: the caller owns the surface.
    primary_ = front.Get();
    return front;
  }

  if (!(desc.dwFlags & DDSD_WIDTH) || !(desc.dwFlags & DDSD_HEIGHT)) Fail(DDERR_INVALIDPARAMS);
  // Without a format of its own, a surface takes that of the current mode when exclusive,
  // otherwise that of the desktop. The size check follows because the byte count depends on the
  // format.
  const PixelFormat format = desc.dwFlags & DDSD_PIXELFORMAT
                                 ? ParsePixelFormat(desc.ddpfPixelFormat)
                                 : DisplayFormat((exclusive_ ? Screen::CurrentMode() : Screen::DesktopMode()).bitsPerPixel);
  CheckSize(desc.dwWidth, desc.dwHeight, format, caps);
  return ComPtr<Surface>::Attach(new Surface(*this, Surface::Role::Plain, WithMemory(caps, caps2), caps2,
                                             static_cast<std::int32_t>(desc.dwWidth),
                                             static_cast<std::int32_t>(desc.dwHeight), format, nullptr));
}

}  // namespace Orvane::System::Display
