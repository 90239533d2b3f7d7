// GraphicDevice: clearing, untextured and textured quads, and copies
// between surfaces.
#include <algorithm>
#include <limits>
#include <vector>

#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/GraphicObject.h"
#include "orvane/graphics/RenderTarget.h"
#include "orvane/graphics/Texture.h"
#include "base/lifetime/Exceptions.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "orvane/graphics/platform/DirectDraw7.h"

namespace Orvane {

namespace {

constexpr const char* kAnotherSource = "Another source still used.";

// Positions go straight to destination pixels: the TLVERTEX format means already transformed and
// lit, so no matrix or lighting applies. Depth 0 is unused because the depth test is off, and a
// reciprocal w of 1 for every corner makes texture coordinates interpolate linearly, without
// perspective.
D3DTLVERTEX Vertex(PointF at, D3DCOLOR color, D3DCOLOR specular, float tu, float tv) {
  return {at.X, at.Y, 0.0f, 1.0f, color, specular, tu, tv};
}

// A copy's rectangle: the bounds as given, or the whole surface for
// Rectangle::Empty. Edges past the 32-bit range wrap, as the platform's
// arithmetic does, and the blitter refuses the rectangle.
RECT CopyRect(Rectangle bounds, Orvane::Size whole) {
  if (bounds == Rectangle::Empty) return {0, 0, whole.Width, whole.Height};
  return {bounds.Left(), bounds.Top(), static_cast<LONG>(bounds.Right()), static_cast<LONG>(bounds.Bottom())};
}

}  // namespace

void GraphicDevice::Fill(const std::shared_ptr<RenderTarget>& obj, Color c) {
  ThrowIfDisposed();
  if (!obj) throw ArgumentNullException("obj");
  if (obj == currentDest_) {
    // With no rectangles given, Clear covers the viewport, and SetDestination has set that to the
    // target's full size, so the whole surface is cleared.
    ThrowExceptionForHR(d3dDevice_->Clear(0, nullptr, D3DCLEAR_TARGET, c.Packed(), 0.0f, 0));
    return;
  }
  // Switch to the target only for the clear; a failing switch back
  // replaces the clear's exception.
  const std::shared_ptr<RenderTarget> previous = currentDest_;
  // Stands before the try block, so when this switch itself fails no clear is attempted and its
  // exception goes straight to the caller.
  SetDestination(obj);
  try {
    ThrowExceptionForHR(d3dDevice_->Clear(0, nullptr, D3DCLEAR_TARGET, c.Packed(), 0.0f, 0));
  } catch (...) {
    SetDestination(previous);
    throw;
  }
  SetDestination(previous);
}

// The current destination compares equal to itself in the overload, so this takes the direct path
// and switches no target.
void GraphicDevice::Fill(Color c) { Fill(currentDest_, c); }

void GraphicDevice::Paint(std::span<const PointF> destination, Color c) {
  PaintVertices(destination, false, c);
}

void GraphicDevice::Paint(std::nullptr_t, Color c) { PaintVertices({}, true, c); }

void GraphicDevice::PaintVertices(std::span<const PointF> points, bool wholeDestination, Color c) {
  ThrowIfDisposed();
  // A prepared source leaves the texture or monotone block in force, and the quad would then be
  // textured. Without one the default block applies, where stage 0 is disabled and the vertex
  // colour is drawn as it is.
  if (currentSrc_) throw InvalidOperationException(kAnotherSource);

  D3DCOLOR color = c.Packed();
  // The monotone block is applied only for a prepared source, so the grey is worked out here as
  // the plain average of the channels. For example, opaque (200, 100, 30) gives 330 / 3 = 110, or
  // 0xFF6E6E6E; alpha is kept. Widening to DWORD keeps the sum from overflowing a byte.
  if (monotone_) {
    const DWORD grey = (DWORD{c.R()} + c.G() + c.B()) / 3;
    color = (DWORD{c.A()} << 24) | (grey << 16) | (grey << 8) | grey;
  }

  D3DTLVERTEX vertices[4];
  DWORD n = 4;
  if (!wholeDestination) {
    // Points after the fourth are ignored. Three points make one triangle; four make two, which
    // share the edge between the second and third points.
    n = static_cast<DWORD>(std::min<std::size_t>(points.size(), 4));
    for (DWORD i = 0; i < n; ++i) vertices[i] = Vertex(points[i], color, 0, 0.0f, 0.0f);
  } else {
    const Orvane::Size size = currentDest_->Size();
    const auto w = static_cast<float>(size.Width);
    const auto h = static_cast<float>(size.Height);
    // Strip order runs in a zigzag: top-left, top-right, bottom-left, bottom-right. A 640 x 480
    // destination gives (0,0), (640,0), (0,480), (640,480); going round the outline instead would
    // leave part of the area uncovered.
    const PointF corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (DWORD i = 0; i < 4; ++i) vertices[i] = Vertex(corners[i], color, 0, 0.0f, 0.0f);
  }
  ThrowExceptionForHR(d3dDevice_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, n, 0));
}

// The prepared source's texture coordinates of a rectangle in its texels.
GraphicDevice::TextureEdges GraphicDevice::SourceEdges(Rectangle source) const {
  if (!currentSrc_) throw InvalidOperationException("No source prepared: call PrepareSource first.");
  const Orvane::Size size = currentSrc_->Size();
  if (source == Rectangle::Empty) source = {0, 0, size.Width, size.Height};
  const auto w = static_cast<float>(size.Width);
  const auto h = static_cast<float>(size.Height);
  // Texels become fractions of the texture's size. In a 256 x 128 texture, a source at (64, 32) of
  // size 64 x 32 gives uL = 64/256 = 0.25, vT = 32/128 = 0.25, uR = 128/256 = 0.5 and vB = 64/128
  // = 0.5.
  return {static_cast<float>(source.Left()) / w, static_cast<float>(source.Top()) / h,
          static_cast<float>(source.Right()) / w, static_cast<float>(source.Bottom()) / h};
}

void GraphicDevice::Render(std::span<const PointF> destination, Rectangle source, Color mask, Color light) {
  ThrowIfDisposed();
  const TextureEdges uv = SourceEdges(source);
  // Checked before indexing, because a span does no bounds check of its own. Corners after the
  // fourth are ignored.
  if (destination.size() < 4) throw ArgumentException("A quad needs four corner points.", "destination");
  const D3DCOLOR diffuse = mask.Packed();
  // Takes effect because setup enables specular: Direct3D adds this colour after the texture
  // stages, so it can brighten a texel that the mask can only darken.
  const D3DCOLOR specular = light.Packed();

  D3DTLVERTEX vertices[4] = {
      Vertex(destination[0], diffuse, specular, uv.uL, uv.vT),
      Vertex(destination[1], diffuse, specular, uv.uR, uv.vT),
      Vertex(destination[2], diffuse, specular, uv.uL, uv.vB),
      Vertex(destination[3], diffuse, specular, uv.uR, uv.vB),
  };
  ThrowExceptionForHR(d3dDevice_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 4, 0));
}

void GraphicDevice::Render(std::span<const PointF> destination, Rectangle source, std::uint8_t alpha) {
  // A white mask leaves the texel colours unchanged when the texture block multiplies them, so
  // just the alpha varies, and the empty light adds nothing.
  Render(destination, source, Color::FromArgb(alpha, Color::White), Color::Empty);
}

void GraphicDevice::RenderBatch(std::span<const PointF> destination, Rectangle source, Color mask, Color light) {
  ThrowIfDisposed();
  const TextureEdges uv = SourceEdges(source);
  // Incomplete quads are refused rather than dropped: 8 corners make two quads, 10 raise the
  // exception.
  if (destination.size() % 4 != 0)
    throw ArgumentException("A batch needs four corner points per quad.", "destination");
  const std::size_t quads = destination.size() / 4;
  // Each quad becomes six vertices and the draw call takes a DWORD count. Up to 715,827,882 quads
  // fit, so neither the multiplication by 6 nor the later cast can overflow.
  if (quads > std::numeric_limits<DWORD>::max() / 6)
    throw ArgumentException("Too many quads for one draw call.", "destination");
  const D3DCOLOR diffuse = mask.Packed();
  const D3DCOLOR specular = light.Packed();

  // Two triangles per quad, (0, 1, 2) and (1, 3, 2), corners repeated.
  std::vector<D3DTLVERTEX> vertices(quads * 6);
  // Quad k reads corners 4k to 4k+3 and writes vertices 6k to 6k+5; quad 1 maps corners 4-7 to
  // vertices 6-11. A list is used because a strip would join neighbouring quads with extra
  // triangles. Both triangles wind the same way, so culling treats them alike.
  for (std::size_t k = 0; k < quads; ++k) {
    const PointF* p = &destination[4 * k];
    D3DTLVERTEX* v = &vertices[6 * k];
    v[0] = Vertex(p[0], diffuse, specular, uv.uL, uv.vT);
    v[1] = Vertex(p[1], diffuse, specular, uv.uR, uv.vT);
    v[2] = Vertex(p[2], diffuse, specular, uv.uL, uv.vB);
    v[3] = Vertex(p[1], diffuse, specular, uv.uR, uv.vT);
    v[4] = Vertex(p[3], diffuse, specular, uv.uR, uv.vB);
    v[5] = Vertex(p[2], diffuse, specular, uv.uL, uv.vB);
  }
  ThrowExceptionForHR(d3dDevice_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices.data(),
                                                static_cast<DWORD>(vertices.size()), 0));
}

void GraphicDevice::RenderBatch(std::span<const PointF> destination, Rectangle source, std::uint8_t alpha) {
  RenderBatch(destination, source, Color::FromArgb(alpha, Color::White), Color::Empty);
}

// Copies go out without waiting while the primary surface has no blit
// pending, and with waiting while it has one.
DWORD GraphicDevice::WaitDecision(DWORD whenIdle, DWORD whenBusy) const {
  // Zero means the blit is done; any other result, errors included, selects the waiting flag. The
  // callers pass their own pair because Blt and BltFast use different flag sets.
  return primarySurface_->GetBltStatus(DDGBS_ISBLTDONE) == 0 ? whenIdle : whenBusy;
}

void GraphicDevice::Blt(const std::shared_ptr<GraphicObject>& dest, Rectangle destBounds,
                        const std::shared_ptr<GraphicObject>& src, Rectangle srcBounds) {
  ThrowIfDisposed();
  if (!dest) throw ArgumentNullException("dest");
  if (!src) throw ArgumentNullException("src");
  RECT destRect = CopyRect(destBounds, dest->Size());
  RECT srcRect = CopyRect(srcBounds, src->Size());
  const DWORD flags = WaitDecision(DDBLT_DONOTWAIT, DDBLT_WAIT);
  IDirectDrawSurface7* srcSurface = src->GetDDSurface();
  IDirectDrawSurface7* destSurface = dest->GetDDSurface();
  // The blitter stretches the source rectangle to the destination one when their sizes differ.
  // Failures are raised as exceptions, whereas Present reports a busy blitter by returning false.
  ThrowExceptionForHR(destSurface->Blt(&destRect, srcSurface, &srcRect, flags, nullptr));
}

void GraphicDevice::Blt(const std::shared_ptr<GraphicObject>& dest, Point destLocation,
                        const std::shared_ptr<GraphicObject>& src, Rectangle srcBounds) {
  ThrowIfDisposed();
  if (!dest) throw ArgumentNullException("dest");
  if (!src) throw ArgumentNullException("src");
  RECT srcRect = CopyRect(srcBounds, src->Size());
  const DWORD flags = WaitDecision(DDBLTFAST_DONOTWAIT, DDBLTFAST_WAIT);
  IDirectDrawSurface7* srcSurface = src->GetDDSurface();
  IDirectDrawSurface7* destSurface = dest->GetDDSurface();
  // BltFast takes just a position; the copied size comes from the source rectangle, so no scaling
  // can occur.
  ThrowExceptionForHR(destSurface->BltFast(static_cast<DWORD>(destLocation.X), static_cast<DWORD>(destLocation.Y),
                                           srcSurface, &srcRect, flags));
}

}  // namespace Orvane
