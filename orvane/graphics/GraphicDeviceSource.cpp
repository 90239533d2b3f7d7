// GraphicDevice: the prepared source, the colour mode and the scene.
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

namespace {
constexpr const char* kAnotherSource = "Another source still used.";
}

void GraphicDevice::SetMonotoneMode(bool value) {
  ThrowIfDisposed();
  if (value && monotoneState_ == 0) return;
  // With no source prepared the block would put a texture setting in force
  // with no texture bound; PrepareSource applies it.
  if (currentSrc_) ApplySourceBlock(value);
  monotone_ = value;
}

// The monotone block for grey drawing, else the texture block.
void GraphicDevice::ApplySourceBlock(bool grey) {
  ThrowExceptionForHR(d3dDevice_->ApplyStateBlock(grey ? monotoneState_ : textureState_));
}

void GraphicDevice::PrepareSource(const std::shared_ptr<Texture>& source) {
  ThrowIfDisposed();
  if (!source) throw ArgumentNullException("source");
  if (currentSrc_) throw InvalidOperationException(kAnotherSource);

  ApplySourceBlock(monotone_);
  for (DWORD stage = 0; stage < 3; ++stage) ThrowExceptionForHR(d3dDevice_->SetTexture(stage, source->GetDDSurface()));
  currentSrc_ = source;

  // A GDI texture's alpha counts inverted: swap the blend factors and let
  // stage 2 add the complement of the vertex alpha.
  if (dynamic_cast<const GDITexture*>(source.get())) {
    ThrowExceptionForHR(d3dDevice_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA));
    ThrowExceptionForHR(d3dDevice_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA));
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_ADD));
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT));
  }
}

void GraphicDevice::UnprepareSource() {
  ThrowIfDisposed();
  if (dynamic_cast<const GDITexture*>(currentSrc_.get())) {
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
    ThrowExceptionForHR(d3dDevice_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA));
    ThrowExceptionForHR(d3dDevice_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA));
  }
  for (DWORD stage = 3; stage-- > 0;) ThrowExceptionForHR(d3dDevice_->SetTexture(stage, nullptr));
  ThrowExceptionForHR(d3dDevice_->ApplyStateBlock(defaultState_));
  currentSrc_ = nullptr;
}

void GraphicDevice::BeginScene() {
  ThrowIfDisposed();
  ThrowExceptionForHR(d3dDevice_->BeginScene());
}

void GraphicDevice::EndScene() {
  ThrowIfDisposed();
  ThrowExceptionForHR(d3dDevice_->EndScene());
}

}  // namespace Orvane
