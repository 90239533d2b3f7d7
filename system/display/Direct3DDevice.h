#pragma once
// The 3-D device: the render and texture-stage states (with the values
// Direct3D 7 starts from), the textures and the render target it holds
// counted, the viewport, scenes, recorded state blocks, clears and the
// drawing of pre-transformed triangles through the rasterizer. Draws are
// queued and rasterized in tiles on several threads; the surfaces they
// touch are held until they are done, which a scene's end, or a lock, blit
// or device context of one of those surfaces, waits for.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "base/ComPtr.h"
#include "system/com/ObjectBase.h"
#include "system/display/StateBlock.h"
#include "system/display/SurfaceAccess.h"
#include "system/display/raster/TiledRasterizer.h"

namespace Orvane::System::Display {

class Direct3DDevice final : public Com::ComObject<IDirect3DDevice7>, private IPendingDraws {
 public:
  // `target` must be a 3-D capable surface of ours (checked by the maker).
  Direct3DDevice(ComPtr<IDirect3D7> parent, const GUID& deviceGuid, ComPtr<IDirectDrawSurface7> target);

  HRESULT GetCaps(D3DDEVICEDESC7* lpD3DDevDesc) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT GetDirect3D(IDirect3D7** lplpD3D) override;
  HRESULT SetRenderTarget(IDirectDrawSurface7* lpNewRenderTarget, DWORD dwFlags) override;
  HRESULT GetRenderTarget(IDirectDrawSurface7** lplpRenderTarget) override;
  HRESULT Clear(DWORD dwCount, D3DRECT* lpRects, DWORD dwFlags, D3DCOLOR dwColor, D3DVALUE dvZ,
                DWORD dwStencil) override;
  HRESULT SetViewport(D3DVIEWPORT7* lpViewport) override;
  HRESULT GetViewport(D3DVIEWPORT7* lpViewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE dwRenderStateType, DWORD dwRenderState) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE dwRenderStateType, DWORD* lpdwRenderState) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* lpdwBlockHandle) override;
  HRESULT ApplyStateBlock(DWORD dwBlockHandle) override;
  HRESULT CaptureStateBlock(DWORD dwBlockHandle) override;
  HRESULT DeleteStateBlock(DWORD dwBlockHandle) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE dptPrimitiveType, DWORD dwVertexTypeDesc, LPVOID lpvVertices,
                        DWORD dwVertexCount, DWORD dwFlags) override;
  HRESULT GetTexture(DWORD dwStage, IDirectDrawSurface7** lplpTexture) override;
  HRESULT SetTexture(DWORD dwStage, IDirectDrawSurface7* lpTexture) override;
  HRESULT GetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState, DWORD* lpdwValue) override;
  HRESULT SetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE dwState, DWORD dwValue) override;

  // Checks that a surface can be drawn into: ours (it gives its pixels) and
  // made with DDSCAPS_3DDEVICE. Answers its access, or fails.
  static ISurfaceAccess* RenderTargetAccess(IDirectDrawSurface7* surface);

 private:
  static constexpr int kRenderStateSlots = 256;
  static constexpr int kStageStates = D3DTSS_TEXTURETRANSFORMFLAGS + 1;

  void ReleaseResources() noexcept override;

  // The checked setters, shared by the entry points and ApplyStateBlock.
  void CheckRenderState(DWORD state, DWORD value) const;
  void PutRenderState(DWORD state, DWORD value);
  void CheckStageState(DWORD stage, DWORD state, DWORD value) const;
  void PutStageState(DWORD stage, DWORD state, DWORD value);
  void PutTexture(DWORD stage, ComPtr<IDirectDrawSurface7> texture, ISurfaceAccess* access);
  void Put(const StateBlock::Setting& setting);
  StateBlock::Setting Current(const StateBlock::Setting& recorded) const;

  // Reads where the textures' and the target's pixels are.
  void RefreshViews();
  // Hands the rasterizer the current settings, texture pixels and target.
  void Synchronize();
  // Holds the target and the bound textures for the queued draws.
  void HoldSurfaces();
  // IPendingDraws: draws what is queued and lets the held surfaces go.
  void FinishDraws() override;

  ComPtr<IDirect3D7> parent_;
  GUID deviceGuid_;
  ComPtr<IDirectDrawSurface7> target_;
  ISurfaceAccess* targetAccess_ = nullptr;  // the same object as target_
  PixelView targetView_{};
  D3DVIEWPORT7 viewport_{};
  bool inScene_ = false;
  // The target, its view or the viewport changed since the rasterizer was
  // last given them.
  bool targetChanged_ = true;

  std::array<DWORD, kRenderStateSlots> render_{};
  std::array<std::array<DWORD, kStageStates>, Raster::kStageCount> stages_{};
  std::array<ComPtr<IDirectDrawSurface7>, Raster::kStageCount> textures_;
  std::array<ISurfaceAccess*, Raster::kStageCount> textureAccess_{};

  std::map<DWORD, StateBlock> blocks_;
  std::optional<StateBlock> recording_;
  DWORD nextBlock_ = 1;

  Raster::RasterState settings_;
  bool settingsChanged_ = true;
  Raster::TiledRasterizer raster_;
  // The texture operations the caps offer, as last translated.
  DWORD allowedCaps_ = 0;
  Raster::StageOpSet allowedOps_ = 0;

  struct Held {
    ComPtr<IDirectDrawSurface7> surface;
    ISurfaceAccess* access;
    bool written;  // counted in as a writer (the target)
  };
  std::vector<Held> held_;
  // The target and textures bound now are all held.
  bool holding_ = false;
};

}  // namespace Orvane::System::Display
