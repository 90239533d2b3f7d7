// GraphicDevice: the present target and Present.
#include <algorithm>
#include <limits>
#include <string>

#include "host/Control.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/RenderTarget.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

void GraphicDevice::SetPresentTarget(const std::shared_ptr<Control>& target) {
  ThrowIfDisposed();
  if (!clipper_) return;
  if (!target) throw ArgumentNullException("target");
  ThrowExceptionForHR(clipper_->SetHWnd(0, target->Handle()));
  currentWindow_ = target;
}

bool GraphicDevice::Present() {
  ThrowIfDisposed();
  // The game shares the array and may have emptied slots or the array.
  RenderTargetArray& chain = *backBuffers_;
  if (chain.empty()) throw InvalidOperationException("The back-buffer array is empty.");
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (!chain[i]) throw InvalidOperationException("Back buffer " + std::to_string(i) + " is empty.");
  if (clipper_ && !currentWindow_)
    throw InvalidOperationException("No present target: call SetPresentTarget before Present.");

  // Shift the history, highest first so each frame is copied out before it
  // is overwritten. A refused or failed copy leaves that frame as it was.
  for (std::size_t i = chain.size() - 1; i >= 1; --i)
    chain[i]->GetDDSurface()->Blt(nullptr, chain[i - 1]->GetDDSurface(), nullptr, DDBLT_DONOTWAIT, nullptr);

  IDirectDrawSurface7* frame = chain[0]->GetDDSurface();
  HRESULT hr;
  if (clipper_) {
    // The client area in screen coordinates, in 64 bits so no edge wraps.
    const Rectangle client = currentWindow_->ClientRectangle();
    const Point origin = currentWindow_->PointToScreen({0, 0});
    const std::int64_t left = std::int64_t{client.X} + origin.X;
    const std::int64_t top = std::int64_t{client.Y} + origin.Y;
    std::int64_t width = client.Width;
    std::int64_t height = client.Height;
    // Nothing visible to draw into: wholly left of or above the screen, or
    // an empty (minimised) client area.
    if (left + width < 0 || top + height < 0 || width <= 0 || height <= 0) return true;

    const Orvane::Size frameSize = chain[0]->Size();
    width = std::min<std::int64_t>(width, frameSize.Width);
    height = std::min<std::int64_t>(height, frameSize.Height);
    constexpr std::int64_t kEdgeLimit = std::numeric_limits<LONG>::max();
    // Beyond the coordinate range, so on no screen.
    if (left + width > kEdgeLimit || top + height > kEdgeLimit) return true;

    RECT destination{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                     static_cast<LONG>(top + height)};
    hr = primarySurface_->Blt(&destination, frame, nullptr, DDBLT_DONOTWAIT, nullptr);
  } else {
    hr = primarySurface_->Blt(nullptr, frame, nullptr, DDBLT_DONOTWAIT, nullptr);
  }

  if (hr == DDERR_WASSTILLDRAWING) return false;
  ThrowExceptionForHR(hr);
  return true;
}

}  // namespace Orvane
