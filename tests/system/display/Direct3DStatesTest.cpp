// What the 3-D device's render and texture-stage states mean once they
// reach the rasterizer: each named value draws as the rasterizer's value of
// that name, each refusal comes back as the device's code.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "system/display/Direct3DFactory.h"
#include "system/display/raster/Rasterizer.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

namespace Raster = System::Raster;

// The colours of the scene, all different in every channel.
constexpr std::uint32_t kTarget = 0x40209CF0;   // alpha below 255, so that the target's alpha counts
// Vertex colours, the same on all four corners of the test quads, so interpolation cannot change
// them and the pixels inside a quad come out alike.
constexpr std::uint32_t kDiffuse = 0x50FF4010;
constexpr std::uint32_t kSpecular = 0x3050A0C8;
// Both routes must be given this value, one as D3DRENDERSTATE_TEXTUREFACTOR and the other as
// pixel.textureFactor, or the cases that read the factor would differ.
constexpr std::uint32_t kFactor = 0xA0603090;
// The alpha 0xC0 becomes the source alpha of the scene, and the alpha comparison test places its
// references 0xBF, 0xC0 and 0xC1 around it by hand. Change them together.
constexpr std::uint32_t kTexel0 = 0xC0306090;
constexpr std::uint32_t kTexel1 = 0x70D0B028;

// The arguments of one SetRenderState call.
struct RenderSet {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// The arguments of one SetTextureStageState call.
struct StageSet {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// One setting, as the device is given it and as the rasterizer takes it.
struct Case {
  // Shown only in failure messages, where the numbers are the decimal values of the D3D constants.
  std::string name;
  // Applied after the settings of the scene, so an entry here replaces the scene's value for the
  // same state.
  std::vector<RenderSet> render;
  std::vector<StageSet> stages;
  // Edits the SceneState in place and must make the same change as the two lists above, since
  // nothing derives one from the other.
  std::function<void(Raster::RasterState&)> core;
};

// Keeps what TextureDesc filled in apart from the capabilities, so that the target and the
// textures share one description. Both capability words are replaced, not added to, which lets the
// target be an offscreen 3-D surface instead of a texture.
DDSURFACEDESC2 ArgbDesc(DWORD caps, DWORD width, DWORD height) {
  DDSURFACEDESC2 desc = TextureDesc(width, height);
  desc.ddsCaps.dwCaps = caps;
  desc.ddsCaps.dwCaps2 = 0;
  return desc;
}

// Draws a case twice, once through a real device and once straight through the rasterizer, and
// compares one pixel. The tests that look at addressing, culling and refusals use only the device
// and compare with results written out by hand.
class Direct3DStatesTest : public DisplayFixture {
 protected:
  // The base runs first because the Direct3D object is made from its ddraw_.
  void SetUp() override {
    DisplayFixture::SetUp();
    ASSERT_EQ(System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d_.putVoid()), S_OK);
    target_ = Create(ArgbDesc(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 4, 4));
    ASSERT_TRUE(target_);
    // One texel per texture means that every coordinate reads the same colour, so addressing and
    // filtering have no say in the group tests.
    for (int s = 0; s < 2; ++s) {
      textures_[s] = Create(ArgbDesc(DDSCAPS_TEXTURE, 1, 1));
      ASSERT_TRUE(textures_[s]);
      const std::uint32_t texel = s == 0 ? kTexel0 : kTexel1;
      ForEachPixel(textures_[s].Get(), [&](int, int, std::uint32_t& p) { p = texel; });
    }
  }

  // The scene both draw: stage 0 modulates its texture with the diffuse
  // colour and takes the texture's alpha, stage 1 has a texture of its own
  // and is off, blending is on.
  static std::vector<StageSet> SceneStages() {
    // With the scene's colours, stage 0 yields 0x30 * 0xFF, 0x60 * 0x40 and 0x90 * 0x10, each over
    // 255: about 48, 24 and 9 (0x30, 0x18, 0x09), with alpha 0xC0. That is the current colour
    // stage 1 starts from.
    return {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
            {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
  }
  // The counterpart of SceneStages together with the states a new device starts with. What is not
  // set here stays at RasterState's initial values, so those have to agree with the device too, or
  // cases would differ for reasons unrelated to their own setting.
  static Raster::RasterState SceneState(const Raster::PixelView& texture0, const Raster::PixelView& texture1) {
    Raster::RasterState s;
    s.stages[0].colorArg2 = {Raster::ArgSource::Diffuse};
    s.stages[0].texture = texture0;
    s.stages[1].texture = texture1;
    s.pixel.textureFactor = kFactor;
    s.pixel.alphaBlendEnable = true;
    // One and zero write the stage result unchanged until a case picks other factors, although
    // blending is enabled.
    s.pixel.srcBlend = Raster::BlendFactor::One;
    s.pixel.destBlend = Raster::BlendFactor::Zero;
    // This keeps the specular colour from being added at the end; a stage can still read it as an
    // argument.
    s.pixel.specularEnable = false;
    return s;
  }

  // The pixel the device draws with the case's settings.
  std::uint32_t ThroughTheDevice(const Case& c) {
    // A new device for each case, so no state set by one case can leak into the next. The checks
    // here are EXPECT because ASSERT cannot be used in a function that returns a value.
    ComPtr<IDirect3DDevice7> device;
    EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device.put()), D3D_OK);
    // The failed creation is already reported; returning early only avoids calls through a null
    // pointer.
    if (!device) return 0;
    EXPECT_EQ(device->SetTexture(0, textures_[0].Get()), D3D_OK);
    EXPECT_EQ(device->SetTexture(1, textures_[1].Get()), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, kFactor), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
    for (const StageSet& s : SceneStages()) EXPECT_EQ(device->SetTextureStageState(s.stage, s.state, s.value), D3D_OK);
    // These have to follow the scene's settings, since the last value set for a state is the one
    // in force when drawing.
    for (const RenderSet& r : c.render) EXPECT_EQ(device->SetRenderState(r.state, r.value), D3D_OK) << c.name;
    for (const StageSet& s : c.stages)
      EXPECT_EQ(device->SetTextureStageState(s.stage, s.state, s.value), D3D_OK) << c.name;
    // The target is shared by all cases, so it is refilled before each draw; otherwise blending
    // would start from the previous case's result.
    ForEachPixel(target_.Get(), [](int, int, std::uint32_t& p) { p = kTarget; });
    // Corners in strip order: top left, top right, bottom left, bottom right, covering the 4x4
    // target. The 1 after z is the reciprocal of w, the same everywhere, so nothing is bent by
    // perspective.
    D3DTLVERTEX quad[4] = {{0, 0, 0, 1, kDiffuse, kSpecular, 0, 0}, {4, 0, 0, 1, kDiffuse, kSpecular, 1, 0},
                           {0, 4, 0, 1, kDiffuse, kSpecular, 0, 1}, {4, 4, 0, 1, kDiffuse, kSpecular, 1, 1}};
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK) << c.name;
    EXPECT_EQ(device->EndScene(), D3D_OK);
    std::uint32_t pixel = 0;
    // Read after EndScene, when the drawing is finished. One inner pixel is enough because the
    // quad has a single colour, and it stays clear of the edges.
    ForEachPixel(target_.Get(), [&](int x, int y, std::uint32_t& p) {
      if (x == 1 && y == 1) pixel = p;
    });
    return pixel;
  }

  // The pixel the rasterizer draws with the case's settings in its terms.
  static std::uint32_t ThroughTheRasterizer(const Case& c) {
    // The views made below point into these locals, so they have to live until Draw is done. The
    // 16 pixels match the 4x4 target of the device.
    std::uint32_t texel0 = kTexel0, texel1 = kTexel1, pixels[16];
    std::fill(std::begin(pixels), std::end(pixels), kTarget);
    // The pitch is in bytes, four for each pixel: 16 for the target and 4 for a single texel.
    auto view = [](std::uint32_t* bits, int side) {
      return Raster::PixelView{reinterpret_cast<std::uint8_t*>(bits), 4 * side, side, side,
                               Raster::PixelFormat::A8R8G8B8};
    };
    Raster::RasterState state = SceneState(view(&texel0, 1), view(&texel1, 1));
    // The case edits the state before it is handed over, which mirrors the device route, where its
    // settings come last.
    c.core(state);
    Raster::Rasterizer r;
    r.SetState(state);
    r.SetTarget(view(pixels, 4), Raster::ClipRect{0, 0, 4, 4});
    // The same quad as the device draws, without z and w, which this vertex does not have.
    const Raster::Vertex quad[4] = {{0, 0, kDiffuse, kSpecular, 0, 0}, {4, 0, kDiffuse, kSpecular, 1, 0},
                                    {0, 4, kDiffuse, kSpecular, 0, 1}, {4, 4, kDiffuse, kSpecular, 1, 1}};
    EXPECT_EQ(r.Draw(Raster::Primitive::TriangleStrip, quad, 4), Raster::DrawResult::Done) << c.name;
    // Row 1, column 1 of four-pixel rows: 1 * 4 + 1 = 5, the pixel ThroughTheDevice reads.
    return pixels[5];
  }

  // Each case draws as its rasterizer value, and the cases of a group draw
  // differently from each other, so a value taken for another shows.
  void CheckGroup(const std::vector<Case>& cases) {
    // Pixels already drawn by this group. Inserting a value that is present returns false, and
    // that is how two cases drawing alike are found.
    std::set<std::uint32_t> seen;
    for (const Case& c : cases) {
      const std::uint32_t device = ThroughTheDevice(c);
      EXPECT_EQ(device, ThroughTheRasterizer(c)) << c.name;
      EXPECT_TRUE(seen.insert(device).second) << c.name << " draws as another case of its group: " << std::hex
                                              << device;
    }
  }

  ComPtr<IDirect3D7> d3d_;
  ComPtr<IDirectDrawSurface7> target_;
  ComPtr<IDirectDrawSurface7> textures_[2];
};

TEST_F(Direct3DStatesTest, EachBlendFactorWeighsWhatItNames) {
  using Raster::BlendFactor;
  // The scene's alphas bring two factors close together. SRCALPHASAT weighs colour by min(0xC0,
  // 0xFF - 0x40) = 0xBF, which is also the weight of INVDESTALPHA; they differ only in alpha,
  // which SRCALPHASAT weighs by one. The group therefore relies on the target's alpha being
  // written and compared.
  const std::pair<DWORD, BlendFactor> factors[] = {
      {D3DBLEND_ZERO, BlendFactor::Zero},
      {D3DBLEND_ONE, BlendFactor::One},
      {D3DBLEND_SRCCOLOR, BlendFactor::SrcColor},
      {D3DBLEND_INVSRCCOLOR, BlendFactor::InvSrcColor},
      {D3DBLEND_SRCALPHA, BlendFactor::SrcAlpha},
      {D3DBLEND_INVSRCALPHA, BlendFactor::InvSrcAlpha},
      {D3DBLEND_DESTALPHA, BlendFactor::DestAlpha},
      {D3DBLEND_INVDESTALPHA, BlendFactor::InvDestAlpha},
      {D3DBLEND_DESTCOLOR, BlendFactor::DestColor},
      {D3DBLEND_INVDESTCOLOR, BlendFactor::InvDestColor},
      {D3DBLEND_SRCALPHASAT, BlendFactor::SrcAlphaSat},
  };
  // Each factor on the source, with the target weighed by zero; and on the
  // target, with the source weighed by zero.
  for (const bool onSource : {true, false}) {
    // Source and target cases form separate groups because D3DBLEND_ZERO on either side gives zero
    // for both factors and so the same pixel, which a single group would report as a duplicate.
    std::vector<Case> cases;
    for (const auto& [d3d, core] : factors) {
      // With the other side weighed by zero, the pixel is one colour times one factor, so a wrong
      // factor cannot be hidden by the other term.
      const DWORD other = D3DBLEND_ZERO;
      cases.push_back({std::string(onSource ? "source " : "target ") + std::to_string(d3d),
                       {{D3DRENDERSTATE_SRCBLEND, onSource ? d3d : other},
                        {D3DRENDERSTATE_DESTBLEND, onSource ? other : d3d}},
                       {},
                       [core = core, onSource](Raster::RasterState& s) {
                         s.pixel.srcBlend = onSource ? core : BlendFactor::Zero;
                         s.pixel.destBlend = onSource ? BlendFactor::Zero : core;
                       }});
    }
    // These two set both factors from the source side and are refused as a target factor, so they
    // appear only here. The target factor stays at the scene's zero: if it were still obeyed,
    // BOTHSRCALPHA would draw as plain SRCALPHA and fail as a duplicate.
    if (onSource)
      for (const auto& [d3d, core] : {std::pair{D3DBLEND_BOTHSRCALPHA, BlendFactor::BothSrcAlpha},
                                      std::pair{D3DBLEND_BOTHINVSRCALPHA, BlendFactor::BothInvSrcAlpha}})
        cases.push_back({"source " + std::to_string(d3d),
                         {{D3DRENDERSTATE_SRCBLEND, DWORD(d3d)}},
                         {},
                         [core = core](Raster::RasterState& s) { s.pixel.srcBlend = core; }});
    CheckGroup(cases);
  }
}

TEST_F(Direct3DStatesTest, EachStageOperationCombinesAsItNames) {
  using Raster::StageOp;
  // Stage 1 combines the current colour with its texture; its alpha stays
  // that of stage 0.
  const std::pair<DWORD, StageOp> ops[] = {
      {D3DTOP_SELECTARG1, StageOp::SelectArg1},
      {D3DTOP_SELECTARG2, StageOp::SelectArg2},
      {D3DTOP_MODULATE, StageOp::Modulate},
      {D3DTOP_MODULATE2X, StageOp::Modulate2x},
      {D3DTOP_MODULATE4X, StageOp::Modulate4x},
      {D3DTOP_ADD, StageOp::Add},
      {D3DTOP_ADDSIGNED, StageOp::AddSigned},
      {D3DTOP_ADDSIGNED2X, StageOp::AddSigned2x},
      {D3DTOP_SUBTRACT, StageOp::Subtract},
      {D3DTOP_ADDSMOOTH, StageOp::AddSmooth},
      {D3DTOP_BLENDDIFFUSEALPHA, StageOp::BlendDiffuseAlpha},
      {D3DTOP_BLENDTEXTUREALPHA, StageOp::BlendTextureAlpha},
      {D3DTOP_BLENDFACTORALPHA, StageOp::BlendFactorAlpha},
      {D3DTOP_BLENDTEXTUREALPHAPM, StageOp::BlendTextureAlphaPremultiplied},
      {D3DTOP_BLENDCURRENTALPHA, StageOp::BlendCurrentAlpha},
      {D3DTOP_MODULATEALPHA_ADDCOLOR, StageOp::ModulateAlphaAddColor},
      {D3DTOP_MODULATECOLOR_ADDALPHA, StageOp::ModulateColorAddAlpha},
      {D3DTOP_MODULATEINVALPHA_ADDCOLOR, StageOp::ModulateInverseAlphaAddColor},
      {D3DTOP_MODULATEINVCOLOR_ADDALPHA, StageOp::ModulateInverseColorAddAlpha},
      {D3DTOP_DOTPRODUCT3, StageOp::DotProduct3},
  };
  std::vector<Case> cases;
  // The arguments are about (0x30, 0x18, 0x09) and (0xD0, 0xB0, 0x28), so ADD gives 0xFF, 0xC8 and
  // 0x31, the first clamped from 0x100. The blending operations are told apart by their weights:
  // 0x50 for diffuse, 0x70 for texture, 0xA0 for factor and 0xC0 for current. Making two of these
  // alphas equal would make two operations draw alike.
  for (const auto& [d3d, core] : ops)
    cases.push_back(
        {"operation " + std::to_string(d3d),
         {},
         {{1, D3DTSS_COLOROP, d3d}, {1, D3DTSS_COLORARG1, D3DTA_CURRENT}, {1, D3DTSS_COLORARG2, D3DTA_TEXTURE}},
         [core = core](Raster::RasterState& s) {
           s.stages[1].colorOp = core;
           s.stages[1].colorArg1 = {Raster::ArgSource::Current};
           s.stages[1].colorArg2 = {Raster::ArgSource::Texture};
         }});
  CheckGroup(cases);
}

TEST_F(Direct3DStatesTest, EachArgumentAndModifierReadsWhatItNames) {
  using Raster::ArgSource;
  const std::pair<DWORD, ArgSource> sources[] = {{D3DTA_DIFFUSE, ArgSource::Diffuse},
                                                 {D3DTA_CURRENT, ArgSource::Current},
                                                 {D3DTA_TEXTURE, ArgSource::Texture},
                                                 {D3DTA_TFACTOR, ArgSource::Factor},
                                                 {D3DTA_SPECULAR, ArgSource::Specular}};
  // Only the two flags of these entries count; the diffuse source is overwritten for each case
  // below.
  const std::pair<DWORD, Raster::StageArg> modifiers[] = {{0, {}},
                                                          {D3DTA_COMPLEMENT, {ArgSource::Diffuse, true, false}},
                                                          {D3DTA_ALPHAREPLICATE, {ArgSource::Diffuse, false, true}}};
  std::vector<Case> cases;
  for (const auto& [d3dSource, source] : sources)
    for (const auto& [d3dModifier, modifier] : modifiers) {
      // The source sits in the low bits and the modifiers in bits of their own, so they combine by
      // OR. Five sources and three modifiers make fifteen cases.
      const DWORD arg = d3dSource | d3dModifier;
      Raster::StageArg core = modifier;
      core.source = source;
      // The colour from the argument, the alpha from its complement, so that
      // both the colour and the alpha forms are read.
      cases.push_back({"argument " + std::to_string(arg),
                       {},
                       {{1, D3DTSS_COLOROP, D3DTOP_SELECTARG2},
                        {1, D3DTSS_COLORARG2, arg},
                        {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                        {1, D3DTSS_ALPHAARG1, arg ^ D3DTA_COMPLEMENT}},
                       [core](Raster::RasterState& s) {
                         // Traced for the texture 0x70D0B028: plain gives 0x8FD0B028, complemented
                         // gives 0x702F4FD7 and alpha replicated gives 0x8F707070. The alpha is
                         // the complement of 0x70 in the first and last, and 0x70 itself where the
                         // colour is complemented.
                         s.stages[1].colorOp = Raster::StageOp::SelectArg2;
                         s.stages[1].colorArg2 = core;
                         s.stages[1].alphaOp = Raster::StageOp::SelectArg1;
                         s.stages[1].alphaArg1 = core;
                         // The same flip as the XOR on the device's side: it sets the complement
                         // where the colour has none and removes it where the colour has one.
                         s.stages[1].alphaArg1.complement = !core.complement;
                       }});
    }
  CheckGroup(cases);
}

TEST_F(Direct3DStatesTest, EachAlphaComparisonPassesWhatItNames) {
  using Raster::Compare;
  const std::pair<DWORD, Compare> funcs[] = {
      {D3DCMP_NEVER, Compare::Never},     {D3DCMP_LESS, Compare::Less},
      {D3DCMP_EQUAL, Compare::Equal},     {D3DCMP_LESSEQUAL, Compare::LessEqual},
      {D3DCMP_GREATER, Compare::Greater}, {D3DCMP_NOTEQUAL, Compare::NotEqual},
      {D3DCMP_GREATEREQUAL, Compare::GreaterEqual}, {D3DCMP_ALWAYS, Compare::Always},
  };
  // The pixel's alpha (0xC0, the texture's) against references below, at
  // and above it: the pixel drawn or left says whether each passed.
  for (const auto& [d3d, core] : funcs) {
    // One character for each reference, in the order of the loop below. CheckGroup does not fit
    // here, since many of these cases rightly draw the same pixel.
    std::string drawn, expected;
    for (const DWORD ref : {0xBFu, 0xC0u, 0xC1u}) {
      const Case c{
          "comparison " + std::to_string(d3d) + " with " + std::to_string(ref),
          {{D3DRENDERSTATE_ALPHATESTENABLE, TRUE}, {D3DRENDERSTATE_ALPHAFUNC, d3d}, {D3DRENDERSTATE_ALPHAREF, ref}},
          {},
          [core = core, ref](Raster::RasterState& s) {
            s.pixel.alphaTestEnable = true;
            s.pixel.alphaFunc = core;
            s.pixel.alphaRef = std::uint8_t(ref);
          }};
      const std::uint32_t device = ThroughTheDevice(c);
      EXPECT_EQ(device, ThroughTheRasterizer(c)) << c.name;
      // A pixel still equal to kTarget counts as rejected. This works because a pixel that passes
      // is written as about 0xC0301809, which cannot be mistaken for the target.
      drawn += device == kTarget ? '-' : '+';
    }
    // References below, at and above the alpha, as the comparison's name says.
    switch (d3d) {
      // The pixel's alpha is on the left and the reference on the right, so LESS passes only for
      // 0xC1. Writing the answers out catches a mistake that the device and the rasterizer share,
      // which comparing the two would miss.
      case D3DCMP_NEVER: expected = "---"; break;
      case D3DCMP_LESS: expected = "--+"; break;
      case D3DCMP_EQUAL: expected = "-+-"; break;
      case D3DCMP_LESSEQUAL: expected = "-++"; break;
      case D3DCMP_GREATER: expected = "+--"; break;
      case D3DCMP_NOTEQUAL: expected = "+-+"; break;
      case D3DCMP_GREATEREQUAL: expected = "++-"; break;
      default: expected = "+++"; break;
    }
    EXPECT_EQ(drawn, expected) << "comparison " << d3d;
  }
}

TEST_F(Direct3DStatesTest, AddressModesReadOutsideTheTextureAsTheyName) {
  // The scene's 1x1 textures read the same everywhere: this needs one of
  // two different texels.
  ComPtr<IDirectDrawSurface7> striped = Create(ArgbDesc(DDSCAPS_TEXTURE, 2, 1));
  ASSERT_TRUE(striped);
  // Two texels differing in every channel, neither of them the border colour used below, so each
  // pixel shows which one was read.
  ForEachPixel(striped.Get(), [](int x, int, std::uint32_t& p) { p = x == 0 ? 0xFF102030u : 0xFFE0C0A0u; });
  struct Sampling {
    DWORD address;
    Raster::TextureAddress core;
  };
  for (const Sampling s : {Sampling{D3DTADDRESS_WRAP, Raster::TextureAddress::Wrap},
                           Sampling{D3DTADDRESS_MIRROR, Raster::TextureAddress::Mirror},
                           Sampling{D3DTADDRESS_CLAMP, Raster::TextureAddress::Clamp},
                           Sampling{D3DTADDRESS_BORDER, Raster::TextureAddress::Border}}) {
    ComPtr<IDirect3DDevice7> device;
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device.put()), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, striped.Get()), D3D_OK);
    // Takes the texture alone, the first argument a stage starts with, so the diffuse colour does
    // not tint the texels compared below.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESS, s.address), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF00FF00), D3D_OK);
    ForEachPixel(target_.Get(), [](int, int, std::uint32_t& p) { p = kTarget; });
    // The coordinate u runs from 0 to 3 over four pixels, 0.75 for each, which on a texture two
    // texels wide is 1.5 texels.
    D3DTLVERTEX quad[4] = {{0, 0, 0, 1, kDiffuse, 0, 0, 0}, {4, 0, 0, 1, kDiffuse, 0, 3, 0},
                           {0, 4, 0, 1, kDiffuse, 0, 0, 1}, {4, 4, 0, 1, kDiffuse, 0, 3, 1}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<std::uint32_t> row;
    ForEachPixel(target_.Get(), [&](int, int y, std::uint32_t& p) {
      // Only the top row is kept, where v is 0 and vertical addressing plays no part. Alpha is
      // masked off because the expected values are colours only.
      if (y == 0) row.push_back(p & 0xFFFFFFu);
    });
    // Pixel x (centred on x) reads texel 1.5 x: 0, 1, then 3 and 4, outside
    // the texture, where the modes differ.
    const std::uint32_t a = 0x102030u, b = 0xE0C0A0u, border = 0x00FF00u;
    // Texels 0 to 4 read a b a b a when wrapped, a b b a a when mirrored and a b b b b when
    // clamped. Picking numbers 0, 1, 3 and 4 from these gives the rows here.
    const std::vector<std::uint32_t> expected = s.address == D3DTADDRESS_WRAP     ? std::vector{a, b, b, a}
                                                : s.address == D3DTADDRESS_MIRROR ? std::vector{a, b, a, a}
                                                : s.address == D3DTADDRESS_CLAMP  ? std::vector{a, b, b, b}
                                                                                  : std::vector{a, b, border, border};
    EXPECT_EQ(row, expected) << s.address;
  }
}

TEST_F(Direct3DStatesTest, CullingAndShadingFollowTheirNames) {
  // A clockwise triangle (on the screen, y down) of three colours.
  const DWORD colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  // The last two fields are the expected result: whether the triangle appears at all, and whether
  // it has one colour.
  struct Setting {
    DWORD cull, shade;
    bool drawn, flat;
  };
  for (const Setting s : {Setting{D3DCULL_NONE, D3DSHADE_GOURAUD, true, false},
                          Setting{D3DCULL_CCW, D3DSHADE_GOURAUD, true, false},
                          Setting{D3DCULL_CW, D3DSHADE_GOURAUD, false, false},
                          Setting{D3DCULL_NONE, D3DSHADE_FLAT, true, true},
                          Setting{D3DCULL_NONE, D3DSHADE_PHONG, true, false}}) {
    ComPtr<IDirect3DDevice7> device;
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device.put()), D3D_OK);
    // Shows the vertex colours alone, with no texture bound.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, s.cull), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SHADEMODE, s.shade), D3D_OK);
    ForEachPixel(target_.Get(), [](int, int, std::uint32_t& p) { p = kTarget; });
    D3DTLVERTEX triangle[3] = {{0, 0, 0, 1, colours[0], 0, 0, 0}, {4, 0, 0, 1, colours[1], 0, 0, 0},
                               {0, 4, 0, 1, colours[2], 0, 0, 0}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, triangle, 3, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Pixel (1, 1) is a quarter of the way along both edges from the first corner, so smooth
    // shading mixes about half red, a quarter green and a quarter blue.
    std::uint32_t pixel = 0;
    ForEachPixel(target_.Get(), [&](int x, int y, std::uint32_t& p) {
      if (x == 1 && y == 1) pixel = p;
    });
    // A culled triangle leaves the target, and flat shading takes the first vertex's colour. The
    // smooth case only asks for some green and blue in the mix, not exact values, and PHONG is
    // expected to pass it just as GOURAUD does.
    if (!s.drawn)
      EXPECT_EQ(pixel, kTarget) << s.cull;
    else if (s.flat)
      EXPECT_EQ(pixel, colours[0]) << s.shade;
    else
      EXPECT_TRUE(pixel != kTarget && pixel != colours[0] && (pixel & 0xFF) != 0 && (pixel & 0xFF00) != 0)
          << std::hex << pixel << " shade " << s.shade << " cull " << s.cull;
  }
}

TEST_F(Direct3DStatesTest, RefusedDrawsAnswerWithTheDevicesCodes) {
  struct Refusal {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<RenderSet> render;
    std::vector<StageSet> stages;
    HRESULT expected;
  };
  // Stage 0 reads the diffuse colour, so that no texture is needed for the
  // stage's other settings to count.
  const std::vector<StageSet> diffuse = {{0, D3DTSS_COLORARG1, D3DTA_DIFFUSE}};
  // The diffuse setting goes in front, so a case that sets the same state would still have the
  // last word.
  auto with = [&](std::vector<StageSet> more) {
    more.insert(more.begin(), diffuse.begin(), diffuse.end());
    return more;
  };
  // Several entries change an argument but not the operation. They count because a new device's
  // stage 0 modulates colour, which reads COLORARG2, and selects the first argument for alpha,
  // which reads ALPHAARG1.
  const Refusal refusals[] = {
      {"the settings a device starts with", D3DPT_TRIANGLELIST, {}, {}, D3D_OK},
      {"points", D3DPT_POINTLIST, {}, {}, DDERR_UNSUPPORTED},
      {"lines", D3DPT_LINELIST, {}, {}, DDERR_UNSUPPORTED},
      {"a line strip", D3DPT_LINESTRIP, {}, {}, DDERR_UNSUPPORTED},
      {"an unknown type", D3DPRIMITIVETYPE(99), {}, {}, D3DERR_INVALIDPRIMITIVETYPE},
      {"both source alphas as the target factor", D3DPT_TRIANGLELIST,
       {{D3DRENDERSTATE_DESTBLEND, D3DBLEND_BOTHSRCALPHA}}, {}, D3DERR_CONFLICTINGRENDERSTATE},
      {"a colour operation not implemented", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP}}),
       D3DERR_UNSUPPORTEDCOLOROPERATION},
      {"an unknown colour argument", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_COLORARG2, 7}}),
       D3DERR_UNSUPPORTEDCOLORARG},
      {"a colour argument with unknown bits", D3DPT_TRIANGLELIST, {},
       with({{0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | 0x40}}), D3DERR_UNSUPPORTEDCOLORARG},
      {"a colour-only operation on alpha", D3DPT_TRIANGLELIST, {},
       with({{0, D3DTSS_ALPHAOP, D3DTOP_MODULATEALPHA_ADDCOLOR}}), D3DERR_UNSUPPORTEDALPHAOPERATION},
      {"an unknown alpha argument", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_ALPHAARG1, 5}}),
       D3DERR_UNSUPPORTEDALPHAARG},
      {"anisotropic magnification", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_MAGFILTER, D3DTFG_ANISOTROPIC}}),
       D3DERR_UNSUPPORTEDTEXTUREFILTER},
      {"cubic magnification", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_MAGFILTER, D3DTFG_FLATCUBIC}}),
       D3DERR_UNSUPPORTEDTEXTUREFILTER},
      {"anisotropic minification", D3DPT_TRIANGLELIST, {}, with({{0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC}}),
       D3DERR_UNSUPPORTEDTEXTUREFILTER},
      // A stage reading a texture it lacks ends the cascade: the settings
      // of the stages after it do not count.
      {"settings after a stage without its texture", D3DPT_TRIANGLELIST, {},
       {{1, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {1, D3DTSS_COLORARG2, 7}}, D3D_OK},
  };
  for (const Refusal& r : refusals) {
    ComPtr<IDirect3DDevice7> device;
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device.put()), D3D_OK);
    // Setting a bad value succeeds; the refusal comes only from the draw, once the settings are
    // taken together. The same holds for the stage settings below.
    for (const RenderSet& s : r.render) ASSERT_EQ(device->SetRenderState(s.state, s.value), D3D_OK) << r.name;
    for (const StageSet& s : r.stages)
      ASSERT_EQ(device->SetTextureStageState(s.stage, s.state, s.value), D3D_OK) << r.name;
    D3DTLVERTEX v[3] = {{0, 0, 0, 1, kDiffuse, 0, 0, 0}, {4, 0, 0, 1, kDiffuse, 0, 0, 0},
                        {0, 4, 0, 1, kDiffuse, 0, 0, 0}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // EXPECT lets the remaining entries run after a mismatch. The scene must still end normally,
    // so a refused draw may not leave it broken.
    EXPECT_EQ(device->DrawPrimitive(r.type, D3DFVF_TLVERTEX, v, 3, 0), r.expected) << r.name;
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }
}

}  // namespace
}  // namespace Orvane::Testing
