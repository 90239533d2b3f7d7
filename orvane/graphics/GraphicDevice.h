#pragma once
// The graphics entry point. A game makes one device, full-screen (exclusive
// mode on its main form, at a display mode of its choice) or windowed
// (frames drawn off-screen and copied into a control), and receives the
// array of back buffers it draws into. Each frame it prepares a source
// texture, draws quads from it between BeginScene and EndScene, and calls
// Present; the windowed device keeps the earlier frames in back buffers 1
// and up. The device also makes the textures and render targets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Export.h"
#include "host/Color.h"
#include "host/Geometry.h"
#include "base/ComPtr.h"
#include "base/lifetime/DisposableObject.h"

namespace Orvane {

struct IDirectDraw7;
struct IDirectDrawSurface7;
struct IDirectDrawClipper;
struct IDirect3D7;
struct IDirect3DDevice7;

class Bitmap;
class Control;
class Form;
class GDITexture;
class GraphicObject;
class RenderTarget;
class Texture;

class ORVANE_API GraphicDevice : public DisposableObject {
 public:
  // The back buffers: one array that the device and the game share, so the
  // game sees the emptied slots after Dispose().
  using RenderTargetArray = std::vector<std::shared_ptr<RenderTarget>>;

  // Full-screen: exclusive mode on `mainWindow` at width x height x bpp.
  // `planes` has no effect: the flip chain has one back buffer.
  // `backBufferRef` receives the back-buffer array, only on success.
  GraphicDevice(Form& mainWindow, std::int32_t width, std::int32_t height, std::int32_t bpp,
                std::int32_t planes, std::shared_ptr<RenderTargetArray>& backBufferRef);
  // Windowed: `planes` (at least 1) off-screen render targets of width x
  // height; the 3-D device draws into the first.
  GraphicDevice(std::int32_t width, std::int32_t height, std::int32_t planes,
                std::shared_ptr<RenderTargetArray>& backBufferRef);
  ~GraphicDevice() override;

  // The display adapter's description. Not guarded: it answers after disposal.
  const std::string& DisplayAdapterName() const noexcept { return deviceName_; }

  // Drawing goes to `destination`, over its whole area, until the next call.
  void SetDestination(const std::shared_ptr<RenderTarget>& destination);

  // Factories; each object made belongs to the caller.
  std::shared_ptr<RenderTarget> CreateRenderTarget(std::int32_t width, std::int32_t height);
  // A texture of the bitmap's size. A colour key whose ARGB value is not 0
  // first makes the bitmap's pixels of that colour transparent, in place.
  std::shared_ptr<Texture> CreateTexture(Bitmap& decal, Color colorKey);
  // A texture the game can paint on; every byte of every pixel 0xFF.
  std::shared_ptr<GDITexture> CreateGDITexture(std::int32_t width, std::int32_t height);

  // Grey drawing of textures. Without the device's support for it, asking
  // for it has no effect.
  void SetMonotoneMode(bool value);
  // Binds the texture that Render and RenderBatch draw from; one at a time.
  void PrepareSource(const std::shared_ptr<Texture>& source);
  void UnprepareSource();
  void BeginScene();
  void EndScene();

  // Clears a whole render target (or the current destination) to a colour.
  void Fill(const std::shared_ptr<RenderTarget>& obj, Color c);
  void Fill(Color c);
  // An untextured quad (or triangle) from up to four corners, only while no
  // source is prepared; nullptr covers the whole current destination.
  void Paint(std::span<const PointF> destination, Color c);
  void Paint(std::nullptr_t, Color c);
  // A textured quad: corners top-left, top-right, bottom-left, bottom-right
  // of the source rectangle (texels; Rectangle::Empty for the whole
  // texture). `mask` is the diffuse colour, `light` is added after it.
  void Render(std::span<const PointF> destination, Rectangle source, Color mask, Color light);
  void Render(std::span<const PointF> destination, Rectangle source, std::uint8_t alpha);
  // Many quads of one source rectangle in one draw: four corners per quad.
  void RenderBatch(std::span<const PointF> destination, Rectangle source, Color mask, Color light);
  void RenderBatch(std::span<const PointF> destination, Rectangle source, std::uint8_t alpha);
  // Copies a rectangle between surfaces, scaled when the sizes differ;
  // Rectangle::Empty means the whole surface.
  void Blt(const std::shared_ptr<GraphicObject>& dest, Rectangle destBounds,
           const std::shared_ptr<GraphicObject>& src, Rectangle srcBounds);
  // Copies a rectangle unscaled to a position.
  void Blt(const std::shared_ptr<GraphicObject>& dest, Point destLocation,
           const std::shared_ptr<GraphicObject>& src, Rectangle srcBounds);

  // Windowed: the control whose client area receives the frames. A
  // full-screen device ignores it.
  void SetPresentTarget(const std::shared_ptr<Control>& target);
  // Shifts the frame history and shows back buffer 0. False when the
  // blitter was busy and the frame was not shown.
  bool Present();

 protected:
  void DisposeImpl(bool disposing) override;

 private:
  void OpenDirectDraw();
  void Setup3DDevice();
  // Records one column of the block table as a state block.
  std::uint32_t RecordBlock(int column);
  void ApplySourceBlock(bool grey);
  void PaintVertices(std::span<const PointF> points, bool wholeDestination, Color c);
  struct TextureEdges {
    float uL, vT, uR, vB;
  };
  // Raises InvalidOperationException when no source is prepared.
  TextureEdges SourceEdges(Rectangle source) const;
  std::uint32_t WaitDecision(std::uint32_t whenIdle, std::uint32_t whenBusy) const;

  ComPtr<IDirectDraw7> directDraw_;
  ComPtr<IDirectDrawSurface7> primarySurface_;
  ComPtr<IDirectDrawClipper> clipper_;
  ComPtr<IDirect3D7> direct3D_;
  ComPtr<IDirect3DDevice7> d3dDevice_;
  std::string deviceName_;
  std::shared_ptr<RenderTargetArray> backBuffers_;
  std::shared_ptr<RenderTarget> currentDest_;
  std::shared_ptr<Texture> currentSrc_;
  std::shared_ptr<Control> currentWindow_;
  std::uint32_t defaultState_ = 0;
  std::uint32_t textureState_ = 0;
  std::uint32_t monotoneState_ = 0;
  bool monotone_ = false;
};

}  // namespace Orvane
