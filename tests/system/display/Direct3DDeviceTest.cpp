// The 3-D device: creation, its states and their starting values, state
// blocks, scenes, the references it holds, clears, viewports, caps, draws
// following the viewport and target set before each, and a sprite drawn
// the way the graphic device draws one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "testing/Instrumentation.h"
#include "system/display/Direct3DCaps.h"
#include "system/display/Direct3DFactory.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

using System::Com::Ledger;
using System::Display::Direct3DCaps;

// Gives each test a hardware device that draws on a 32 by 24 surface. Several tests rely on that
// size for their viewport limits and expected pixels.
class Direct3DDeviceTest : public DisplayFixture {
 protected:
  void SetUp() override {
    // The base goes first: the ddraw_ used on the next line is its member.
    DisplayFixture::SetUp();
    ASSERT_EQ(System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d_.putVoid()), S_OK);
    target_ = Create(PlainDesc(32, 24));
    ASSERT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), device_.put()), D3D_OK);
  }

  // Fills a texture with noise from a fixed seed, so each run sees the same texels. Alpha is
  // forced to 0xFF, which makes every texel opaque when blended. If the surface cannot be made,
  // the null pointer is returned unfilled.
  ComPtr<IDirectDrawSurface7> Texture(DWORD w, DWORD h, std::uint32_t seed) {
    ComPtr<IDirectDrawSurface7> t = Create(TextureDesc(w, h));
    std::mt19937 rng(seed);
    if (t) ForEachPixel(t.Get(), [&](int, int, std::uint32_t& p) { p = std::uint32_t(rng()) | 0xFF000000u; });
    return t;
  }

  DWORD Render(D3DRENDERSTATETYPE state) {
    // A marker value, so that a getter which reports success without writing anything fails the
    // caller's comparison.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device_->GetRenderState(state, &value), D3D_OK);
    return value;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(device_->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
  }

  // Members are destroyed in reverse order: the device goes before its target and before the
  // object that created it.
  ComPtr<IDirect3D7> d3d_;
  ComPtr<IDirectDrawSurface7> target_;
  ComPtr<IDirect3DDevice7> device_;
};

TEST_F(Direct3DDeviceTest, CreateDeviceWantsAThreeDCapableSurfaceAndAKnownDevice) {
  ComPtr<IDirect3DDevice7> other;
  ComPtr<IDirectDrawSurface7> texture = Create(TextureDesc(8, 8));
  // A plain texture lacks the capability of a 3-D target, which is reported differently from a
  // missing surface or an unknown device id.
  EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, texture.Get(), other.put()), DDERR_INVALIDCAPS);
  EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, nullptr, other.put()), DDERR_INVALIDPARAMS);
  // A valid interface id, but not one that names a device.
  EXPECT_EQ(d3d_->CreateDevice(IID_IDirectDraw7, target_.Get(), other.put()), D3DERR_INVALID_DEVICE);
  EXPECT_FALSE(other);
  EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, target_.Get(), nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DDeviceTest, RenderStatesStartAtTheirDefaultsAndRefuseUnknownStatesAndValues) {
  struct Start {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // Read before any state is set, so these are the device's own starting values.
  for (const Start s : {Start{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}, Start{D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                        Start{D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}, Start{D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
                        Start{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, Start{D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
                        Start{D3DRENDERSTATE_LIGHTING, TRUE}, Start{D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
                        Start{D3DRENDERSTATE_SPECULARENABLE, FALSE}, Start{D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID}})
    EXPECT_EQ(Render(s.state), s.value) << s.state;
  EXPECT_EQ(device_->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0x80AAAAAA), D3D_OK);
  EXPECT_EQ(Render(D3DRENDERSTATE_TEXTUREFACTOR), 0x80AAAAAAu);

  struct Refused {
    DWORD state, value;
  };
  // The first three name states the device does not accept. The others pair a known state with a
  // value just outside its range: culling ends at 3, comparison functions at 8 and the alpha
  // reference at 255, while blend factors and shade modes start at 1.
  for (const Refused r : {Refused{999, 0}, Refused{0, 0}, Refused{21, 0}, Refused{D3DRENDERSTATE_CULLMODE, 4},
                          Refused{D3DRENDERSTATE_SRCBLEND, 0}, Refused{D3DRENDERSTATE_ALPHAFUNC, 9},
                          Refused{D3DRENDERSTATE_SHADEMODE, 0}, Refused{D3DRENDERSTATE_ALPHAREF, 256}}) {
    EXPECT_EQ(device_->SetRenderState(D3DRENDERSTATETYPE(r.state), r.value), DDERR_INVALIDPARAMS) << r.state;
  }
  DWORD value;
  EXPECT_EQ(device_->GetRenderState(D3DRENDERSTATETYPE(999), &value), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->GetRenderState(D3DRENDERSTATE_CULLMODE, nullptr), DDERR_INVALIDPARAMS);
  // The refused value 4 above must not have replaced the default.
  EXPECT_EQ(Render(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_CCW));
}

TEST_F(Direct3DDeviceTest, TextureStageStatesStartAtTheirDefaultsForEightStages) {
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
  // Stage 0 alone starts out active. Each later stage is disabled and takes the texture coordinate
  // set with its own number.
  for (DWORD s = 1; s < 8; ++s) {
    EXPECT_EQ(Stage(s, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(Stage(s, D3DTSS_TEXCOORDINDEX), s);
  }
  EXPECT_EQ(Stage(3, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(Stage(3, D3DTSS_COLORARG2), D3DTA_CURRENT);
  EXPECT_EQ(Stage(7, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(Stage(7, D3DTSS_MAGFILTER), DWORD(D3DTFG_POINT));

  // D3DTSS_ADDRESS is a shorthand that sets both directions, so U and V are read back separately.
  EXPECT_EQ(device_->SetTextureStageState(7, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
  EXPECT_EQ(Stage(7, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(Stage(7, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
  // Stages run from 0 to 7, so 8 is the first one refused. The state type 25, operation 25 and
  // address mode 5 below are likewise each one past the last defined value.
  EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_MODULATE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(25), 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, 25), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_ADDRESSU, 5), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DDeviceTest, StateBlocksPutExactlyWhatTheyRecordedInForce) {
  // Set before recording begins, so the block must not contain it; a later check depends on that.
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  // The refused second begin leaves the first recording open, and the calls below still go into
  // it.
  EXPECT_EQ(device_->BeginStateBlock(), D3DERR_INBEGINSTATEBLOCK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA), D3D_OK);  // last one counts
  DWORD block = 0;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // Zero is never a handle here, so it can stand for "no block".
  EXPECT_NE(block, 0u);
  EXPECT_EQ(device_->EndStateBlock(&block), D3DERR_NOTINBEGINSTATEBLOCK);
  // Recording changed nothing.
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG2), D3DTA_CURRENT);

  // Changes two states the block does not hold. Applying the block must leave both as set here,
  // even though the blend had another value when recording began.
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_ADD), D3D_OK);
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_BLENDFACTORALPHA));
  EXPECT_EQ(Stage(1, D3DTSS_COLORARG2), D3DTA_TFACTOR);
  EXPECT_EQ(Stage(2, D3DTSS_ALPHAOP), DWORD(D3DTOP_ADD));          // not recorded: untouched
  EXPECT_EQ(Render(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));  // not recorded: untouched

  // Capturing takes the current values of the recorded states only.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
  // The block's operation for stage 0 goes from BLENDFACTORALPHA to the current ADD. SUBTRACT is
  // then set only so that applying the block visibly brings ADD back.
  ASSERT_EQ(device_->CaptureStateBlock(block), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SUBTRACT), D3D_OK);
  ASSERT_EQ(device_->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));

  // Zero, the number after the only block, and the largest value: none may be taken for a handle,
  // and trying to delete them must not harm the real block.
  for (DWORD bad : {0u, block + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(device_->ApplyStateBlock(bad), D3DERR_INVALIDSTATEBLOCK);
    EXPECT_EQ(device_->DeleteStateBlock(bad), D3DERR_INVALIDSTATEBLOCK);
  }
  ASSERT_EQ(device_->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(device_->ApplyStateBlock(block), D3DERR_INVALIDSTATEBLOCK);
  // With no recording open that error comes first, ahead of any complaint about the null pointer.
  EXPECT_EQ(device_->EndStateBlock(nullptr), D3DERR_NOTINBEGINSTATEBLOCK);
}

TEST_F(Direct3DDeviceTest, MisplacedScenesAndDrawsOutsideAScene) {
  const D3DTLVERTEX v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                            {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  // DrawPrimitive takes its vertices through a pointer to non-const, although this test expects
  // only to have them read.
  auto* vertices = const_cast<D3DTLVERTEX*>(v);
  EXPECT_EQ(device_->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, 3, 0), D3D_OK);
  // These vertices would still need transforming, and the device accepts only ones already in
  // screen coordinates.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, vertices, 3, 0),
            D3DERR_INVALIDVERTEXTYPE);
  // Two vertices make no triangle in a strip; the call succeeds and draws nothing.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, vertices, 2, 0), D3D_OK);
  // The failed draws leave the scene open, so the EndScene that follows still succeeds.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, nullptr, 3, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST_F(Direct3DDeviceTest, TexturesTargetsAndRecordedTexturesAreHeldCountedAndReleased) {
  ComPtr<IDirectDrawSurface7> texture = Texture(4, 4, 1);
  // Counts are compared with this starting value, so the test does not depend on how many
  // references creation leaves.
  const ULONG before = Ledger::RefCount(texture.Get());
  // Each stage holds its own reference, even to the same texture: three stages add three.
  for (DWORD stage = 0; stage < 3; ++stage) ASSERT_EQ(device_->SetTexture(stage, texture.Get()), D3D_OK);
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before + 3);
  ComPtr<IDirectDrawSurface7> got;
  ASSERT_EQ(device_->GetTexture(1, got.put()), D3D_OK);
  EXPECT_EQ(got.Get(), texture.Get());
  // GetTexture handed out a counted pointer, which has to go before the count is compared again.
  got.Reset();
  for (DWORD stage = 0; stage < 3; ++stage) ASSERT_EQ(device_->SetTexture(stage, nullptr), D3D_OK);
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before);
  const ULONG targetAtStart = Ledger::RefCount(target_.Get());
  EXPECT_EQ(device_->SetTexture(8, texture.Get()), DDERR_INVALIDPARAMS);
  // The target is no texture, so a stage refuses it, and the check below shows that it gained no
  // reference.
  EXPECT_EQ(device_->SetTexture(0, target_.Get()), DDERR_INVALIDCAPS);
  // Refused calls hold nothing.
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before);
  EXPECT_EQ(Ledger::RefCount(target_.Get()), targetAtStart);

  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, texture.Get()), D3D_OK);
  DWORD block;
  ASSERT_EQ(device_->EndStateBlock(&block), D3D_OK);
  // One more, not two: the block holds the texture it recorded, but recording does not bind it to
  // the stage.
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before + 1);
  ASSERT_EQ(device_->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before);

  ComPtr<IDirectDrawSurface7> second = Create(PlainDesc(16, 16));
  const ULONG targetBefore = Ledger::RefCount(target_.Get()), secondBefore = Ledger::RefCount(second.Get());
  // The device's single reference moves from the old target to the new one.
  ASSERT_EQ(device_->SetRenderTarget(second.Get(), 0), D3D_OK);
  EXPECT_EQ(Ledger::RefCount(target_.Get()), targetBefore - 1);
  EXPECT_EQ(Ledger::RefCount(second.Get()), secondBefore + 1);
  EXPECT_EQ(device_->SetRenderTarget(texture.Get(), 0), DDERR_INVALIDCAPS);
  EXPECT_EQ(device_->SetRenderTarget(nullptr, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before);
  EXPECT_EQ(Ledger::RefCount(second.Get()), secondBefore + 1);
  D3DVIEWPORT7 vp{};
  ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
  // Changing the target also resets the viewport to the new surface's full size, 16 wide instead
  // of 32.
  EXPECT_EQ(vp.dwWidth, 16u);

  // Leaves a texture bound when the device is destroyed, to show that its final release gives back
  // both the stage's texture and the current target.
  ASSERT_EQ(device_->SetTexture(2, texture.Get()), D3D_OK);
  device_.Reset();
  EXPECT_EQ(Ledger::RefCount(texture.Get()), before);
  EXPECT_EQ(Ledger::RefCount(second.Get()), secondBefore);
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(Direct3DDeviceTest, ViewportsMustLieInsideTheTarget) {
  struct Case {
    D3DVIEWPORT7 vp;
    HRESULT expected;
  };
  // The first two cases fit, the second ending exactly at the edge (4 + 28 = 32). Then come one
  // column too many, the full width shifted by one, and no width. 0xFFFFFFFF + 2 wraps to 1 in 32
  // bits, so a plain sum would seem to fit. The last case has its near depth beyond its far depth.
  for (const Case& c : {Case{{0, 0, 32, 24, 0.0f, 0.0f}, D3D_OK}, Case{{4, 2, 28, 22, 0.0f, 1.0f}, D3D_OK},
                        Case{{0, 0, 33, 24, 0.0f, 0.0f}, DDERR_INVALIDPARAMS},
                        Case{{1, 0, 32, 24, 0.0f, 0.0f}, DDERR_INVALIDPARAMS},
                        Case{{0, 0, 0, 24, 0.0f, 0.0f}, DDERR_INVALIDPARAMS},
                        Case{{0xFFFFFFFF, 0, 2, 24, 0.0f, 0.0f}, DDERR_INVALIDPARAMS},
                        Case{{0, 0, 32, 24, 1.0f, 0.0f}, DDERR_INVALIDPARAMS}}) {
    // A copy, because the case is const and SetViewport takes a pointer to non-const.
    D3DVIEWPORT7 vp = c.vp;
    EXPECT_EQ(device_->SetViewport(&vp), c.expected) << vp.dwX << "," << vp.dwWidth;
  }
  EXPECT_EQ(device_->SetViewport(nullptr), DDERR_INVALIDPARAMS);
  D3DVIEWPORT7 now{};
  ASSERT_EQ(device_->GetViewport(&now), D3D_OK);
  // The second case was the last one accepted; the five refusals after it left its viewport in
  // force.
  EXPECT_EQ(now.dwX, 4u);
  EXPECT_EQ(now.dwWidth, 28u);
}

TEST_F(Direct3DDeviceTest, ClearSetsTheViewportOrRectanglesAndRefusesADepthClear) {
  D3DVIEWPORT7 vp{2, 2, 20, 10, 0.0f, 0.0f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  ForEachPixel(target_.Get(), [](int, int, std::uint32_t& p) { p = 0xFF000000u; });
  // With no rectangles, the clear covers the viewport alone: columns 2 to 21 and rows 2 to 11.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 0.0f, 0), D3D_OK);
  // Reaches outside the viewport on purpose. Clipped to it, only columns 2 and 3 of rows 2 and 3
  // take the second colour.
  D3DRECT rect{0, 0, 4, 4};
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF445566, 0.0f, 0), D3D_OK);
  ForEachPixel(target_.Get(), [](int x, int y, std::uint32_t& p) {
    const bool inViewport = x >= 2 && x < 22 && y >= 2 && y < 12;
    const bool inRect = inViewport && x < 4 && y < 4;
    // The mask drops the top byte, so only the colour is compared.
    ASSERT_EQ(p & 0xFFFFFFu, inRect ? 0x445566u : inViewport ? 0x112233u : 0u) << x << "," << y;
  });
  // The target has no depth buffer, so the whole call is refused even though it also asks for a
  // colour clear.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_ZBUFFER_NOTPRESENT);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_STENCILBUFFER_NOTPRESENT);
  // A count of one promises a rectangle that the null pointer does not supply.
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3DDeviceTest, CapsListTheMonotoneOperationsUnlessWithheld) {
  D3DDEVICEDESC7 desc{};
  ASSERT_EQ(device_->GetCaps(&desc), D3D_OK);
  for (DWORD op : {D3DTEXOPCAPS_DISABLE, D3DTEXOPCAPS_SELECTARG1, D3DTEXOPCAPS_MODULATE, D3DTEXOPCAPS_ADD,
                   D3DTEXOPCAPS_BLENDFACTORALPHA, D3DTEXOPCAPS_DOTPRODUCT3, D3DTEXOPCAPS_BLENDCURRENTALPHA})
    EXPECT_TRUE(desc.dwTextureOpCaps & op) << std::hex << op;
  EXPECT_FALSE(desc.dwTextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
  EXPECT_GE(desc.wMaxTextureBlendStages, 8);
  EXPECT_TRUE(desc.deviceGUID == IID_IDirect3DHALDevice);
  EXPECT_EQ(device_->GetCaps(nullptr), DDERR_INVALIDPARAMS);

  // The setting is shared, not kept per device: it changes what the existing device reports, and
  // lasts until instrumentation is reset.
  Direct3DCaps::WithholdTextureOps(D3DTEXOPCAPS_DOTPRODUCT3);
  ASSERT_EQ(device_->GetCaps(&desc), D3D_OK);
  EXPECT_FALSE(desc.dwTextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  EXPECT_TRUE(desc.dwTextureOpCaps & D3DTEXOPCAPS_BLENDFACTORALPHA);
  // A draw that needs the withheld operation is refused.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  D3DTLVERTEX v[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                      {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  // Setting the operation was accepted; the refusal comes only when a draw would use it. The scene
  // stays open and still has to be ended.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_UNSUPPORTEDCOLOROPERATION);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(Direct3DDeviceTest, CapsAreWholeAgainAfterAReset) {
  Direct3DCaps::WithholdTextureOps(D3DTEXOPCAPS_BLENDFACTORALPHA);
  // The device was made before the reset and goes on working after it, now with its full caps.
  System::Com::Instrumentation::Reset();
  D3DDEVICEDESC7 desc{};
  ASSERT_EQ(device_->GetCaps(&desc), D3D_OK);
  EXPECT_TRUE(desc.dwTextureOpCaps & D3DTEXOPCAPS_BLENDFACTORALPHA);
}

TEST_F(Direct3DDeviceTest, EachDrawOfASceneKeepsTheViewportAndTargetSetBeforeIt) {
  // Draws of the diffuse colour alone, each over the whole target, with the
  // viewport and target changed between them within one scene.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
  // Selecting the first argument, the diffuse colour, leaves the unbound texture out of the
  // result.
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
  ComPtr<IDirectDrawSurface7> second = Create(PlainDesc(16, 16));
  ASSERT_TRUE(second);
  for (IDirectDrawSurface7* surface : {target_.Get(), second.Get()})
    ForEachPixel(surface, [](int, int, std::uint32_t& p) { p = 0xFF000000u; });
  // The quad spans 32 by 24, so it is always the viewport or the target's edge that limits what
  // gets painted, never the quad itself.
  const auto draw = [&](D3DCOLOR color) {
    D3DTLVERTEX quad[4] = {{0, 0, 0, 1, color, 0, 0, 0}, {32, 0, 0, 1, color, 0, 1, 0},
                           {0, 24, 0, 1, color, 0, 0, 1}, {32, 24, 0, 1, color, 0, 1, 1}};
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
  };
  struct Step {
    IDirectDrawSurface7* target;  // set when not null
    D3DVIEWPORT7 viewport;        // set when its width is not 0
    D3DCOLOR color;
  };
  // Red and green go to separate viewports of the first target. Blue goes to the second target
  // with no viewport given, so it uses the one that came with the switch. White returns to the
  // first target and sets a corner viewport, since switching back resets it again.
  const Step steps[] = {{nullptr, {2, 2, 10, 10, 0, 1}, 0xFFFF0000u},
                        {nullptr, {20, 4, 8, 8, 0, 1}, 0xFF00FF00u},
                        {second.Get(), {}, 0xFF0000FFu},
                        {target_.Get(), {0, 20, 4, 4, 0, 1}, 0xFFFFFFFFu}};
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  for (const Step& step : steps) {
    // The target has to be set before the viewport, because changing the target replaces the
    // viewport.
    if (step.target) {
      ASSERT_EQ(device_->SetRenderTarget(step.target, 0), D3D_OK);
    }
    D3DVIEWPORT7 vp = step.viewport;
    if (vp.dwWidth) {
      ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    }
    draw(step.color);
  }
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  // Read only after the scene has ended. If draws were carried out late with the last viewport,
  // everything would land in the white corner at columns 0 to 3, rows 20 to 23.
  ForEachPixel(target_.Get(), [](int x, int y, std::uint32_t& p) {
    const std::uint32_t expected = x >= 2 && x < 12 && y >= 2 && y < 12    ? 0xFF0000u
                                   : x >= 20 && x < 28 && y >= 4 && y < 12 ? 0x00FF00u
                                   : x < 4 && y >= 20                      ? 0xFFFFFFu
                                                                           : 0u;
    ASSERT_EQ(p & 0xFFFFFFu, expected) << x << "," << y;
  });
  // The new target's viewport covered all of it.
  ForEachPixel(second.Get(), [](int x, int y, std::uint32_t& p) { ASSERT_EQ(p & 0xFFFFFFu, 0x0000FFu) << x << "," << y; });
}

TEST_F(Direct3DDeviceTest, ASpriteDrawnWithTheLibrarysSettingsCopiesItsTexels) {
  ComPtr<IDirectDrawSurface7> texture = Texture(16, 8, 3);
  struct StageSet {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  };
  // Texels and vertices are fully opaque, so this blend takes all of the source and none of the
  // background: the result should be the exact texel.
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
  // The vertices carry a specular colour of 0, so adding it changes nothing.
  ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE), D3D_OK);
  // Stages 1 and 2 pass the colour along unchanged. Stage 2 multiplies the alpha by the vertex's,
  // which is full here.
  for (const StageSet s : {StageSet{2, D3DTSS_COLORARG1, D3DTA_CURRENT}, StageSet{2, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                           StageSet{0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, StageSet{1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
                           StageSet{1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, StageSet{2, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                           StageSet{2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}})
    ASSERT_EQ(device_->SetTextureStageState(s.stage, s.state, s.value), D3D_OK);
  ASSERT_EQ(device_->BeginStateBlock(), D3D_OK);
  // These calls are only recorded and take effect with ApplyStateBlock below. Stage 0 multiplies
  // the texel by the white vertex colour, which gives the texel back, and stage 1 passes it on.
  for (const StageSet s : {StageSet{0, D3DTSS_COLORARG1, D3DTA_TEXTURE}, StageSet{0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                           StageSet{0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, StageSet{1, D3DTSS_COLORARG1, D3DTA_CURRENT},
                           StageSet{1, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, StageSet{1, D3DTSS_COLORARG2, D3DTA_DIFFUSE}})
    ASSERT_EQ(device_->SetTextureStageState(s.stage, s.state, s.value), D3D_OK);
  DWORD textureBlock;
  ASSERT_EQ(device_->EndStateBlock(&textureBlock), D3D_OK);
  ASSERT_EQ(device_->ApplyStateBlock(textureBlock), D3D_OK);
  for (DWORD stage = 0; stage < 3; ++stage) ASSERT_EQ(device_->SetTexture(stage, texture.Get()), D3D_OK);

  ForEachPixel(target_.Get(), [](int, int, std::uint32_t& p) { p = 0xFF203040u; });
  // The quad runs from (3, 5) to (19, 13), the same 16 by 8 as the texture, so each pixel covers
  // exactly one texel and no scaling can alter it.
  D3DTLVERTEX quad[4] = {{3, 5, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {19, 5, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                         {3, 13, 0, 1, 0xFFFFFFFF, 0, 0, 1}, {19, 13, 0, 1, 0xFFFFFFFF, 0, 1, 1}};
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  std::vector<std::uint32_t> texels;
  // Collected in visiting order, which the index below takes to be row by row with 16 texels in
  // each.
  ForEachPixel(texture.Get(), [&](int, int, std::uint32_t& p) { texels.push_back(p); });
  ForEachPixel(target_.Get(), [&](int x, int y, std::uint32_t& p) {
    const bool inside = x >= 3 && x < 19 && y >= 5 && y < 13;
    // Pixel (4, 6) lies one row down and one column in, so it is compared with texel 1 * 16 + 1 =
    // 17. Outside the quad the background must be untouched.
    ASSERT_EQ(p & 0xFFFFFFu, inside ? texels[std::size_t((y - 5) * 16 + (x - 3))] & 0xFFFFFFu : 0x203040u)
        << x << "," << y;
  });
}

}  // namespace
}  // namespace Orvane::Testing
