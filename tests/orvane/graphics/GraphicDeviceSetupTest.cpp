// GraphicDevice construction and release: the platform calls in their
// order, the fixed state and the three recorded blocks, every failing step,
// the back-buffer array the game shares, and the release in both paths.
#include <gtest/gtest.h>

#include "testing/PlatformAccess.h"
#include "host/Bitmap.h"
#include "host/Form.h"
#include "orvane/graphics/Texture.h"
#include "testing/Instrumentation.h"
#include "system/display/DisplayHardware.h"
#include "system/display/Screen.h"
#include "system/display/TraceText.h"
#include "tests/orvane/graphics/GraphicsTestSupport.h"

namespace Orvane::Testing {
namespace {

using System::Com::FaultPlan;
using System::Com::Ledger;
using System::Com::Trace;
using System::Display::DisplayHardware;
using System::Display::DisplayMode;
using System::Display::Screen;
using System::Display::Hex;
using System::Display::Text;

// Checks what GraphicDevice asks of the platform by comparing traced calls, string for string,
// with lists assembled here. FixedStateCalls and AppendBlock feed SetupCalls, which gives the
// IDirect3DDevice7 calls of a whole constructor, so the windowed and full-screen tests share one
// expectation. The trace keeps growing, so a test clears it just before the step it watches and
// filters it with CallsTo. The constructor hands its back buffers out through the `chain`
// argument, and the tests follow that shared array through success, failure and release. The
// failure tests let FaultLoop break one call after another.
std::vector<std::string> FixedStateCalls() {
  // The order counts, because whole vectors are compared. The blend pair and the stage 2 alpha
  // operation and second argument are also the values UnprepareSource must put back after a GDI
  // texture, so a change here needs the same change in GraphicDeviceSourceTest.
  return {
      RenderStateCall(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
      RenderStateCall(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA),
      RenderStateCall(D3DRENDERSTATE_ALPHABLENDENABLE, 1),
      RenderStateCall(D3DRENDERSTATE_SPECULARENABLE, 1),
      RenderStateCall(D3DRENDERSTATE_ZENABLE, 0),
      RenderStateCall(D3DRENDERSTATE_LIGHTING, 0),
      RenderStateCall(D3DRENDERSTATE_TEXTUREFACTOR, 0x80AAAAAA),
      StageStateCall(2, D3DTSS_COLORARG1, 1),
      StageStateCall(2, D3DTSS_COLOROP, 2),
      StageStateCall(2, D3DTSS_COLORARG2, 0),
      StageStateCall(0, D3DTSS_ALPHAARG1, 2),
      StageStateCall(0, D3DTSS_ALPHAOP, 2),
      StageStateCall(0, D3DTSS_ALPHAARG2, 0),
      StageStateCall(1, D3DTSS_ALPHAARG1, 1),
      StageStateCall(1, D3DTSS_ALPHAOP, 2),
      StageStateCall(1, D3DTSS_ALPHAARG2, 0),
      StageStateCall(2, D3DTSS_ALPHAARG1, 2),
      StageStateCall(2, D3DTSS_ALPHAOP, 4),
      StageStateCall(2, D3DTSS_ALPHAARG2, 0),
      StageStateCall(0, D3DTSS_MAGFILTER, 1),
      StageStateCall(0, D3DTSS_MINFILTER, 1),
      StageStateCall(1, D3DTSS_MAGFILTER, 1),
      StageStateCall(1, D3DTSS_MINFILTER, 1),
      StageStateCall(2, D3DTSS_MAGFILTER, 1),
      StageStateCall(2, D3DTSS_MINFILTER, 1),
  };
}

// One recorded block: begin, the six colour settings, end.
void AppendBlock(std::vector<std::string>& calls, DWORD op0, DWORD arg02, DWORD op1, DWORD arg12) {
  calls.push_back(Call("IDirect3DDevice7::BeginStateBlock"));
  // Only the operation and the second argument of stages 0 and 1 differ between blocks: `arg02` is
  // COLORARG2 of stage 0, `arg12` that of stage 1.
  for (const auto& call : {StageStateCall(0, D3DTSS_COLORARG1, 2), StageStateCall(0, D3DTSS_COLOROP, op0),
                           StageStateCall(0, D3DTSS_COLORARG2, arg02), StageStateCall(1, D3DTSS_COLORARG1, 1),
                           StageStateCall(1, D3DTSS_COLOROP, op1), StageStateCall(1, D3DTSS_COLORARG2, arg12)})
    calls.push_back(call);
  // The expected text has no arguments, so the new block's handle does not show here. Tests learn
  // handles from the ApplyStateBlock calls instead.
  calls.push_back(EndStateBlockCall());
}

// `firstTarget` is the traced text of the first back buffer's surface, and `width` and `height`
// are the size of the viewport laid over it. `withMonotone` adds the third block and changes
// nothing else in the list.
std::vector<std::string> SetupCalls(bool withMonotone, const std::string& firstTarget, DWORD width, DWORD height) {
  std::vector<std::string> calls = FixedStateCalls();
  AppendBlock(calls, D3DTOP_DISABLE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  AppendBlock(calls, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  // The capabilities are read after the two unconditional blocks and before the third, because
  // they decide whether the third is recorded.
  calls.push_back(Call("IDirect3DDevice7::GetCaps"));
  // This block needs both optional operations. Stage 0 blends by the alpha of the texture factor,
  // 0x80 of 0xFF in the fixed state, so about half of each argument; stage 1 takes the dot product
  // with the same factor's colour.
  if (withMonotone)
    AppendBlock(calls, D3DTOP_BLENDFACTORALPHA, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTOP_DOTPRODUCT3,
                D3DTA_TFACTOR);
  // Handle 1 is applied with or without the monotone block. SourceTest takes this last application
  // as its default block.
  calls.push_back(ApplyStateBlockCall(1));
  calls.push_back(SetRenderTargetCall(firstTarget));
  calls.push_back(SetViewportCall(width, height));
  return calls;
}

TEST(GraphicDeviceSetupTest, AWindowedDeviceOpensInTheGivenOrder) {
  Chain chain;
  Trace::Clear();
  // The array is an output: `chain` is null before the call and afterwards holds one target for
  // each of the 3 planes.
  auto device = std::make_shared<GraphicDevice>(64, 48, 3, chain);
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->size(), 3u);
  for (const auto& target : *chain) EXPECT_EQ(target->Size(), (Size{64, 48}));

  const auto methods = Trace::Methods();
  ASSERT_GE(methods.size(), 4u);
  EXPECT_EQ(methods[0], "CoCreateInstance");
  // All three planes have this same description. With backBuffers=0 each is a surface of its own,
  // not part of a flipping chain.
  const std::string target = "size=124 flags=0x7 caps=0x6040 caps2=0x0 width=64 height=48 backBuffers=0";
  // The first CreateSurface, which has no size, comes before the clipper, and the planes come
  // last. The window handle is null because this constructor is given no form.
  EXPECT_EQ(CallsTo("IDirectDraw7::"),
            (std::vector<std::string>{
                "IDirectDraw7::Initialize()", "IDirectDraw7::GetDeviceIdentifier()",
                "IDirectDraw7::SetCooperativeLevel(hwnd=null flags=0x8)",
                "IDirectDraw7::CreateSurface(size=124 flags=0x1 caps=0x200 caps2=0x0 width=0 height=0 backBuffers=0)",
                "IDirectDraw7::CreateClipper()", "IDirectDraw7::CreateSurface(" + target + ")",
                "IDirectDraw7::CreateSurface(" + target + ")", "IDirectDraw7::CreateSurface(" + target + ")"}));
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::SetClipper").size(), 1u);
  // The 3-D device is created on plane 0, the same surface that SetupCalls expects as the first
  // render target.
  EXPECT_EQ(CallsTo("IDirect3D7::"), (std::vector<std::string>{CreateDeviceCall(PlatformAccess::Surface(*chain->at(0)))}));
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"),
            SetupCalls(MonotoneSupported(), Text(PlatformAccess::Surface(*chain->at(0))), 64, 48));
  EXPECT_FALSE(device->DisplayAdapterName().empty());
  device->Dispose();
}

TEST(GraphicDeviceSetupTest, WithoutEitherMonotoneOperationNoMonotoneBlockIsRecorded) {
  // If the display lacked one of the operations anyway, withholding it would prove nothing.
  ASSERT_TRUE(MonotoneSupported());
  // One operation is withheld at a time, to show that either one missing is enough to drop the
  // block.
  for (DWORD withheld : {D3DTEXOPCAPS_BLENDFACTORALPHA, D3DTEXOPCAPS_DOTPRODUCT3}) {
    System::Com::Instrumentation::Reset();
    System::Display::Direct3DCaps::WithholdTextureOps(withheld);
    Chain chain;
    Trace::Clear();
    auto device = std::make_shared<GraphicDevice>(16, 16, 1, chain);
    EXPECT_EQ(CallsTo("IDirect3DDevice7::"), SetupCalls(false, Text(PlatformAccess::Surface(*chain->at(0))), 16, 16))
        << Hex(withheld);

    // Monotone mode cannot be switched on: a source still gets the texture block.
    Bitmap picture(2, 2);
    auto texture = device->CreateTexture(picture, Color::Empty);
    device->PrepareSource(texture);
    // Taken while monotone mode is off, so this is the plain texture block to compare with below.
    const std::string textureBlock = CallsTo("IDirect3DDevice7::ApplyStateBlock").back();
    device->UnprepareSource();
    device->SetMonotoneMode(true);
    // Cleared after the mode is set, so that only the calls of PrepareSource are compared.
    Trace::Clear();
    device->PrepareSource(texture);
    EXPECT_EQ(CallsTo("IDirect3DDevice7::ApplyStateBlock"), (std::vector<std::string>{textureBlock}));
    device->Dispose();
  }
}

TEST(GraphicDeviceSetupTest, AFullScreenDeviceTakesTheModeAndOneBackBuffer) {
  Form form("full screen", {320, 200});
  struct Mode {
    std::int32_t width, height, bpp;
  };
  for (const Mode m : {Mode{640, 480, 32}, Mode{800, 600, 16}}) {
    SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bpp));
    Chain chain;
    Trace::Clear();
    // The 5 does not show in the number of targets: the array gets one entry and the surface asks
    // for backBuffers=1.
    auto device = std::make_shared<GraphicDevice>(form, m.width, m.height, m.bpp, 5, chain);
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ(chain->at(0)->Size(), (Size{m.width, m.height}));
    const auto calls = CallsTo("IDirectDraw7::");
    // Five calls leave no room for a clipper or separate planes. The cooperative level comes
    // before the mode, and the mode before the surface, which has no size of its own and follows
    // the mode.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], "IDirectDraw7::SetCooperativeLevel(hwnd=" + Text(form.Handle()) + " flags=0x11)");
    // The size and depth asked for, the default refresh rate, no flags.
    EXPECT_EQ(calls[3], "IDirectDraw7::SetDisplayMode(" + std::to_string(m.width) + "x" + std::to_string(m.height) +
                            "x" + std::to_string(m.bpp) + " rate=0 flags=0x0)");
    EXPECT_EQ(calls[4],
              "IDirectDraw7::CreateSurface(size=124 flags=0x21 caps=0x2218 caps2=0x0 width=0 height=0 backBuffers=1)");
    // The screen is in that mode, and the back buffer has its size and depth.
    const DisplayMode mode = Screen::CurrentMode();
    EXPECT_EQ(mode.width, static_cast<DWORD>(m.width));
    EXPECT_EQ(mode.height, static_cast<DWORD>(m.height));
    EXPECT_EQ(mode.bitsPerPixel, static_cast<DWORD>(m.bpp));
    DDSURFACEDESC2 back{};
    // DirectDraw rejects a description whose dwSize is not set.
    back.dwSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(PlatformAccess::Surface(*chain->at(0))->GetSurfaceDesc(&back), DD_OK);
    EXPECT_EQ(back.dwWidth, static_cast<DWORD>(m.width));
    EXPECT_EQ(back.dwHeight, static_cast<DWORD>(m.height));
    EXPECT_EQ(back.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(m.bpp));
    // The back buffer is fetched from the one created surface rather than created by itself.
    EXPECT_EQ(CallsTo("IDirectDrawSurface7::GetAttachedSurface").size(), 1u);
    EXPECT_EQ(CallsTo("IDirect3DDevice7::"),
              SetupCalls(MonotoneSupported(), Text(PlatformAccess::Surface(*chain->at(0))), m.width, m.height));
    device->Dispose();
    // This also means the second round starts from the desktop mode again.
    EXPECT_EQ(Screen::CurrentMode(), Screen::DesktopMode()) << "the mode is given back";
  }
}

TEST(GraphicDeviceSetupTest, EveryFailingStepOfTheWindowedConstructorReleasesAll) {
  // An empty array that serves only as a marker: if `chain` still points to it, the constructor
  // did not touch its output.
  const Chain sentinel = std::make_shared<GraphicDevice::RenderTargetArray>();
  Chain chain = sentinel;
  std::shared_ptr<GraphicDevice> device;
  FaultLoop loop;
  loop.operation = [&] { device = std::make_shared<GraphicDevice>(32, 16, 2, chain); };
  // FaultLoop makes a clean run first, which replaces `chain` and `device`. Both must be put back,
  // or every later check would see the results of that run.
  loop.undo = [&] {
    device->Dispose();
    device.reset();
    chain = sentinel;
  };
  loop.afterFailure = [&](const std::string& where) {
    // Pointers are compared, not contents, so even a new empty array would fail. `device` stays
    // null because the exception leaves before the assignment.
    EXPECT_EQ(chain, sentinel) << where;
    EXPECT_FALSE(device) << where;
  };
  // Repeated methods fail at each occurrence. With 2 planes CreateSurface is called three times,
  // so it fails in turn as #1, #2 and #3.
  loop.Run();
}

TEST(GraphicDeviceSetupTest, EveryFailingStepOfTheFullScreenConstructorReleasesAll) {
  Form form("full screen", {320, 200});
  const Chain sentinel = std::make_shared<GraphicDevice::RenderTargetArray>();
  Chain chain = sentinel;
  std::shared_ptr<GraphicDevice> device;
  FaultLoop loop;
  loop.operation = [&] { device = std::make_shared<GraphicDevice>(form, 640, 480, 32, 1, chain); };
  loop.undo = [&] {
    device->Dispose();
    device.reset();
    chain = sentinel;
  };
  loop.afterFailure = [&](const std::string& where) {
    EXPECT_EQ(chain, sentinel) << where;
    // Whatever failed, the mode is given back.
    const bool made = FaultPlan::CallCount("IDirectDraw7::Initialize") > 0;
    EXPECT_EQ(CallsTo("IDirectDraw7::RestoreDisplayMode").size(), made ? 1u : 0u) << where;
  };
  loop.Run();
}

TEST(GraphicDeviceSetupTest, ARefusedDisplayModeRaisesItsStatusAndReleasesDirectDraw) {
  Form form("full screen", {320, 200});
  const Chain sentinel = std::make_shared<GraphicDevice::RenderTargetArray>();
  Chain chain = sentinel;
  try {
    // No fault is planted here: the display itself refuses 641 x 479, and its status must reach
    // the caller unchanged.
    GraphicDevice device(form, 641, 479, 32, 1, chain);
    FAIL() << "the mode was accepted";
  } catch (const StatusException& e) {
    EXPECT_EQ(e.ErrorCode(), DDERR_INVALIDMODE);
  }
  EXPECT_EQ(chain, sentinel);
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, AWindowedDeviceNeedsAtLeastOnePlane) {
  // The last value is the smallest int. It is written as a subtraction because 2147483648 does not
  // fit an int literal.
  for (int planes : {0, -1, -2147483647 - 1}) {
    Chain chain;
    Trace::Clear();
    try {
      GraphicDevice device(16, 16, planes, chain);
      FAIL() << planes << " planes accepted";
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.ParamName(), "planes");
      // any_cast needs the exact type, so the exception must carry the value as an int.
      EXPECT_EQ(std::any_cast<int>(e.ActualValue()), planes);
    }
    // The argument is checked before anything else, so not even CoCreateInstance is called.
    EXPECT_TRUE(Trace::Calls().empty());
    EXPECT_FALSE(chain);
  }
}

TEST(GraphicDeviceSetupTest, AWindowedDeviceThatFailsBeforeItsClipperRestoresTheMode) {
  Chain chain;
  // By this call the first surface already exists, so it has to be released as well.
  FaultPlan::Fail("IDirectDraw7::CreateClipper", 1, DDERR_OUTOFMEMORY);
  EXPECT_THROW(GraphicDevice(16, 16, 1, chain), StatusException);
  // The restore is expected although a windowed device sets no mode.
  EXPECT_EQ(CallsTo("IDirectDraw7::RestoreDisplayMode").size(), 1u);
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, DisposeEmptiesTheSharedArrayAndDetachesInOrder) {
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(16, 16, 3, chain);
  const Chain held = chain;
  // These copies keep the targets alive after the array's slots are emptied, so that IsDisposed
  // can still be asked.
  std::vector<std::shared_ptr<RenderTarget>> targets(chain->begin(), chain->end());
  const std::string name = device->DisplayAdapterName();
  Bitmap picture(2, 2);
  auto texture = device->CreateTexture(picture, Color::Empty);
  // The source is left prepared on purpose, so that Dispose has a texture to unbind.
  device->PrepareSource(texture);

  Trace::Clear();
  device->Dispose();
  // The array is emptied in place and not replaced, so everyone who shares it sees the empty
  // slots.
  EXPECT_EQ(held, chain);
  for (const auto& slot : *chain) EXPECT_FALSE(slot);
  for (const auto& target : targets) EXPECT_TRUE(target->IsDisposed());
  // Only stage 0 is unbound, although PrepareSource binds three stages, and no state block is
  // applied.
  EXPECT_EQ(Trace::Methods(),
            (std::vector<std::string>{"IDirect3DDevice7::SetTexture", "IDirectDrawSurface7::SetClipper"}));
  EXPECT_EQ(CallsTo("IDirect3DDevice7::SetTexture"), (std::vector<std::string>{SetTextureCall(0, nullptr)}));
  EXPECT_EQ(CallsTo("IDirectDrawSurface7::SetClipper"),
            (std::vector<std::string>{"IDirectDrawSurface7::SetClipper(clipper=null)"}));
  EXPECT_EQ(device->DisplayAdapterName(), name);
  EXPECT_TRUE(device->IsDisposed());

  // A second Dispose must do no harm; the ledger check below would report a double release.
  device->Dispose();
  // The test's own references have to go before the count of live objects can be zero.
  texture.reset();
  targets.clear();
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, ReleasesEachReferenceInItsOrder) {
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(16, 16, 2, chain);
  Bitmap picture(2, 2);
  auto texture = device->CreateTexture(picture, Color::Empty);
  device->PrepareSource(texture);
  Trace::Clear();
  // Releases are traced only from here on, so the list holds those of Dispose alone.
  Trace::RecordReleases(true);
  device->Dispose();
  const auto calls = Trace::Methods();
  // The first two surface releases match the two planes; the third, after the clipper, matches the
  // surface it was attached to. DirectDraw goes last. InOrder allows other calls in between.
  EXPECT_TRUE(InOrder(calls, {"DirectDrawSurface::Release", "DirectDrawSurface::Release", "IDirect3DDevice7::SetTexture",
                              kDirect3DDeviceClass + "::Release", kDirect3DClass + "::Release",
                              "IDirectDrawSurface7::SetClipper", "DirectDrawClipper::Release",
                              "DirectDrawSurface::Release", "DirectDraw::Release"}))
      << Joined(calls);
  texture.reset();
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, DisposingAFullScreenDeviceRestoresTheMode) {
  Form form("full screen", {320, 200});
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(form, 640, 480, 32, 1, chain);
  Trace::Clear();
  device->Dispose();
  // With no source prepared and no clipper, restoring the mode is the only call left.
  EXPECT_EQ(Trace::Methods(), (std::vector<std::string>{"IDirectDraw7::RestoreDisplayMode"}));
  EXPECT_FALSE(chain->at(0));
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, AnUndisposedDeviceLeavesItsBackBuffersToThemselves) {
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(16, 16, 2, chain);
  // Kept as a key for the ledger; the pointer is not dereferenced after this.
  IDirectDrawSurface7* first = PlatformAccess::Surface(*chain->at(0));
  // Unlike Dispose, dropping the last reference leaves the shared array filled and its targets
  // usable.
  device.reset();
  ASSERT_TRUE(chain->at(0));
  EXPECT_FALSE(chain->at(0)->IsDisposed());
  EXPECT_FALSE(Ledger::IsReleased(first));
  // The array holds the remaining references, so everything must be gone once it is.
  chain.reset();
  ExpectAllReleased();
}

TEST(GraphicDeviceSetupTest, SetDestinationSetsTheTargetAndAViewportOverIt) {
  Chain chain;
  auto device = std::make_shared<GraphicDevice>(16, 16, 1, chain);
  // Larger than the 16 x 16 back buffer, so a viewport left at the old size would show.
  auto target = device->CreateRenderTarget(320, 240);
  Trace::Clear();
  device->SetDestination(target);
  EXPECT_EQ(CallsTo("IDirect3DDevice7::"),
            (std::vector<std::string>{SetRenderTargetCall(Text(PlatformAccess::Surface(*target))), SetViewportCall(320, 240)}));
  // Drawing now goes to the new destination.
  device->Fill(Color::Red);
  // The far corner of 320 x 240 is reached only if the viewport covers the whole target.
  EXPECT_EQ(Rgb(PixelAt(*target, 319, 239)), 0xFF0000u);
  EXPECT_NE(Rgb(PixelAt(*chain->at(0), 0, 0)), 0xFF0000u);

  EXPECT_THROW(device->SetDestination(nullptr), ArgumentNullException);
  target->Dispose();
  EXPECT_THROW(device->SetDestination(target), ObjectDisposedException);
  device->Dispose();
  // Dispose has emptied slot 0, so a null pointer is passed here. The exception shows that the
  // device's own state is checked before the argument.
  EXPECT_THROW(device->SetDestination(chain->at(0)), ObjectDisposedException);
}

}  // namespace
}  // namespace Orvane::Testing
