// GraphicDevice: the prepared source, the colour mode and the scene.
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

namespace {
constexpr const char* anotherSource = "Another source still used.";
}

void GraphicDevice::SetMonotoneMode(bool value) {
  ThrowIfDisposed();
  if (value && monotoneState == 0) return;
  // With no source prepared the block would put a texture setting in force
  // with no texture bound; PrepareSource applies it.
  if (currentSrc) ApplySourceBlock(value);
  monotone = value;
}

// The monotone block for grey drawing, else the texture block.
void GraphicDevice::ApplySourceBlock(bool grey) {
  ThrowExceptionForHR(d3dDevice->ApplyStateBlock(grey ? monotoneState : textureState));
}

void GraphicDevice::PrepareSource(const std::shared_ptr<Texture>& source) {
  ThrowIfDisposed();
  if (!source) throw ArgumentNullException("source");
  if (currentSrc) throw InvalidOperationException(anotherSource);

  ApplySourceBlock(monotone);
  for (DWORD stage = 0; stage < 3; ++stage) ThrowExceptionForHR(d3dDevice->SetTexture(stage, source->GetDDSurface()));
  currentSrc = source;

  // A GDI texture's alpha counts inverted: swap the blend factors and let
  // stage 2 add the complement of the vertex alpha.
  if (dynamic_cast<const GDITexture*>(source.get())) {
    ThrowExceptionForHR(d3dDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA));
    ThrowExceptionForHR(d3dDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA));
    ThrowExceptionForHR(d3dDevice->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_ADD));
    ThrowExceptionForHR(d3dDevice->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT));
  }
}

void GraphicDevice::UnprepareSource() {
  ThrowIfDisposed();
  if (dynamic_cast<const GDITexture*>(currentSrc.get())) {
    ThrowExceptionForHR(d3dDevice->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
    ThrowExceptionForHR(d3dDevice->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
    ThrowExceptionForHR(d3dDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA));
    ThrowExceptionForHR(d3dDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA));
  }
  for (DWORD stage = 3; stage-- > 0;) ThrowExceptionForHR(d3dDevice->SetTexture(stage, nullptr));
  ThrowExceptionForHR(d3dDevice->ApplyStateBlock(defaultState));
  currentSrc = nullptr;
}

void GraphicDevice::BeginScene() {
  ThrowIfDisposed();
  ThrowExceptionForHR(d3dDevice->BeginScene());
}

void GraphicDevice::EndScene() {
  ThrowIfDisposed();
  ThrowExceptionForHR(d3dDevice->EndScene());
}

}  // namespace Orvane
