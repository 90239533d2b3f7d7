// The prepared source and the colour mode: which block is applied when,
// the texture bindings, the four settings of a GDI texture, and the scene.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "host/Bitmap.h"
#include "orvane/graphics/GDITexture.h"
#include "orvane/graphics/Texture.h"
#include "testing/Instrumentation.h"
#include "system/display/TraceText.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Trace;

// Follows one source through PrepareSource and UnprepareSource and checks the exact device calls
// of each. State blocks are told apart by the traced text of their ApplyStateBlock call: the
// fixture keeps the default one from setup, and PreparedBlock finds the one used for a given
// source and mode. A device takes one source at a time, so each PrepareSource needs its
// UnprepareSource before the next. Monotone mode is separate state that outlasts the source.
class SourceTest : public WindowedDeviceTest {
 protected:
  void SetUp() override {
    // The device must be made first: its constructor leaves the trace from which the default block
    // is read, so nothing may clear the trace in between.
    WindowedDeviceTest::SetUp();
    // The block that setup leaves in force is the default block.
    defaultBlock_ = CallsTo("IDirect3DDevice7::ApplyStateBlock").back();
    Bitmap picture(4, 4);
    texture_ = device_->CreateTexture(picture, Color::Empty);
    gdi_ = device_->CreateGDITexture(4, 4);
  }
  // The block that PrepareSource applied.
  std::string PreparedBlock(const std::shared_ptr<Texture>& source) {
    // Needs a device without a source, since PrepareSource refuses a second one.
    Trace::Clear();
    device_->PrepareSource(source);
    // Read before UnprepareSource, which adds the application of the default block to the same
    // trace.
    const std::string block = CallsTo("IDirect3DDevice7::ApplyStateBlock").at(0);
    // Leaves the device without a source again, so the helper can be called several times in one
    // test.
    device_->UnprepareSource();
    return block;
  }

  // The whole traced call, handle included, so it can be compared directly with an entry of
  // CallsTo.
  std::string defaultBlock_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<GDITexture> gdi_;
};

TEST_F(SourceTest, PrepareAppliesTheTextureBlockAndBindsAllThreeStages) {
  Trace::Clear();
  device_->PrepareSource(texture_);
  const auto prepare = CallsTo("IDirect3DDevice7::");
  // One block and three bindings, in that order.
  ASSERT_EQ(prepare.size(), 4u);
  EXPECT_NE(prepare[0], defaultBlock_);
  // A search limited to position 0 tests whether the text starts this way.
  EXPECT_EQ(prepare[0].rfind("IDirect3DDevice7::ApplyStateBlock(", 0), 0u);
  // All three stages get the same surface, in ascending order.
  for (DWORD stage = 0; stage < 3; ++stage)
    EXPECT_EQ(prepare[1 + stage], SetTextureCall(stage, PlatformAccess::Surface(*texture_)));

  Trace::Clear();
  device_->UnprepareSource();
  // The reverse of preparing: stages 2, 1 and 0 are unbound, and the default block comes last.
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"),
            (std::vector<std::string>{SetTextureCall(2, nullptr), SetTextureCall(1, nullptr),
                                      SetTextureCall(0, nullptr), defaultBlock_}));
}

TEST_F(SourceTest, AGDITextureSwapsTheBlendAndRestoresItInReverse) {
  Trace::Clear();
  device_->PrepareSource(gdi_);
  auto calls = CallsTo("IDirect3DDevice7::");
  // The block and three bindings as for a plain texture, then four settings: 1 + 3 + 4 = 8. The
  // comparison therefore starts at index 4.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
            (std::vector<std::string>{RenderStateCall(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA),
                                      RenderStateCall(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA),
                                      StageStateCall(2, D3DTSS_ALPHAOP, D3DTOP_ADD),
                                      StageStateCall(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT)}));
  Trace::Clear();
  device_->UnprepareSource();
  calls = CallsTo("IDirect3DDevice7::");
  ASSERT_EQ(calls.size(), 8u);
  // The four settings are restored before the unbinding. The two of stage 2 go back first, the
  // last one set leading; the blend pair then follows in the order in which it was set.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{StageStateCall(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
                                      StageStateCall(2, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                                      RenderStateCall(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
                                      RenderStateCall(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA)}));

  // A plain texture leaves the blend alone.
  Trace::Clear();
  // Run after a GDI texture, so it also shows that nothing of the swapped blend is carried over.
  device_->PrepareSource(texture_);
  device_->UnprepareSource();
  EXPECT_TRUE(CallsTo("IDirect3DDevice7::SetRenderState").empty());
}

TEST_F(SourceTest, ASecondSourceIsRefusedAndTheFirstStays) {
  device_->PrepareSource(texture_);
  Trace::Clear();
  try {
    // A source of the other kind is refused too. The empty trace below shows that this happens
    // before any platform call, so the first source's bindings stay intact.
    device_->PrepareSource(gdi_);
    FAIL() << "a second source was accepted";
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "Another source still used.");
  }
  EXPECT_TRUE(Trace::Calls().empty());
  device_->UnprepareSource();
  // Once the first source is released, the refused one is accepted.
  EXPECT_NO_THROW(device_->PrepareSource(gdi_));
}

TEST_F(SourceTest, UnprepareWithoutASourceStillUnbindsAndAppliesTheDefault) {
  Trace::Clear();
  // Works without a source, so a caller may use it to reach the default state at any time before
  // the device is disposed.
  device_->UnprepareSource();
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"),
            (std::vector<std::string>{SetTextureCall(2, nullptr), SetTextureCall(1, nullptr),
                                      SetTextureCall(0, nullptr), defaultBlock_}));
}

TEST_F(SourceTest, MonotoneWithoutASourceIsOnlyRecordedUntilTheNextPrepare) {
  if (!MonotoneSupported()) GTEST_SKIP() << "the device has no monotone block";
  // Learned before the mode changes, since the same texture gets another block afterwards.
  const std::string textureBlock = PreparedBlock(texture_);
  Trace::Clear();
  device_->SetMonotoneMode(true);
  // Without a source there is no block to exchange, so the mode is only remembered.
  EXPECT_TRUE(Trace::Calls().empty());
  const std::string monotoneBlock = PreparedBlock(texture_);
  EXPECT_NE(monotoneBlock, textureBlock);
  EXPECT_NE(monotoneBlock, defaultBlock_);
  // The mode lasts for later sources too.
  EXPECT_EQ(PreparedBlock(gdi_), monotoneBlock);

  // With a source prepared the block changes at once.
  device_->PrepareSource(texture_);
  Trace::Clear();
  device_->SetMonotoneMode(false);
  // Switching with a source in place applies one block and leaves the texture bindings as they
  // are.
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"), (std::vector<std::string>{textureBlock}));
  device_->SetMonotoneMode(true);
  // The trace was not cleared in between, so it holds both switches.
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"), (std::vector<std::string>{textureBlock, monotoneBlock}));
}

TEST_F(SourceTest, AFailingBindingLeavesNoSourceButAFailingGDISettingDoes) {
  // The second SetTexture is that of stage 1, so the failure comes when stage 0 is already bound.
  FaultPlan::Fail("IDirect3DDevice7::SetTexture", 2, D3DERR_TEXTURE_BADSIZE);
  EXPECT_THROW(device_->PrepareSource(texture_), StatusException);
  // No UnprepareSource is needed after a failed binding: the source was not recorded as in use.
  EXPECT_NO_THROW(device_->PrepareSource(texture_));
  device_->UnprepareSource();

  // The first stage setting of a GDI texture comes after the bindings and the blend swap, so here
  // the failure strikes late.
  FaultPlan::Fail("IDirect3DDevice7::SetTextureStageState", 1, D3DERR_UNSUPPORTEDALPHAOPERATION);
  EXPECT_THROW(device_->PrepareSource(gdi_), StatusException);
  // By now the source counts as in use although PrepareSource threw, so the caller has to call
  // UnprepareSource before preparing another.
  EXPECT_THROW(device_->PrepareSource(texture_), InvalidOperationException);
  device_->UnprepareSource();
  EXPECT_NO_THROW(device_->PrepareSource(texture_));
}

TEST_F(SourceTest, ScenesGoToTheDevicesOwnChecks) {
  device_->BeginScene();
  try {
    // The status is the platform's own, passed on unchanged as a StatusException.
    device_->BeginScene();
    FAIL() << "a scene in a scene was accepted";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), D3DERR_SCENE_IN_SCENE);
  }
  // The refused second BeginScene has not ended the first scene, so this call succeeds.
  device_->EndScene();
  try {
    device_->EndScene();
    FAIL() << "a scene was ended twice";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), D3DERR_SCENE_NOT_IN_SCENE);
  }
}

TEST_F(SourceTest, ArgumentsAndADisposedDeviceAreRefused) {
  try {
    device_->PrepareSource(nullptr);
    FAIL() << "a null source was accepted";
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "source");
  }
  // A disposed source is refused while the device itself is still usable.
  texture_->Dispose();
  EXPECT_THROW(device_->PrepareSource(texture_), ObjectDisposedException);

  device_->Dispose();
  Trace::Clear();
  // Refused even though the mode is already off, so the disposed check does not depend on a
  // change.
  EXPECT_THROW(device_->SetMonotoneMode(false), ObjectDisposedException);
  EXPECT_THROW(device_->PrepareSource(gdi_), ObjectDisposedException);
  EXPECT_THROW(device_->UnprepareSource(), ObjectDisposedException);
  EXPECT_THROW(device_->BeginScene(), ObjectDisposedException);
  EXPECT_THROW(device_->EndScene(), ObjectDisposedException);
  // Each refusal comes before the platform is reached.
  EXPECT_TRUE(Trace::Calls().empty());
}

}  // namespace
}  // namespace Orvane::Testing
