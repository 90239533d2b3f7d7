// GraphicDevice: construction, the 3-D device's fixed state and recorded
// blocks, the drawing destination, and the release.
#include "orvane/graphics/GraphicDevice.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "base/text/Transcode.h"
#include "host/Form.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

namespace {

struct RenderStateSetting {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

struct StageStateSetting {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// Set once at setup, outside any block: blending, no depth, no lighting,
// the factor the monotone block reads, the alpha path of all three stages,
// point sampling everywhere.
constexpr RenderStateSetting kFixedRenderStates[] = {
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
    {D3DRENDERSTATE_SPECULARENABLE, TRUE},
    {D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
    {D3DRENDERSTATE_LIGHTING, FALSE},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0x80AAAAAA},
};

constexpr StageStateSetting kFixedStageStates[] = {
    {2, D3DTSS_COLORARG1, D3DTA_CURRENT},   {2, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
    {2, D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},   {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {2, D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_MAGFILTER, D3DTFG_POINT},    {0, D3DTSS_MINFILTER, D3DTFN_POINT},
    {1, D3DTSS_MAGFILTER, D3DTFG_POINT},    {1, D3DTSS_MINFILTER, D3DTFN_POINT},
    {2, D3DTSS_MAGFILTER, D3DTFG_POINT},    {2, D3DTSS_MINFILTER, D3DTFN_POINT},
};

// The three recorded blocks set the same six colour settings. Default:
// stage 0 disabled, so the vertex colour is drawn. Texture: texel times
// vertex colour. Monotone: the texel mixed with the vertex alpha, dotted
// with the factor's grey, which gives the same value in every channel.
enum BlockColumn { DefaultColumn, TextureColumn, MonotoneColumn };

struct BlockRow {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value[3];
};

constexpr BlockRow kBlockRows[] = {
    {0, D3DTSS_COLORARG1, {D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_TEXTURE}},
    {0, D3DTSS_COLOROP, {D3DTOP_DISABLE, D3DTOP_MODULATE, D3DTOP_BLENDFACTORALPHA}},
    {0, D3DTSS_COLORARG2, {D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE}},
    {1, D3DTSS_COLORARG1, {D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT}},
    {1, D3DTSS_COLOROP, {D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DTOP_DOTPRODUCT3}},
    {1, D3DTSS_COLORARG2, {D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTA_TFACTOR}},
};

constexpr DWORD kMonotoneOpCaps = D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_DOTPRODUCT3;

// The adapter's description is in the system's ANSI code page (Windows-1252).
std::string AnsiToUtf8(const char* text, std::size_t capacity) {
  return Text::Windows1252ToUtf8(std::string_view(text, strnlen(text, capacity)));
}

}  // namespace

GraphicDevice::GraphicDevice(Form& mainWindow, std::int32_t width, std::int32_t height, std::int32_t bpp,
                             std::int32_t /*planes*/, std::shared_ptr<RenderTargetArray>& backBufferRef) {
  Guarded([&] {
    OpenDirectDraw();
    ThrowExceptionForHR(directDraw_->SetCooperativeLevel(mainWindow.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    ThrowExceptionForHR(directDraw_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                                    static_cast<DWORD>(bpp), 0, 0));

    DDSURFACEDESC2 chain{};
    chain.dwSize = DDSURFACEDESC2_SIZE;
    chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    chain.dwBackBufferCount = 1;
    ThrowExceptionForHR(directDraw_->CreateSurface(&chain, primarySurface_.put(), nullptr));

    DDSCAPS2 backCaps{};
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    ComPtr<IDirectDrawSurface7> back;
    ThrowExceptionForHR(primarySurface_->GetAttachedSurface(&backCaps, back.put()));

    // The size is the one asked for, not read from the surface.
    backBuffers_ = std::make_shared<RenderTargetArray>(1);
    (*backBuffers_)[0] = std::make_shared<RenderTarget>(std::move(back), Orvane::Size{width, height}, SurfaceKey{});

    Setup3DDevice();
    SetDestination((*backBuffers_)[0]);
    backBufferRef = backBuffers_;
  });
}

GraphicDevice::GraphicDevice(std::int32_t width, std::int32_t height, std::int32_t planes,
                             std::shared_ptr<RenderTargetArray>& backBufferRef) {
  // The 3-D device is made on back buffer 0, so there must be one.
  if (planes < 1)
    throw ArgumentOutOfRangeException("planes", planes, "A windowed device needs at least one back buffer.");
  Guarded([&] {
    OpenDirectDraw();
    ThrowExceptionForHR(directDraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL));

    DDSURFACEDESC2 primary{};
    primary.dwSize = DDSURFACEDESC2_SIZE;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ThrowExceptionForHR(directDraw_->CreateSurface(&primary, primarySurface_.put(), nullptr));

    // The clipper is bound to a window later, by SetPresentTarget.
    ThrowExceptionForHR(directDraw_->CreateClipper(0, clipper_.put(), nullptr));
    ThrowExceptionForHR(primarySurface_->SetClipper(clipper_.Get()));

    backBuffers_ = std::make_shared<RenderTargetArray>(static_cast<std::size_t>(planes));
    for (auto& slot : *backBuffers_) slot = CreateRenderTarget(width, height);

    Setup3DDevice();
    SetDestination((*backBuffers_)[0]);
    backBufferRef = backBuffers_;
  });
}

GraphicDevice::~GraphicDevice() { EndOfLife(); }

// The opening steps of both constructors: DirectDraw on the active display
// driver, and the adapter's name.
void GraphicDevice::OpenDirectDraw() {
  ThrowExceptionForHR(
      CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, directDraw_.putVoid()));
  ThrowExceptionForHR(directDraw_->Initialize(nullptr));
  DDDEVICEIDENTIFIER2 identifier{};
  ThrowExceptionForHR(directDraw_->GetDeviceIdentifier(&identifier, 0));
  deviceName_ = AnsiToUtf8(identifier.szDescription, sizeof identifier.szDescription);
}

void GraphicDevice::Setup3DDevice() {
  ThrowExceptionForHR(directDraw_->QueryInterface(IID_IDirect3D7, direct3D_.putVoid()));
  ThrowExceptionForHR(
      direct3D_->CreateDevice(IID_IDirect3DHALDevice, (*backBuffers_)[0]->GetDDSurface(), d3dDevice_.put()));

  for (const auto& setting : kFixedRenderStates)
    ThrowExceptionForHR(d3dDevice_->SetRenderState(setting.state, setting.value));
  for (const auto& setting : kFixedStageStates)
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(setting.stage, setting.state, setting.value));

  defaultState_ = RecordBlock(DefaultColumn);
  textureState_ = RecordBlock(TextureColumn);

  D3DDEVICEDESC7 caps{};
  ThrowExceptionForHR(d3dDevice_->GetCaps(&caps));
  if ((caps.dwTextureOpCaps & kMonotoneOpCaps) == kMonotoneOpCaps) monotoneState_ = RecordBlock(MonotoneColumn);

  ThrowExceptionForHR(d3dDevice_->ApplyStateBlock(defaultState_));
}

DWORD GraphicDevice::RecordBlock(int column) {
  ThrowExceptionForHR(d3dDevice_->BeginStateBlock());
  for (const auto& row : kBlockRows)
    ThrowExceptionForHR(d3dDevice_->SetTextureStageState(row.stage, row.state, row.value[column]));
  DWORD handle = 0;
  ThrowExceptionForHR(d3dDevice_->EndStateBlock(&handle));
  return handle;
}

void GraphicDevice::SetDestination(const std::shared_ptr<RenderTarget>& destination) {
  ThrowIfDisposed();
  if (!destination) throw ArgumentNullException("destination");
  const Orvane::Size size = destination->Size();
  D3DVIEWPORT7 viewport{};
  viewport.dwX = 0;
  viewport.dwY = 0;
  viewport.dwWidth = static_cast<DWORD>(size.Width);
  viewport.dwHeight = static_cast<DWORD>(size.Height);
  viewport.dvMinZ = 0.0f;
  viewport.dvMaxZ = 0.0f;
  ThrowExceptionForHR(d3dDevice_->SetRenderTarget(destination->GetDDSurface(), 0));
  ThrowExceptionForHR(d3dDevice_->SetViewport(&viewport));
  currentDest_ = destination;
}

void GraphicDevice::DisposeImpl(bool disposing) {
  // Only an explicit release disposes the back buffers; the game's array is
  // this one, so it sees the slots emptied.
  if (disposing && backBuffers_) {
    for (auto& slot : *backBuffers_) {
      if (slot) slot->Dispose();
      slot = nullptr;
    }
    backBuffers_ = nullptr;
  }

  const bool windowed = static_cast<bool>(clipper_);

  if (d3dDevice_) {
    if (currentSrc_) {
      d3dDevice_->SetTexture(0, nullptr);
      currentSrc_ = nullptr;
    }
    d3dDevice_.Reset();
  }
  direct3D_.Reset();
  if (primarySurface_) {
    if (windowed) {
      primarySurface_->SetClipper(nullptr);
      clipper_.Reset();
    }
    primarySurface_.Reset();
  }
  if (directDraw_) {
    if (!windowed) directDraw_->RestoreDisplayMode();
    directDraw_.Reset();
  }
  DisposableObject::DisposeImpl(disposing);
}

}  // namespace Orvane
