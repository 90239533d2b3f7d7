#pragma once
// A DirectDraw surface: a block of pixel memory with a pitch, in one of the
// formats of SurfaceAccess.h. The primary surface is the screen (the
// desktop, or the full-screen display mode): what is written into it goes
// on to the windows that show that part of the screen. A flip chain's
// front surface holds its back buffers.
//
// A surface counts its references to the DirectDraw object that made it,
// to the clipper set on it and to its attached back buffer.
#include <atomic>
#include <cstdint>
#include <vector>

#include "orvane/graphics/platform/DirectDraw7.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"
#include "system/display/SurfaceAccess.h"

namespace Orvane::System::Display {

class Clipper;
class DirectDraw;

class Surface final : public Com::ComObject<IDirectDrawSurface7, ISurfaceAccess> {
 public:
  enum class Role : std::uint8_t { Primary, BackBuffer, Plain };

  // `caps` and `caps2` as the surface reports them. A primary surface shows
  // on `screenWindow` when full-screen, on the desktop when it is null.
  Surface(DirectDraw& owner, Role role, DWORD caps, DWORD caps2, std::int32_t width, std::int32_t height,
          PixelFormat format, HWND screenWindow);

  // IDirectDrawSurface7
  HRESULT Blt(RECT* lpDestRect, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect, DWORD dwFlags,
              DDBLTFX* lpDDBltFx) override;
  HRESULT BltFast(DWORD dwX, DWORD dwY, IDirectDrawSurface7* lpDDSrcSurface, RECT* lpSrcRect,
                  DWORD dwTrans) override;
  HRESULT GetAttachedSurface(DDSCAPS2* lpDDSCaps, IDirectDrawSurface7** lplpDDAttachedSurface) override;
  HRESULT GetBltStatus(DWORD dwFlags) override;
  HRESULT GetCaps(DDSCAPS2* lpDDSCaps) override;
  HRESULT GetClipper(IDirectDrawClipper** lplpDDClipper) override;
  HRESULT GetDC(HDC* lphDC) override;
  HRESULT GetPixelFormat(DDPIXELFORMAT* lpDDPixelFormat) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* lpDDSurfaceDesc) override;
  HRESULT IsLost() override;
  HRESULT Lock(RECT* lpDestRect, DDSURFACEDESC2* lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) override;
  HRESULT ReleaseDC(HDC hDC) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* lpDDClipper) override;
  HRESULT Unlock(RECT* lpRect) override;

  // ISurfaceAccess
  PixelView Pixels() noexcept override;
  std::uint32_t Caps() noexcept override { return caps_; }
  void BeginWrite() noexcept override;
  void EndWrite() noexcept override;
  void HoldPendingDraws(IPendingDraws* draws) override;
  void ReleasePendingDraws(IPendingDraws* draws) noexcept override;

  // The next surface of a flip chain; the chain's surfaces hold each other
  // from the front to the back.
  void Attach(ComPtr<Surface> next) noexcept { attached_ = std::move(next); }

  // The pixel format record of a format.
  static DDPIXELFORMAT FormatRecord(PixelFormat format) noexcept;

 private:
  void ReleaseResources() noexcept override;

  bool IsPrimary() const noexcept { return role_ == Role::Primary; }
  bool IsLostNow() const;
  // A presentation or a drawing is still in flight.
  bool Busy() const;
  // Has the draws queued on this surface done.
  void FinishPendingDraws();
  // Waits for what is in flight (wait) or refuses (no wait).
  void SettleOrRefuse(bool wait);
  void FillDescription(DDSURFACEDESC2& desc, bool withMemory) const;
  // The rectangle a blit may write to: the surface, cut to the clipper's
  // window on a primary surface.
  RECT ClipRectangle() const;
  void Present(const RECT& written);

  ComPtr<DirectDraw> owner_;
  Role role_;
  DWORD caps_;
  DWORD caps2_;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t pitch_;
  PixelFormat format_;
  std::vector<std::uint8_t> memory_;
  HWND screenWindow_;
  std::uint64_t generation_;

  ComPtr<Clipper> clipper_;
  ComPtr<Surface> attached_;

  bool locked_ = false;
  RECT lockedArea_{};
  bool lockedForWriting_ = false;
  bool dcOut_ = false;
  HDC__ dc_{};
  std::uint64_t presentation_ = 0;  // ticket of the last presentation

  // Draws in progress. Every draw call counts itself in and out, so this
  // costs one atomic operation each way; only a caller waiting for the
  // draws to end (waiters_ > 0) is woken.
  std::atomic<int> writers_{0};
  // Devices with draws queued that touch this surface.
  std::vector<IPendingDraws*> pendingDraws_;
  std::atomic<int> waiters_{0};
};

}  // namespace Orvane::System::Display
