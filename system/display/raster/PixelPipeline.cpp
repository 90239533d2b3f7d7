#include "system/display/raster/PixelPipeline.h"

#include <cstring>

namespace Orvane::System::Raster {
namespace {

bool KnownOp(DWORD op) noexcept { return op >= D3DTOP_DISABLE && op <= D3DTOP_DOTPRODUCT3; }

bool Implemented(DWORD op) noexcept {
  return KnownOp(op) && op != D3DTOP_PREMODULATE && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
}

// Operations that combine colour with alpha and so have no alpha form.
bool ColorOnly(DWORD op) noexcept { return op >= D3DTOP_MODULATEALPHA_ADDCOLOR && op <= D3DTOP_MODULATEINVCOLOR_ADDALPHA; }

DWORD OpCap(DWORD op) noexcept { return DWORD(1) << (op - 1); }

bool KnownArg(DWORD arg) noexcept {
  return (arg & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
         (arg & D3DTA_SELECTMASK) <= D3DTA_SPECULAR;
}

bool KnownBlend(DWORD b) noexcept { return b >= D3DBLEND_ZERO && b <= D3DBLEND_BOTHINVSRCALPHA; }

int ChannelOp(DWORD op, int x1, int x2, int f) noexcept {
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return Mul255(x1, x2);
    case D3DTOP_MODULATE2X: return std::min(255, 2 * Mul255(x1, x2));
    case D3DTOP_MODULATE4X: return std::min(255, 4 * Mul255(x1, x2));
    case D3DTOP_ADD: return std::min(255, x1 + x2);
    case D3DTOP_ADDSIGNED: return Saturate(x1 + x2 - 128);
    case D3DTOP_ADDSIGNED2X: return Saturate(2 * (x1 + x2 - 128));
    case D3DTOP_SUBTRACT: return std::max(0, x1 - x2);
    case D3DTOP_ADDSMOOTH: return std::min(255, x1 + x2 - Mul255(x1, x2));
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return Div255(x1 * f + x2 * (255 - f));
    case D3DTOP_BLENDTEXTUREALPHAPM: return std::min(255, x1 + Mul255(x2, 255 - f));
    default: return x1;
  }
}

// Both colours read as signed vectors ([0, 255] to [-1, 1]); the saturated
// sum of their products.
int Dot3(const Color4& a, const Color4& b) noexcept {
  int sum = 0;
  for (int ch = 0; ch < 3; ++ch) sum += (2 * a[ch] - 255) * (2 * b[ch] - 255);
  return sum <= 0 ? 0 : std::min(255, Div255(sum));
}

Color4 ColorOp(DWORD op, const Color4& a1, const Color4& a2, int f) noexcept {
  Color4 r;
  for (int ch = 0; ch < 3; ++ch) {
    switch (op) {
      case D3DTOP_MODULATEALPHA_ADDCOLOR: r[ch] = std::min(255, a1[ch] + Mul255(a1[kAlpha], a2[ch])); break;
      case D3DTOP_MODULATECOLOR_ADDALPHA: r[ch] = std::min(255, Mul255(a1[ch], a2[ch]) + a1[kAlpha]); break;
      case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        r[ch] = std::min(255, a1[ch] + Mul255(255 - a1[kAlpha], a2[ch]));
        break;
      case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        r[ch] = std::min(255, Mul255(255 - a1[ch], a2[ch]) + a1[kAlpha]);
        break;
      case D3DTOP_DOTPRODUCT3: r[ch] = Dot3(a1, a2); break;
      default: r[ch] = ChannelOp(op, a1[ch], a2[ch], f); break;
    }
  }
  return r;
}

int AlphaOp(DWORD op, const Color4& a1, const Color4& a2, int f) noexcept {
  if (op == D3DTOP_DOTPRODUCT3) return Dot3(a1, a2);
  return ChannelOp(op, a1[kAlpha], a2[kAlpha], f);
}

int BlendFactor(DWORD factor, int ch, const Color4& src, const Color4& dst) noexcept {
  switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return src[ch];
    case D3DBLEND_INVSRCCOLOR: return 255 - src[ch];
    case D3DBLEND_SRCALPHA: return src[kAlpha];
    case D3DBLEND_INVSRCALPHA: return 255 - src[kAlpha];
    case D3DBLEND_DESTALPHA: return dst[kAlpha];
    case D3DBLEND_INVDESTALPHA: return 255 - dst[kAlpha];
    case D3DBLEND_DESTCOLOR: return dst[ch];
    case D3DBLEND_INVDESTCOLOR: return 255 - dst[ch];
    case D3DBLEND_SRCALPHASAT: return ch == kAlpha ? 255 : std::min(src[kAlpha], 255 - dst[kAlpha]);
    default: return 0;
  }
}

template <class T>
T Load(const std::uint8_t* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(std::uint8_t* p, T v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

Color4 FromPixel(PixelFormat format, const std::uint8_t* p) noexcept {
  switch (format) {
    case PixelFormat::A8R8G8B8: return Unpack(Load<std::uint32_t>(p));
    case PixelFormat::X8R8G8B8: return Unpack(Load<std::uint32_t>(p) | 0xFF000000u);
    case PixelFormat::R5G6B5: return UnpackR5G6B5(Load<std::uint16_t>(p));
  }
  return {};
}

const std::uint8_t* PixelAt(const PixelView& view, int x, int y) noexcept {
  return view.bits + std::ptrdiff_t(y) * view.pitch + std::ptrdiff_t(x) * BytesPerPixel(view.format);
}

}  // namespace

DWORD ImplementedTextureOps() noexcept {
  static const DWORD caps = [] {
    DWORD bits = 0;
    for (DWORD op = D3DTOP_DISABLE; op <= D3DTOP_DOTPRODUCT3; ++op)
      if (Implemented(op)) bits |= OpCap(op);
    return bits;
  }();
  return caps;
}

HRESULT CheckState(const RasterState& state, DWORD textureOpCaps) noexcept {
  const PixelSettings& p = state.pixel;
  if (!KnownBlend(p.srcBlend) || !KnownBlend(p.destBlend)) return DDERR_INVALIDPARAMS;
  if (p.destBlend == D3DBLEND_BOTHSRCALPHA || p.destBlend == D3DBLEND_BOTHINVSRCALPHA)
    return D3DERR_CONFLICTINGRENDERSTATE;
  if (p.alphaFunc < D3DCMP_NEVER || p.alphaFunc > D3DCMP_ALWAYS) return DDERR_INVALIDPARAMS;
  if (p.cullMode < D3DCULL_NONE || p.cullMode > D3DCULL_CCW) return DDERR_INVALIDPARAMS;
  if (p.shadeMode < D3DSHADE_FLAT || p.shadeMode > D3DSHADE_PHONG) return DDERR_INVALIDPARAMS;
  for (const StageSettings& s : state.stages) {
    if (s.colorOp == D3DTOP_DISABLE) break;
    if (!Implemented(s.colorOp) || !(textureOpCaps & OpCap(s.colorOp))) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!KnownArg(s.colorArg1) || !KnownArg(s.colorArg2)) return D3DERR_UNSUPPORTEDCOLORARG;
    if ((s.colorArg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !s.HasTexture()) break;
    if (s.alphaOp != D3DTOP_DISABLE) {
      if (!Implemented(s.alphaOp) || ColorOnly(s.alphaOp) || !(textureOpCaps & OpCap(s.alphaOp)))
        return D3DERR_UNSUPPORTEDALPHAOPERATION;
      if (!KnownArg(s.alphaArg1) || !KnownArg(s.alphaArg2)) return D3DERR_UNSUPPORTEDALPHAARG;
    }
    if (s.addressU < D3DTADDRESS_WRAP || s.addressU > D3DTADDRESS_BORDER || s.addressV < D3DTADDRESS_WRAP ||
        s.addressV > D3DTADDRESS_BORDER)
      return DDERR_INVALIDPARAMS;
    if ((s.magFilter != D3DTFG_POINT && s.magFilter != D3DTFG_LINEAR) ||
        (s.minFilter != D3DTFN_POINT && s.minFilter != D3DTFN_LINEAR))
      return D3DERR_UNSUPPORTEDTEXTUREFILTER;
  }
  return D3D_OK;
}

Color4 ReadTexel(const PixelView& texture, int x, int y) noexcept {
  return FromPixel(texture.format, PixelAt(texture, x, y));
}

bool AddressTexel(int& t, int size, DWORD mode) noexcept {
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      const std::int64_t period = 2 * std::int64_t(size);
      std::int64_t m = ((std::int64_t(t) % period) + period) % period;
      if (m >= size) m = period - 1 - m;
      t = int(m);
      return true;
    }
    case D3DTADDRESS_CLAMP: t = std::clamp(t, 0, size - 1); return true;
    case D3DTADDRESS_BORDER: return t >= 0 && t < size;
    default: t = ((t % size) + size) % size; return true;
  }
}

Color4 SampleStage(const StageSettings& stage, std::int32_t u, std::int32_t v, bool minify) noexcept {
  if (!stage.HasTexture()) return Color4{{0, 0, 0, 255}};
  const PixelView& tex = stage.texture;
  auto fetch = [&](int tx, int ty) {
    if (!AddressTexel(tx, tex.width, stage.addressU) || !AddressTexel(ty, tex.height, stage.addressV))
      return Unpack(stage.borderColor);
    return ReadTexel(tex, tx, ty);
  };
  const bool linear = minify ? stage.minFilter == D3DTFN_LINEAR : stage.magFilter == D3DTFG_LINEAR;
  if (!linear) return fetch(u >> 16, v >> 16);
  const std::int32_t uu = std::int32_t(std::uint32_t(u) - 0x8000u);
  const std::int32_t vv = std::int32_t(std::uint32_t(v) - 0x8000u);
  const int x0 = uu >> 16, y0 = vv >> 16;
  const int fu = (uu >> 8) & 0xFF, fv = (vv >> 8) & 0xFF;
  const Color4 c00 = fetch(x0, y0), c10 = fetch(x0 + 1, y0), c01 = fetch(x0, y0 + 1), c11 = fetch(x0 + 1, y0 + 1);
  Color4 r;
  for (int ch = 0; ch < 4; ++ch) {
    const int sum = c00[ch] * (256 - fu) * (256 - fv) + c10[ch] * fu * (256 - fv) + c01[ch] * (256 - fu) * fv +
                    c11[ch] * fu * fv;
    r[ch] = (sum + 0x8000) >> 16;
  }
  return r;
}

Color4 ShadePixel(const RasterState& state, const PixelInputs& in) noexcept {
  const Color4 factor = Unpack(state.pixel.textureFactor);
  Color4 current = in.diffuse;
  for (int s = 0; s < kStageCount; ++s) {
    const StageSettings& st = state.stages[s];
    if (st.colorOp == D3DTOP_DISABLE) break;
    // A stage whose first colour argument is a missing texture is off.
    if ((st.colorArg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !st.HasTexture()) break;
    Color4 texel;
    bool sampled = false;
    auto texture = [&]() -> const Color4& {
      if (!sampled) {
        texel = SampleStage(st, in.u[s], in.v[s], in.minify[s]);
        sampled = true;
      }
      return texel;
    };
    auto arg = [&](DWORD a) {
      Color4 c;
      switch (a & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: c = in.diffuse; break;
        case D3DTA_CURRENT: c = current; break;
        case D3DTA_TEXTURE: c = texture(); break;
        case D3DTA_TFACTOR: c = factor; break;
        default: c = in.specular; break;
      }
      if (a & D3DTA_COMPLEMENT)
        for (int ch = 0; ch < 4; ++ch) c[ch] = 255 - c[ch];
      if (a & D3DTA_ALPHAREPLICATE) c[kRed] = c[kGreen] = c[kBlue] = c[kAlpha];
      return c;
    };
    auto blendFactor = [&](DWORD op) {
      switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA: return in.diffuse[kAlpha];
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: return texture()[kAlpha];
        case D3DTOP_BLENDFACTORALPHA: return factor[kAlpha];
        case D3DTOP_BLENDCURRENTALPHA: return current[kAlpha];
        default: return 0;
      }
    };
    Color4 result = ColorOp(st.colorOp, arg(st.colorArg1), arg(st.colorArg2), blendFactor(st.colorOp));
    if (st.colorOp == D3DTOP_DOTPRODUCT3)
      result[kAlpha] = result[kRed];
    else if (st.alphaOp == D3DTOP_DISABLE)
      result[kAlpha] = current[kAlpha];
    else
      result[kAlpha] = AlphaOp(st.alphaOp, arg(st.alphaArg1), arg(st.alphaArg2), blendFactor(st.alphaOp));
    current = result;
  }
  if (state.pixel.specularEnable)
    for (int ch = 0; ch < 3; ++ch) current[ch] = std::min(255, current[ch] + in.specular[ch]);
  return current;
}

bool AlphaTestPasses(const PixelSettings& pixel, int alpha) noexcept {
  if (!pixel.alphaTestEnable) return true;
  const int ref = int(pixel.alphaRef & 0xFF);
  switch (pixel.alphaFunc) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return alpha < ref;
    case D3DCMP_EQUAL: return alpha == ref;
    case D3DCMP_LESSEQUAL: return alpha <= ref;
    case D3DCMP_GREATER: return alpha > ref;
    case D3DCMP_NOTEQUAL: return alpha != ref;
    case D3DCMP_GREATEREQUAL: return alpha >= ref;
    default: return true;
  }
}

Color4 BlendPixel(const PixelSettings& pixel, const Color4& src, const Color4& dst) noexcept {
  if (!pixel.alphaBlendEnable) return src;
  DWORD sb = pixel.srcBlend, db = pixel.destBlend;
  if (sb == D3DBLEND_BOTHSRCALPHA) {
    sb = D3DBLEND_SRCALPHA;
    db = D3DBLEND_INVSRCALPHA;
  } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
    sb = D3DBLEND_INVSRCALPHA;
    db = D3DBLEND_SRCALPHA;
  }
  Color4 out;
  for (int ch = 0; ch < 4; ++ch)
    out[ch] = std::min(255, Div255(src[ch] * BlendFactor(sb, ch, src, dst) + dst[ch] * BlendFactor(db, ch, src, dst)));
  return out;
}

Color4 ReadTarget(const PixelView& target, int x, int y) noexcept {
  return FromPixel(target.format, PixelAt(target, x, y));
}

void WriteTarget(const PixelView& target, int x, int y, const Color4& c) noexcept {
  std::uint8_t* p = const_cast<std::uint8_t*>(PixelAt(target, x, y));
  switch (target.format) {
    case PixelFormat::A8R8G8B8: Store(p, Pack(c)); break;
    case PixelFormat::X8R8G8B8: Store(p, Pack(c) | 0xFF000000u); break;
    case PixelFormat::R5G6B5: Store(p, PackR5G6B5(c)); break;
  }
}

std::uint32_t TargetValue(PixelFormat format, D3DCOLOR color) noexcept {
  switch (format) {
    case PixelFormat::A8R8G8B8: return color;
    case PixelFormat::X8R8G8B8: return color | 0xFF000000u;
    case PixelFormat::R5G6B5: return PackR5G6B5(Unpack(color));
  }
  return color;
}

}  // namespace Orvane::System::Raster
