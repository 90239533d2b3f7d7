/*
 * Implements a surface as a block of memory that blits, locks and device contexts work on
 * directly. Calls that reach the pixels first check their arguments, loss and existing locks, then
 * finish the draws held against the surface, then settle or refuse busy work, and only then go
 * ahead. On a primary surface, the written area is also copied to the windows that show it, and
 * the ticket this returns tells Busy whether the frame is still in flight. Drawing under way is
 * counted by BeginWrite and EndWrite, which a waiting call sleeps on.
 */
#include "system/display/Surface.h"

#include <algorithm>

#include "system/display/Blitter.h"
#include "system/display/Clipper.h"
#include "system/display/DirectDraw.h"
#include "system/display/DisplayHardware.h"
#include "system/display/Screen.h"
#include "system/display/TraceText.h"
#include "system/window/Presentation.h"
#include "system/window/Window.h"
#include "system/window/WindowRegistry.h"

namespace Orvane::System::Display {

namespace {

using Com::Fail;

// In bytes. Each row is rounded up to a multiple of this: 650 pixels at 2 bytes are 1300 bytes,
// and the pitch becomes 1344. Code that walks rows must therefore use the pitch and not the width.
constexpr std::int64_t kRowAlignment = 64;

bool IsEmpty(const RECT& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give all zeros rather than an inverted rectangle, so callers can
// test the result with IsEmpty.
RECT Intersect(const RECT& a, const RECT& b) noexcept {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return IsEmpty(r) ? RECT{} : r;
}

// Looks only at the outer limits, so an inverted rectangle can pass; callers test IsEmpty as well.
bool Inside(const RECT& r, std::int32_t width, std::int32_t height) noexcept {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// A rectangle given by the caller, or the whole surface for none.
RECT RectOrWhole(const RECT* given, std::int32_t width, std::int32_t height) noexcept {
  return given ? *given : RECT{0, 0, width, height};
}

// Missing client pixels come through as a view with null bits, which Present tests before it
// copies.
PixelView AsView(const Window::ClientPixels& client) noexcept {
  return PixelView{reinterpret_cast<std::uint8_t*>(client.bits), static_cast<std::int32_t>(client.pitch),
                   client.width, client.height, PixelFormat::X8R8G8B8};
}

std::string DescribeBlt(const RECT* dest, const void* source, const RECT* sourceRect, DWORD flags) {
  return "dest=" + Text(dest) + " src=" + Text(source) + " srcRect=" + Text(sourceRect) + " flags=" + Hex(flags);
}

}  // namespace

// The memory size is worked out from pitch_, so pitch_ has to stay declared before memory_. The
// pixels start as zeros, and the surface belongs to the screen generation of this moment.
Surface::Surface(DirectDraw& owner, Role role, DWORD caps, DWORD caps2, std::int32_t width, std::int32_t height,
                 PixelFormat format, HWND screenWindow)
    : ComObject("DirectDrawSurface"),
      owner_(ComPtr<DirectDraw>::Share(&owner)),
      role_(role),
      caps_(caps),
      caps2_(caps2),
      width_(width),
      height_(height),
      pitch_(static_cast<std::int32_t>((std::int64_t{width} * BytesPerPixel(format) + kRowAlignment - 1) /
                                       kRowAlignment * kRowAlignment)),
      format_(format),
      memory_(static_cast<std::size_t>(std::int64_t{pitch_} * height)),
      screenWindow_(screenWindow),
      generation_(Screen::Generation()) {}

void Surface::ReleaseResources() noexcept {
  attached_.Reset();
  clipper_.Reset();
  // Swapping with an empty vector gives the memory back, which clear would not do. Empty memory
  // then marks a released surface: Pixels returns an empty view and blits refuse it as a source.
  std::vector<std::uint8_t>().swap(memory_);
  // The owner must hear of this while owner_ still holds it, so that reference is dropped last.
  if (IsPrimary()) owner_->PrimaryReleased(this);
  owner_.Reset();
}

// A8R8G8B8 adds its alpha mask and then falls through, since its colour masks are those of
// X8R8G8B8.
DDPIXELFORMAT Surface::FormatRecord(PixelFormat format) noexcept {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB;
  switch (format) {
    case PixelFormat::A8R8G8B8:
      pf.dwFlags |= DDPF_ALPHAPIXELS;
      pf.dwRGBAlphaBitMask = 0xFF000000u;
      [[fallthrough]];
    case PixelFormat::X8R8G8B8:
      pf.dwRGBBitCount = 32;
      pf.dwRBitMask = 0x00FF0000u;
      pf.dwGBitMask = 0x0000FF00u;
      pf.dwBBitMask = 0x000000FFu;
      break;
    case PixelFormat::R5G6B5:
      pf.dwRGBBitCount = 16;
      pf.dwRBitMask = 0xF800u;
      pf.dwGBitMask = 0x07E0u;
      pf.dwBBitMask = 0x001Fu;
      break;
  }
  return pf;
}

PixelView Surface::Pixels() noexcept {
  if (memory_.empty()) return PixelView{};
  return PixelView{memory_.data(), pitch_, width_, height_, format_};
}

// Each call needs its own EndWrite; until the count is back at zero, the surface is busy and
// waiting calls sleep.
void Surface::BeginWrite() noexcept { writers_.fetch_add(1); }

void Surface::EndWrite() noexcept {
  // An unmatched end is ignored rather than driving the count below zero.
  int count = writers_.load();
  // A failed exchange reloads count, so the loop retries with the current value. Afterwards count
  // is the number before this end, and 1 means that the last writer has left.
  while (count > 0 && !writers_.compare_exchange_weak(count, count - 1)) {
  }
  // Sequentially consistent with the waiter's count-in-then-check, so a
  // waiter either sees no writers or is seen here.
  if (count == 1 && waiters_.load() > 0) writers_.notify_all();
}

// A holder is listed once however often it draws, so a single ReleasePendingDraws removes it.
void Surface::HoldPendingDraws(IPendingDraws* draws) {
  if (std::find(pendingDraws_.begin(), pendingDraws_.end(), draws) == pendingDraws_.end())
    pendingDraws_.push_back(draws);
}

void Surface::ReleasePendingDraws(IPendingDraws* draws) noexcept { std::erase(pendingDraws_, draws); }

void Surface::FinishPendingDraws() {
  // The list is read afresh on each pass because FinishDraws may change it; an iterator kept
  // across the call could be left dangling.
  while (!pendingDraws_.empty()) {
    IPendingDraws* draws = pendingDraws_.back();
    // Finishing releases the hold; the erase keeps the loop finite even if
    // it did not.
    draws->FinishDraws();
    std::erase(pendingDraws_, draws);
  }
}

// Plain surfaces do not depend on the display mode and are never lost.
bool Surface::IsLostNow() const { return role_ != Role::Plain && generation_ != Screen::Generation(); }

// Three things make a surface busy: a switch of the simulated hardware, a primary's frame that is
// not complete, and writers still drawing.
bool Surface::Busy() const {
  if (DisplayHardware::BlitterBusy() || (IsPrimary() && DisplayHardware::PrimaryBusy())) return true;
  if (IsPrimary() && !Window::Presentation::IsComplete(presentation_)) return true;
  return writers_.load() > 0;
}

// On return no writer was counted at the last look. Without wait, a busy surface ends the call
// with DDERR_WASSTILLDRAWING before anything is written.
void Surface::SettleOrRefuse(bool wait) {
  if (!Busy()) return;
  if (!wait) Fail(DDERR_WASSTILLDRAWING);
  // Waiting: the frame in flight is handed to the window system now, and
  // drawing still going on is waited for. A busy state forced by the
  // simulated hardware ends for a waiting caller at once.
  if (IsPrimary() && !Window::Presentation::IsComplete(presentation_)) Window::Presentation::CompleteAll();
  // Must come before writers_ is read. In the other order the last EndWrite could find no waiter
  // and skip its notify while this thread goes to sleep on the old count.
  waiters_.fetch_add(1);
  for (int count = writers_.load(); count != 0; count = writers_.load()) writers_.wait(count);
  waiters_.fetch_sub(1);
}

// The part of this surface that a blit may write. Only a windowed primary whose clipper has a
// window is narrowed; an off-screen or full-screen surface is open as a whole, even with a clipper
// set.
RECT Surface::ClipRectangle() const {
  const RECT whole{0, 0, width_, height_};
  if (!IsPrimary() || !clipper_ || screenWindow_) return whole;
  HWND handle = clipper_->Window();
  if (!handle) return whole;
  Window::Window* window = Window::Window::FromHandle(handle);
  // A window that has gone away shows nothing.
  if (!window) return RECT{};
  return Intersect(whole, window->VisibleScreenArea());
}

// Copies the given part of the primary, in screen coordinates, to the windows that show it.
// Callers write to the surface's memory first, as this reads the pixels back from there.
void Surface::Present(const RECT& written) {
  if (IsEmpty(written) || memory_.empty()) return;
  const PixelView screen = Pixels();
  std::uint64_t ticket = 0;

  if (screenWindow_) {
    // Full-screen: the whole display mode is shown over the whole window.
    Window::Window* window = Window::Window::FromHandle(screenWindow_);
    // Pixels and invalidation belong to the top-level window, so a child window is shown through
    // its parent.
    Window::Window* top = window ? window->TopLevel() : nullptr;
    if (!top) return;
    const PixelView client = AsView(top->Pixels());
    if (!client.bits) return;
    // Scales the written area to the client area, rounding left and top down and right and bottom
    // up so that partly covered pixels are redrawn. With a 640-wide mode on a 1024-wide client,
    // 101 to 203 becomes 161 to 325. The products are taken in 64 bits so that they cannot
    // overflow.
    const RECT area{static_cast<LONG>(std::int64_t{written.left} * client.width / width_),
                    static_cast<LONG>(std::int64_t{written.top} * client.height / height_),
                    static_cast<LONG>((std::int64_t{written.right} * client.width + width_ - 1) / width_),
                    static_cast<LONG>((std::int64_t{written.bottom} * client.height + height_ - 1) / height_)};
    Blitter::Copy(client, RECT{0, 0, client.width, client.height}, screen, RECT{0, 0, width_, height_}, area);
    ticket = top->Invalidate(area);
  } else {
    // The desktop: each window shows the part of the screen under its
    // client area; through a clipper, only the clipper's window.
    std::vector<Window::Window*> targets;
    // If the clipper's window no longer exists, the list stays empty and nothing is shown; it does
    // not fall back to all windows.
    if (clipper_ && clipper_->Window()) {
      if (Window::Window* window = Window::Window::FromHandle(clipper_->Window()))
        if (Window::Window* top = window->TopLevel()) targets.push_back(top);
    } else {
      targets = Window::WindowRegistry::Stack();
    }
    for (Window::Window* top : targets) {
      const RECT shown = Intersect(written, top->VisibleScreenArea());
      if (IsEmpty(shown)) continue;
      const PixelView client = AsView(top->Pixels());
      if (!client.bits) continue;
      // Turns screen coordinates into client ones. With the client origin at 100,50, a shown area
      // of 120,60 to 220,160 lands at 20,10 to 120,110.
      const POINT origin = top->ClientOrigin();
      const RECT area{shown.left - origin.x, shown.top - origin.y, shown.right - origin.x, shown.bottom - origin.y};
      Blitter::Copy(client, area, screen, shown, area);
      ticket = top->Invalidate(area);
    }
  }
  // Several windows may each return a ticket, and the largest is kept. If nothing was shown,
  // ticket is 0 and the earlier frame is still the one waited for.
  presentation_ = std::max(presentation_, ticket);
}

// Fills or copies, stretching when the two rectangles differ in size. All refusals for bad
// arguments, loss or locks come before the pending draws are finished, so such a call leaves the
// pixels alone.
HRESULT Surface::Blt(RECT* lpDestRect, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect, DWORD dwFlags,
                     DDBLTFX* lpDDBltFx) {
  return Entry(
      "IDirectDrawSurface7::Blt", [&] { return DescribeBlt(lpDestRect, lpDDSrcSurface, lpSrcRect, dwFlags); },
      [&] {
        constexpr DWORD kKnown = DDBLT_WAIT | DDBLT_DONOTWAIT | DDBLT_ASYNC | DDBLT_COLORFILL;
        if ((dwFlags & DDBLT_WAIT) && (dwFlags & DDBLT_DONOTWAIT)) Fail(DDERR_INVALIDPARAMS);
        if (dwFlags & ~kKnown) Fail(DDERR_UNSUPPORTED);
        if (IsLostNow()) Fail(DDERR_SURFACELOST);

        const bool fill = (dwFlags & DDBLT_COLORFILL) != 0;
        Surface* source = nullptr;
        // A fill needs its effects record and ignores the source surface and rectangle altogether.
        if (fill) {
          if (!lpDDBltFx || lpDDBltFx->dwSize != DDBLTFX_SIZE) Fail(DDERR_INVALIDPARAMS);
        } else {
          if (!lpDDSrcSurface) Fail(DDERR_INVALIDPARAMS);
          // The copy reads the source's memory directly, so an object of another class behind the
          // interface is refused.
          source = dynamic_cast<Surface*>(lpDDSrcSurface);
          if (!source || source->memory_.empty()) Fail(DDERR_INVALIDOBJECT);
          if (source->IsLostNow()) Fail(DDERR_SURFACELOST);
        }

        const RECT dest = RectOrWhole(lpDestRect, width_, height_);
        if (IsEmpty(dest)) Fail(DDERR_INVALIDRECT);
        // Only a clipper lets a destination reach past the surface.
        if (!clipper_ && !Inside(dest, width_, height_)) Fail(DDERR_INVALIDRECT);
        RECT sourceRect{};
        if (source) {
          sourceRect = RectOrWhole(lpSrcRect, source->width_, source->height_);
          if (IsEmpty(sourceRect) || !Inside(sourceRect, source->width_, source->height_)) Fail(DDERR_INVALIDRECT);
        }

        // Both ends must be free: a lock or device context on the source blocks the copy just as
        // one on the destination does.
        if (locked_ || dcOut_ || (source && (source->locked_ || source->dcOut_))) Fail(DDERR_SURFACEBUSY);
        // Held draws come first, since finishing them may write to either surface; settling
        // afterwards also waits for that work.
        FinishPendingDraws();
        if (source) source->FinishPendingDraws();
        const bool wait = (dwFlags & DDBLT_WAIT) != 0;
        SettleOrRefuse(wait);
        // A blit within one surface has already settled it in the line before.
        if (source && source != this) source->SettleOrRefuse(wait);

        // Only the clipped part is written, but Copy is also given the full dest, so that clipping
        // does not change the scale. With a clipper, a dest from -10 to 90 is written from 0 to 90
        // and still maps the whole source rectangle onto 100 pixels.
        const RECT written = Intersect(dest, ClipRectangle());
        if (fill)
          Blitter::Fill(Pixels(), written, lpDDBltFx->dwFillColor);
        else
          Blitter::Copy(Pixels(), dest, source->Pixels(), sourceRect, written);
        if (IsPrimary()) Present(written);
        return DD_OK;
      });
}

// Copies without stretching: the destination takes its size from the source rectangle and must lie
// wholly inside the surface.
HRESULT Surface::BltFast(DWORD dwX, DWORD dwY, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect, DWORD dwTrans) {
  return Entry(
      "IDirectDrawSurface7::BltFast",
      [&] {
        return "x=" + std::to_string(dwX) + " y=" + std::to_string(dwY) + " src=" + Text(lpDDSrcSurface) +
               " srcRect=" + Text(lpSrcRect) + " flags=" + Hex(dwTrans);
      },
      [&] {
        constexpr DWORD kKnown =
            DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT | DDBLTFAST_DONOTWAIT;
        if (dwTrans & ~kKnown) Fail(DDERR_INVALIDPARAMS);
        if ((dwTrans & DDBLTFAST_WAIT) && (dwTrans & DDBLTFAST_DONOTWAIT)) Fail(DDERR_INVALIDPARAMS);
        // No surface of ours carries a colour key.
        if (dwTrans & (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY)) Fail(DDERR_NOCOLORKEY);
        // Refused even where the clipper would cut nothing off, because the copy below writes dest
        // in full.
        if (clipper_) Fail(DDERR_BLTFASTCANTCLIP);
        if (IsLostNow()) Fail(DDERR_SURFACELOST);
        if (!lpDDSrcSurface) Fail(DDERR_INVALIDPARAMS);
        auto* source = dynamic_cast<Surface*>(lpDDSrcSurface);
        if (!source || source->memory_.empty()) Fail(DDERR_INVALIDOBJECT);
        if (source->IsLostNow()) Fail(DDERR_SURFACELOST);

        const RECT sourceRect = RectOrWhole(lpSrcRect, source->width_, source->height_);
        if (IsEmpty(sourceRect) || !Inside(sourceRect, source->width_, source->height_)) Fail(DDERR_INVALIDRECT);
        // Added in 64 bits: x = 4294967290 with a 16-pixel source would wrap round to 10 in 32
        // bits and pass the test below. Once that test is passed, the values fit a LONG.
        const std::int64_t right = std::int64_t{dwX} + (sourceRect.right - sourceRect.left);
        const std::int64_t bottom = std::int64_t{dwY} + (sourceRect.bottom - sourceRect.top);
        if (right > width_ || bottom > height_) Fail(DDERR_INVALIDRECT);
        const RECT dest{static_cast<LONG>(dwX), static_cast<LONG>(dwY), static_cast<LONG>(right),
                        static_cast<LONG>(bottom)};

        if (locked_ || dcOut_ || source->locked_ || source->dcOut_) Fail(DDERR_SURFACEBUSY);
        FinishPendingDraws();
        source->FinishPendingDraws();
        const bool wait = (dwTrans & DDBLTFAST_WAIT) != 0;
        SettleOrRefuse(wait);
        if (source != this) source->SettleOrRefuse(wait);

        Blitter::Copy(Pixels(), dest, source->Pixels(), sourceRect, dest);
        if (IsPrimary()) Present(dest);
        return DD_OK;
      });
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* lpDDSCaps, IDirectDrawSurface7** lplpDDAttachedSurface) {
  return Entry("IDirectDrawSurface7::GetAttachedSurface", [&] {
    if (!lpDDSCaps || !lplpDDAttachedSurface) Fail(DDERR_INVALIDPARAMS);
    *lplpDDAttachedSurface = nullptr;
    // The attached surface must have every capability bit asked for; extra bits of its own do not
    // matter, and a request for none matches.
    if (!attached_ || (attached_->caps_ & lpDDSCaps->dwCaps) != lpDDSCaps->dwCaps ||
        (attached_->caps2_ & lpDDSCaps->dwCaps2) != lpDDSCaps->dwCaps2)
      Fail(DDERR_NOTFOUND);
    *lplpDDAttachedSurface = ref(static_cast<IDirectDrawSurface7*>(attached_.Get()));
    return DD_OK;
  });
}

HRESULT Surface::GetBltStatus(DWORD dwFlags) {
  return Entry(
      "IDirectDrawSurface7::GetBltStatus", [&] { return "flags=" + Hex(dwFlags); },
      [&] {
        if (dwFlags != DDGBS_CANBLT && dwFlags != DDGBS_ISBLTDONE) Fail(DDERR_INVALIDPARAMS);
        if (IsLostNow()) Fail(DDERR_SURFACELOST);
        // DDGBS_ISBLTDONE asks only about work in progress, while DDGBS_CANBLT is also blocked by
        // a lock or device context, as a blit itself would be.
        const bool blocked = Busy() || (dwFlags == DDGBS_CANBLT && (locked_ || dcOut_));
        return blocked ? DDERR_WASSTILLDRAWING : DD_OK;
      });
}

HRESULT Surface::GetCaps(DDSCAPS2* lpDDSCaps) {
  return Entry("IDirectDrawSurface7::GetCaps", [&] {
    if (!lpDDSCaps) Fail(DDERR_INVALIDPARAMS);
    *lpDDSCaps = DDSCAPS2{};
    lpDDSCaps->dwCaps = caps_;
    lpDDSCaps->dwCaps2 = caps2_;
    return DD_OK;
  });
}

HRESULT Surface::GetClipper(IDirectDrawClipper** lplpDDClipper) {
  return Entry("IDirectDrawSurface7::GetClipper", [&] {
    if (!lplpDDClipper) Fail(DDERR_INVALIDPARAMS);
    *lplpDDClipper = nullptr;
    if (!clipper_) Fail(DDERR_NOCLIPPERATTACHED);
    *lplpDDClipper = ref(static_cast<IDirectDrawClipper*>(clipper_.Get()));
    return DD_OK;
  });
}

// There is no flag to refuse waiting, so this call waits until drawing has ended.
HRESULT Surface::GetDC(HDC* lphDC) {
  return Entry("IDirectDrawSurface7::GetDC", [&] {
    if (!lphDC) Fail(DDERR_INVALIDPARAMS);
    *lphDC = nullptr;
    if (dcOut_) Fail(DDERR_DCALREADYCREATED);
    if (locked_) Fail(DDERR_SURFACEBUSY);
    if (IsLostNow()) Fail(DDERR_SURFACELOST);
    FinishPendingDraws();
    SettleOrRefuse(true);
    // The device context points straight into the surface's memory, so what is drawn through it
    // needs no copying back.
    dc_ = HDC__{memory_.data(), pitch_, width_, height_, static_cast<DWORD>(BytesPerPixel(format_) * 8)};
    dcOut_ = true;
    *lphDC = &dc_;
    return DD_OK;
  });
}

HRESULT Surface::ReleaseDC(HDC hDC) {
  return Entry("IDirectDrawSurface7::ReleaseDC", [&] {
    if (!dcOut_) Fail(DDERR_NODC);
    // The handle is the address of this surface's own dc_, so one from another surface does not
    // match.
    if (hDC != &dc_) Fail(DDERR_INVALIDPARAMS);
    dcOut_ = false;
    dc_ = HDC__{};
    // What was drawn through the device context is not recorded, so the whole surface is
    // presented.
    if (IsPrimary()) Present(RECT{0, 0, width_, height_});
    return DD_OK;
  });
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* lpDDPixelFormat) {
  return Entry("IDirectDrawSurface7::GetPixelFormat", [&] {
    if (!lpDDPixelFormat) Fail(DDERR_INVALIDPARAMS);
    *lpDDPixelFormat = FormatRecord(format_);
    return DD_OK;
  });
}

// Overwrites the whole record, whatever the caller had in it. With withMemory only the flag is
// set; the caller must fill in lpSurface, as Lock does.
void Surface::FillDescription(DDSURFACEDESC2& desc, bool withMemory) const {
  desc = DDSURFACEDESC2{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(width_);
  desc.dwHeight = static_cast<DWORD>(height_);
  desc.lPitch = pitch_;
  desc.ddpfPixelFormat = FormatRecord(format_);
  desc.ddsCaps.dwCaps = caps_;
  desc.ddsCaps.dwCaps2 = caps2_;
  if (withMemory) desc.dwFlags |= DDSD_LPSURFACE;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* lpDDSurfaceDesc) {
  return Entry("IDirectDrawSurface7::GetSurfaceDesc", [&] {
    // The caller sets dwSize beforehand; it is checked here because the whole record is then
    // written.
    if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != DDSURFACEDESC2_SIZE) Fail(DDERR_INVALIDPARAMS);
    FillDescription(*lpDDSurfaceDesc, false);
    return DD_OK;
  });
}

HRESULT Surface::IsLost() {
  return Entry("IDirectDrawSurface7::IsLost", [&] { return IsLostNow() ? DDERR_SURFACELOST : DD_OK; });
}

// One lock at a time covers the surface, even if two areas would not overlap. The description is
// written only after the last possible refusal, so a failed call leaves it as it was.
HRESULT Surface::Lock(RECT* lpDestRect, DDSURFACEDESC2* lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) {
  return Entry(
      "IDirectDrawSurface7::Lock", [&] { return "rect=" + Text(lpDestRect) + " flags=" + Hex(dwFlags); },
      [&] {
        constexpr DWORD kKnown = DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK |
                                 DDLOCK_NOOVERWRITE | DDLOCK_DISCARDCONTENTS | DDLOCK_DONOTWAIT;
        if (!lpDDSurfaceDesc || lpDDSurfaceDesc->dwSize != DDSURFACEDESC2_SIZE) Fail(DDERR_INVALIDPARAMS);
        if (hEvent || (dwFlags & ~kKnown)) Fail(DDERR_INVALIDPARAMS);
        if ((dwFlags & DDLOCK_WAIT) && (dwFlags & DDLOCK_DONOTWAIT)) Fail(DDERR_INVALIDPARAMS);
        if ((dwFlags & DDLOCK_READONLY) && (dwFlags & DDLOCK_WRITEONLY)) Fail(DDERR_INVALIDPARAMS);
        if (IsLostNow()) Fail(DDERR_SURFACELOST);
        if (locked_ || dcOut_) Fail(DDERR_SURFACEBUSY);
        const RECT area = RectOrWhole(lpDestRect, width_, height_);
        if (IsEmpty(area) || !Inside(area, width_, height_)) Fail(DDERR_INVALIDRECT);
        FinishPendingDraws();
        SettleOrRefuse((dwFlags & DDLOCK_WAIT) != 0);

        FillDescription(*lpDDSurfaceDesc, true);
        // The pointer is to the area's top left pixel, not the surface's. With a pitch of 1344 and
        // 2 bytes per pixel, left 10 and top 2 give an offset of 2 * 1344 + 10 * 2 = 2708 bytes.
        lpDDSurfaceDesc->lpSurface =
            memory_.data() + std::int64_t{area.top} * pitch_ + std::int64_t{area.left} * BytesPerPixel(format_);
        locked_ = true;
        lockedArea_ = area;
        // A lock with neither the read-only nor the write-only flag counts as writing, so Unlock
        // will present it.
        lockedForWriting_ = (dwFlags & DDLOCK_READONLY) == 0;
        return DD_OK;
      });
}

// The rectangle passed in is ignored, and the area remembered by Lock is presented. Loss is not
// checked, so a lock can still be given back after a mode change.
HRESULT Surface::Unlock(RECT*) {
  return Entry("IDirectDrawSurface7::Unlock", [&] {
    if (!locked_) Fail(DDERR_NOTLOCKED);
    locked_ = false;
    if (IsPrimary() && lockedForWriting_) Present(lockedArea_);
    return DD_OK;
  });
}

// Takes on the current generation only if the display again has this surface's size and format; a
// 16-bit primary cannot be restored while the screen runs at 32 bits. The pixels are left as they
// were, and an attached surface keeps its own generation.
HRESULT Surface::Restore() {
  return Entry("IDirectDrawSurface7::Restore", [&] {
    if (!IsLostNow()) return DD_OK;
    const DisplayMode mode = Screen::CurrentMode();
    if (std::int64_t{mode.width} != width_ || std::int64_t{mode.height} != height_ ||
        DisplayFormat(mode.bitsPerPixel) != format_)
      Fail(DDERR_WRONGMODE);
    generation_ = Screen::Generation();
    return DD_OK;
  });
}

// Null takes the clipper off, after which blits must stay within the surface and BltFast is
// allowed again.
HRESULT Surface::SetClipper(IDirectDrawClipper* lpDDClipper) {
  return Entry(
      "IDirectDrawSurface7::SetClipper", [&] { return "clipper=" + Text(lpDDClipper); },
      [&] {
        if (!lpDDClipper) {
          clipper_.Reset();
          return DD_OK;
        }
        // Clipping needs the window behind the clipper, so only this implementation's own class is
        // accepted; on refusal the earlier clipper stays.
        auto* clipper = dynamic_cast<Clipper*>(lpDDClipper);
        if (!clipper) Fail(DDERR_INVALIDOBJECT);
        clipper_ = ComPtr<Clipper>::Share(clipper);
        return DD_OK;
      });
}

}  // namespace Orvane::System::Display
