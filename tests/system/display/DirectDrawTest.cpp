// The DirectDraw object: initialisation, the adapter's identity, cooperative
// levels, display modes, the surface descriptions it accepts and refuses,
// the primary surface and flip chain, and lost surfaces.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/Form.h"
#include "orvane/graphics/platform/Direct3D7.h"
#include "testing/Instrumentation.h"
#include "system/display/DisplayHardware.h"
#include "system/window/VideoSystem.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

using System::Com::Ledger;
using System::Display::DisplayHardware;
using System::Display::DisplayMode;
using System::Window::VideoSystem;

using DirectDrawTest = DisplayFixture;

// The object comes back from COM created but not yet initialised, so a test must call Initialize
// itself before most other calls. The check is an EXPECT because a gtest ASSERT returns without a
// value and so can't be used in a function that returns one; if creation fails, the caller gets an
// empty pointer.
ComPtr<IDirectDraw7> NewDirectDraw() {
  ComPtr<IDirectDraw7> dd;
  EXPECT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC, IID_IDirectDraw7, dd.putVoid()), S_OK);
  return dd;
}

// Plain TEST is used here instead of the fixture because the test needs an object on which nobody
// has called Initialize.
TEST(DirectDrawSetup, InitializeOnceOnTheActiveDisplayBeforeAnythingElse) {
  ComPtr<IDirectDraw7> dd = NewDirectDraw();
  DDDEVICEIDENTIFIER2 id{};
  EXPECT_EQ(dd->GetDeviceIdentifier(&id, 0), DDERR_NOTINITIALIZED);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_NOTINITIALIZED);
  DDSURFACEDESC2 desc = PrimaryDesc();
  ComPtr<IDirectDrawSurface7> surface;
  EXPECT_EQ(dd->CreateSurface(&desc, surface.put(), nullptr), DDERR_NOTINITIALIZED);

  // An arbitrary GUID that names no display is refused. The refusal must leave the object
  // uninitialised: the null call after it has to succeed, and only the one after that may report
  // that initialisation was already done.
  GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(dd->Initialize(&other), DDERR_INVALIDDIRECTDRAWGUID);
  EXPECT_EQ(dd->Initialize(nullptr), DD_OK);
  EXPECT_EQ(dd->Initialize(nullptr), DDERR_ALREADYINITIALIZED);

  // A pointer to GUID_NULL must count as the active display, just like a null pointer. A new
  // object is needed since the first one can't be initialised twice.
  ComPtr<IDirectDraw7> withNullGuid = NewDirectDraw();
  GUID null = GUID_NULL;
  EXPECT_EQ(withNullGuid->Initialize(&null), DD_OK);
}

TEST_F(DirectDrawTest, DeviceIdentifierNamesTheSoftwareRendererAndTheVideoDriver) {
  DDDEVICEIDENTIFIER2 id;
  // The record is filled with non-zero bytes so that a string left unwritten or unterminated shows
  // up. With a zeroed record, strnlen would find a terminator even if the call had written
  // nothing.
  std::memset(&id, 0x55, sizeof id);
  ASSERT_EQ(ddraw_->GetDeviceIdentifier(&id, 0), DD_OK);
  // strnlen returns the full array size when there is no terminator, so a length below the size
  // proves that the text ends inside its field. Only then is the string built from it.
  const std::size_t length = strnlen(id.szDescription, sizeof id.szDescription);
  ASSERT_LT(length, sizeof id.szDescription);
  const std::string description(id.szDescription, length);
  EXPECT_NE(description.find("software renderer"), std::string::npos) << description;
  EXPECT_NE(description.find(SDL_GetCurrentVideoDriver()), std::string::npos) << description;
  EXPECT_LT(strnlen(id.szDriver, sizeof id.szDriver), sizeof id.szDriver);
  EXPECT_EQ(ddraw_->GetDeviceIdentifier(nullptr, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ddraw_->GetDeviceIdentifier(&id, 0x80), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, CooperativeLevelsAcceptNormalOrFullScreenExclusiveOnAForm) {
  Form form("level", {320, 240});
  Form closed("closed", {100, 100});
  // The handle is read before Close, which leaves a non-null value that no longer names an open
  // window.
  HWND stale = closed.Handle();
  closed.Close();
  Control child(form, {10, 10, 50, 50});

  struct Case {
    HWND window;
    DWORD flags;
    HRESULT expected;
  };
  // Exclusive mode needs both DDSCL_FULLSCREEN and DDSCL_EXCLUSIVE, without DDSCL_NORMAL, and the
  // window of an open form: null, the closed form and a child control are each refused. With
  // DDSCL_NORMAL a null window is fine, but the closed form's handle is still an error. No row
  // takes the screen, so the steps after the loop start from the normal level.
  const Case cases[] = {
      {nullptr, DDSCL_NORMAL, DD_OK},
      {form.Handle(), DDSCL_NORMAL, DD_OK},
      {nullptr, DDSCL_NORMAL | DDSCL_MULTITHREADED, DD_OK},
      {nullptr, 0, DDERR_INVALIDPARAMS},
      {form.Handle(), DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {form.Handle(), DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {form.Handle(), DDSCL_NORMAL | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {stale, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {stale, DDSCL_NORMAL, DDERR_INVALIDPARAMS},
      {child.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {nullptr, DDSCL_NORMAL | DDSCL_ALLOWMODEX, DDERR_INVALIDPARAMS},
      {form.Handle(), DDSCL_NORMAL | DDSCL_SETFOCUSWINDOW, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ddraw_->SetCooperativeLevel(c.window, c.flags), c.expected) << "flags " << c.flags;

  form.Show();
  ASSERT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  // Taking the screen stretches the form from 320 by 240 to the desktop size, although no display
  // mode has been set yet.
  EXPECT_EQ(form.ClientSize(), (Size{VideoSystem::DesktopWidth(), VideoSystem::DesktopHeight()}));
  EXPECT_EQ(ddraw_->TestCooperativeLevel(), DD_OK);

  // The screen belongs to one DirectDraw object at a time. The second object may still take the
  // normal level, but TestCooperativeLevel then tells it that another object holds the screen.
  ComPtr<IDirectDraw7> second = NewDirectDraw();
  ASSERT_EQ(second->Initialize(nullptr), DD_OK);
  Form other("other", {200, 100});
  EXPECT_EQ(second->SetCooperativeLevel(other.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
            DDERR_EXCLUSIVEMODEALREADYSET);
  EXPECT_EQ(second->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(second->TestCooperativeLevel(), DDERR_EXCLUSIVEMODEALREADYSET);

  // Back to normal, the form leaves full-screen with its old size.
  ASSERT_EQ(ddraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(form.ClientSize(), (Size{320, 240}));
  // The same call that was refused above now succeeds, which shows that the first object's hold on
  // the screen was the only obstacle.
  EXPECT_EQ(second->SetCooperativeLevel(other.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
}

TEST_F(DirectDrawTest, ReleasingTheExclusiveObjectGivesTheScreenBack) {
  Form form("exclusive", {300, 200});
  form.Show();
  ComPtr<IDirectDraw7> dd = NewDirectDraw();
  ASSERT_EQ(dd->Initialize(nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  // This drops the only reference while the mode and the exclusive level are both still set.
  // Releasing the object has to undo both, since nobody called RestoreDisplayMode or went back to
  // the normal level.
  dd.Reset();
  EXPECT_EQ(form.ClientSize(), (Size{300, 200}));
  DDSURFACEDESC2 mode{};
  // The size tag is the 32-bit record's 124 bytes, written as a number. sizeof would give 136 in a
  // 64-bit build, a tag that CreateSurface refuses in the table of malformed descriptions below.
  mode.dwSize = 124;
  // The display is shared, so the fixture's own object can be asked whether the other object's 640
  // by 480, 16-bit mode is gone.
  ASSERT_EQ(ddraw_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, static_cast<DWORD>(VideoSystem::DesktopWidth()));
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
}

TEST_F(DirectDrawTest, DisplayModesAreGivenOnlyFullScreenAndOnlyWhenOffered) {
  // Without the exclusive level even an offered mode is refused; the same size and depth is the
  // first accepted row below.
  EXPECT_EQ(ddraw_->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
  Form form("modes", {320, 240});
  ASSERT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);

  struct Case {
    DWORD width, height, bpp, rate, flags;
    HRESULT expected;
  };
  // A rate of 0 leaves the choice open, while 60 must match an offered mode and 75 does not. One
  // pixel too many in width is enough for a refusal, as nothing is rounded to a near mode. The
  // last two rows tell a known flag without a matching mode, which is an invalid mode, from an
  // unknown flag bit, which is an invalid parameter.
  const Case cases[] = {
      {640, 480, 32, 0, 0, DD_OK},
      {640, 480, 16, 60, 0, DD_OK},
      {640, 480, 24, 0, 0, DDERR_INVALIDMODE},
      {640, 480, 8, 0, 0, DDERR_INVALIDMODE},
      {641, 480, 32, 0, 0, DDERR_INVALIDMODE},
      {640, 480, 32, 75, 0, DDERR_INVALIDMODE},
      {0, 0, 32, 0, 0, DDERR_INVALIDMODE},
      {16384, 16384, 32, 0, 0, DDERR_INVALIDMODE},
      {640, 480, 32, 0, DDSDM_STANDARDVGAMODE, DDERR_INVALIDMODE},
      {640, 480, 32, 0, 0x10, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ddraw_->SetDisplayMode(c.width, c.height, c.bpp, c.rate, c.flags), c.expected)
        << c.width << "x" << c.height << "x" << c.bpp << "@" << c.rate;

  // From here the list holds a single mode, so 640 by 480 at 32 bits, accepted a moment ago, is
  // now refused. The request below passes rate 0, and the 60 read back comes from the list entry.
  DisplayHardware::SetOfferedModes({DisplayMode{800, 600, 16, 60}});
  EXPECT_EQ(ddraw_->SetDisplayMode(640, 480, 32, 0, 0), DDERR_INVALIDMODE);
  ASSERT_EQ(ddraw_->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  DDSURFACEDESC2 mode{};
  mode.dwSize = 124;
  ASSERT_EQ(ddraw_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.dwHeight, 600u);
  EXPECT_EQ(mode.dwRefreshRate, 60u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  // Red in the top five bits marks the 5-6-5 layout; a 5-5-5 layout would have 0x7C00 here.
  EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);

  ASSERT_EQ(ddraw_->RestoreDisplayMode(), DD_OK);
  ASSERT_EQ(ddraw_->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, static_cast<DWORD>(VideoSystem::DesktopWidth()));
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
  // Restoring again when the desktop mode is already back is not an error.
  EXPECT_EQ(ddraw_->RestoreDisplayMode(), DD_OK);
}

TEST_F(DirectDrawTest, MalformedOrImpossibleDescriptionsAreRefused) {
  struct Case {
    const char* what;
    DDSURFACEDESC2 desc;
    HRESULT expected;
  };
  // The description is taken by value, so each row spoils its own copy and the change stays
  // readable beside the expected result.
  auto with = [](DDSURFACEDESC2 d, auto change) {
    change(d);
    return d;
  };
  // Most rows spoil one thing in an otherwise accepted description, so the result points to one
  // rule. Sizes are judged as signed numbers: -5 arrives as 4294967291 yet must be an invalid
  // parameter, not too big a width. In the huge area each side passes alone, but 16384 × 16384 × 4
  // bytes is 1 GiB, hence out of memory. The plain flip chain row is well formed and fails only
  // because the fixture is windowed.
  const Case cases[] = {
      {"size tag of the 64-bit record", with(PlainDesc(8, 8), [](auto& d) { d.dwSize = 136; }), DDERR_INVALIDPARAMS},
      {"size tag 0", with(PlainDesc(8, 8), [](auto& d) { d.dwSize = 0; }), DDERR_INVALIDPARAMS},
      {"zero width", PlainDesc(0, 8), DDERR_INVALIDPARAMS},
      {"zero height", PlainDesc(8, 0), DDERR_INVALIDPARAMS},
      {"negative width", PlainDesc(static_cast<DWORD>(-5), 8), DDERR_INVALIDPARAMS},
      {"negative height", TextureDesc(8, static_cast<DWORD>(-1)), DDERR_INVALIDPARAMS},
      {"huge width", PlainDesc(100000, 1), DDERR_TOOBIGWIDTH},
      {"huge height", TextureDesc(1, 70000), DDERR_TOOBIGHEIGHT},
      {"huge area", PlainDesc(16384, 16384), DDERR_OUTOFVIDEOMEMORY},
      {"no height", with(PlainDesc(8, 8), [](auto& d) { d.dwFlags &= ~DDSD_HEIGHT; }), DDERR_INVALIDPARAMS},
      {"caller's memory", with(PlainDesc(8, 8), [](auto& d) { d.dwFlags |= DDSD_LPSURFACE; }), DDERR_INVALIDPARAMS},
      {"overlay", with(PlainDesc(8, 8), [](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_OVERLAY; }), DDERR_INVALIDCAPS},
      {"both memories",
       with(PlainDesc(8, 8), [](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY; }), DDERR_INVALIDCAPS},
      {"managed in video memory",
       with(TextureDesc(8, 8), [](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY; }), DDERR_INVALIDCAPS},
      {"managed, not a texture",
       with(PlainDesc(8, 8), [](auto& d) { d.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE; }), DDERR_INVALIDCAPS},
      {"24-bit pixels",
       with(TextureDesc(8, 8), [](auto& d) { d.ddpfPixelFormat.dwRGBBitCount = 24; }), DDERR_INVALIDPIXELFORMAT},
      {"swapped masks",
       with(TextureDesc(8, 8), [](auto& d) { d.ddpfPixelFormat.dwRBitMask = 0xFF; }), DDERR_INVALIDPIXELFORMAT},
      {"four-cc", with(TextureDesc(8, 8), [](auto& d) { d.ddpfPixelFormat.dwFlags = DDPF_FOURCC; }),
       DDERR_INVALIDPIXELFORMAT},
      {"primary with a size", with(PrimaryDesc(), [](auto& d) { d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT; }),
       DDERR_INVALIDPARAMS},
      {"primary texture",
       with(PrimaryDesc(), [](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_TEXTURE; }), DDERR_INVALIDCAPS},
      {"flip chain, not full-screen", FlipChainDesc(1), DDERR_NOEXCLUSIVEMODE},
      {"flip without complex",
       with(FlipChainDesc(1), [](auto& d) { d.ddsCaps.dwCaps &= ~DDSCAPS_COMPLEX; }), DDERR_INVALIDCAPS},
      {"back buffers without flip",
       with(PrimaryDesc(), [](auto& d) {
         d.dwFlags |= DDSD_BACKBUFFERCOUNT;
         d.dwBackBufferCount = 1;
       }),
       DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC2 desc = c.desc;
    // The result starts as a non-null dummy, so the check for null proves that a failed call
    // clears it. It is only compared, never used as a surface.
    IDirectDrawSurface7* surface = reinterpret_cast<IDirectDrawSurface7*>(&desc);
    EXPECT_EQ(ddraw_->CreateSurface(&desc, &surface, nullptr), c.expected) << c.what;
    EXPECT_EQ(surface, nullptr) << c.what;
  }
  DDSURFACEDESC2 desc = PlainDesc(8, 8);
  ComPtr<IDirectDrawSurface7> surface;
  EXPECT_EQ(ddraw_->CreateSurface(nullptr, surface.put(), nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ddraw_->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ddraw_->CreateSurface(&desc, surface.put(), ddraw_.Get()), CLASS_E_NOAGGREGATION);
  // A refused creation must not leave a half-built surface behind, so none may be alive after the
  // whole table and the bad-argument calls.
  EXPECT_EQ(System::Com::Ledger::LiveCount("DirectDrawSurface"), 0u);
}

// Initialize alone is not enough: a level must be set before CreateSurface. The description is an
// ordinary one, so only the missing level can cause the refusal.
TEST(DirectDrawSetup, SurfacesNeedACooperativeLevel) {
  ComPtr<IDirectDraw7> dd = NewDirectDraw();
  ASSERT_EQ(dd->Initialize(nullptr), DD_OK);
  DDSURFACEDESC2 desc = PlainDesc(4, 4);
  ComPtr<IDirectDrawSurface7> surface;
  EXPECT_EQ(dd->CreateSurface(&desc, surface.put(), nullptr), DDERR_NOCOOPERATIVELEVELSET);
}

TEST_F(DirectDrawTest, TheWindowedPrimarySurfaceIsTheDesktopAndThereIsOnlyOne) {
  // The description names no size, as the table above refuses a primary that does. Width, height
  // and depth therefore have to come from the desktop.
  ComPtr<IDirectDrawSurface7> primary = Create(PrimaryDesc());
  ASSERT_TRUE(primary);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(VideoSystem::DesktopWidth()));
  EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(VideoSystem::DesktopHeight()));
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE, 0u);

  DDSURFACEDESC2 again = PrimaryDesc();
  ComPtr<IDirectDrawSurface7> second;
  EXPECT_EQ(ddraw_->CreateSurface(&again, second.put(), nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  // Releasing the first primary must free its place at once, so the identical request then
  // succeeds.
  primary.Reset();
  EXPECT_EQ(ddraw_->CreateSurface(&again, second.put(), nullptr), DD_OK);
}

TEST_F(DirectDrawTest, FullScreenFlipChainHoldsItsBackBuffers) {
  Form form("chain", {320, 240});
  form.Show();
  ASSERT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(ddraw_->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
  // The count is taken after the level and mode calls, so later differences come from the surfaces
  // alone.
  const ULONG ddRefs = Ledger::RefCount(ddraw_.Get());

  ComPtr<IDirectDrawSurface7> front = Create(FlipChainDesc(2));
  ASSERT_TRUE(front);
  // Two back buffers and the front make three surfaces, each holding one reference to the
  // DirectDraw object.
  EXPECT_EQ(Ledger::RefCount(ddraw_.Get()), ddRefs + 3);
  DDSCAPS2 caps{};
  ASSERT_EQ(front->GetCaps(&caps), DD_OK);
  EXPECT_NE(caps.dwCaps & DDSCAPS_FRONTBUFFER, 0u);
  EXPECT_NE(caps.dwCaps & DDSCAPS_PRIMARYSURFACE, 0u);

  DDSCAPS2 ask{};
  ask.dwCaps = DDSCAPS_BACKBUFFER;
  ComPtr<IDirectDrawSurface7> back;
  ASSERT_EQ(front->GetAttachedSurface(&ask, back.put()), DD_OK);
  // One reference belongs to the chain and one to this pointer, because GetAttachedSurface adds a
  // reference for its caller.
  EXPECT_EQ(Ledger::RefCount(back.Get()), 2u);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 640u);
  EXPECT_EQ(desc.dwHeight, 480u);
  EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_3DDEVICE, 0u);

  DDSCAPS2 flip{};
  flip.dwCaps = DDSCAPS_FLIP;
  ComPtr<IDirectDrawSurface7> third;
  // Asking the first back buffer for DDSCAPS_FLIP leads one step further along the chain. The
  // third surface has no next one, so the same question there finds nothing: the chain does not
  // lead round to the front.
  ASSERT_EQ(back->GetAttachedSurface(&flip, third.put()), DD_OK);
  EXPECT_NE(third, back);
  DDSCAPS2 overlay{};
  overlay.dwCaps = DDSCAPS_OVERLAY;
  ComPtr<IDirectDrawSurface7> none;
  EXPECT_EQ(front->GetAttachedSurface(&overlay, none.put()), DDERR_NOTFOUND);
  EXPECT_EQ(third->GetAttachedSurface(&flip, none.put()), DDERR_NOTFOUND);

  // The front goes first; the back buffer held elsewhere lives on.
  IDirectDrawSurface7* frontRaw = front.Get();
  // The raw addresses serve only as keys for the ledger after the release; they must not be
  // dereferenced then.
  IDirectDrawSurface7* thirdRaw = third.Get();
  // Giving up this pointer first leaves the third surface held by the chain alone. Once the front
  // is gone, it stays alive only through the back buffer, whose own count falls from 2 to 1.
  // Releasing the back buffer then frees both, and the DirectDraw count returns to its starting
  // value.
  third.Reset();
  front.Reset();
  EXPECT_TRUE(Ledger::IsReleased(frontRaw));
  EXPECT_FALSE(Ledger::IsReleased(thirdRaw));
  EXPECT_EQ(Ledger::RefCount(back.Get()), 1u);
  back.Reset();
  EXPECT_TRUE(Ledger::IsReleased(thirdRaw));
  EXPECT_EQ(Ledger::RefCount(ddraw_.Get()), ddRefs);
  EXPECT_TRUE(Ledger::Problems().empty());
}

TEST_F(DirectDrawTest, RenderTargetsTakeTheDisplayFormatOfTheMode) {
  Form form("format", {320, 240});
  ASSERT_EQ(ddraw_->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(ddraw_->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  DDPIXELFORMAT pf{};
  // The plain surface follows the 16-bit mode, while the texture keeps the 32-bit format of its
  // own description. Each temporary surface lives until the end of its statement, long enough for
  // the call.
  ASSERT_EQ(Create(PlainDesc(33, 17))->GetPixelFormat(&pf), DD_OK);
  EXPECT_EQ(pf.dwRGBBitCount, 16u);
  ASSERT_EQ(Create(TextureDesc(33, 17))->GetPixelFormat(&pf), DD_OK);
  EXPECT_EQ(pf.dwRGBBitCount, 32u);
  ComPtr<IDirectDrawSurface7> front = Create(FlipChainDesc(1));
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  ASSERT_EQ(front->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 800u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
}

TEST_F(DirectDrawTest, PrimarySurfacesAreLostWhenTheModeChanges) {
  ComPtr<IDirectDrawSurface7> primary = Create(PrimaryDesc());
  ComPtr<IDirectDrawSurface7> plain = Patterned(4, 4);
  EXPECT_EQ(primary->IsLost(), DD_OK);

  Form form("lost", {320, 240});
  // The mode is changed through a second object, so the loss has to reach a primary surface that
  // belongs to the fixture's object.
  ComPtr<IDirectDraw7> exclusive = NewDirectDraw();
  ASSERT_EQ(exclusive->Initialize(nullptr), DD_OK);
  ASSERT_EQ(exclusive->SetCooperativeLevel(form.Handle(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(exclusive->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);

  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Blt(nullptr, plain.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  EXPECT_EQ(primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  // The primary can't be restored while the mode differs from the one it was created in. The plain
  // surface is untouched by the change.
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  EXPECT_EQ(plain->IsLost(), DD_OK);

  // Returning to the old mode does not revive the surface by itself; it stays lost until Restore
  // is called. The second object still holds the exclusive level here, so it is the mode that
  // decides.
  ASSERT_EQ(exclusive->RestoreDisplayMode(), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(primary->IsLost(), DD_OK);
  // The rectangle matches the 4 by 4 source, so the blit copies without stretching and shows that
  // the restored surface can be drawn to again.
  RECT corner{0, 0, 4, 4};
  EXPECT_EQ(primary->Blt(&corner, plain.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DirectDrawTest, ClippersComeFromCreateClipperOnly) {
  ComPtr<IDirectDrawClipper> clipper;
  EXPECT_EQ(ddraw_->CreateClipper(1, clipper.put(), nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ddraw_->CreateClipper(0, nullptr, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(ddraw_->CreateClipper(0, clipper.put(), ddraw_.Get()), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(ddraw_->CreateClipper(0, clipper.put(), nullptr), DD_OK);
  // A clipper from CreateClipper is already initialised, so its own Initialize has nothing left to
  // do and is refused.
  EXPECT_EQ(clipper->Initialize(ddraw_.Get(), 0), DDERR_ALREADYINITIALIZED);
  // A non-null dummy again, to prove that GetHWnd clears the result when no window is set.
  HWND window = reinterpret_cast<HWND>(&clipper);
  EXPECT_EQ(clipper->GetHWnd(&window), DDERR_NOHWND);
  EXPECT_EQ(window, nullptr);

  Form form("clip", {100, 100});
  EXPECT_EQ(clipper->SetHWnd(1, form.Handle()), DDERR_INVALIDPARAMS);
  ASSERT_EQ(clipper->SetHWnd(0, form.Handle()), DD_OK);
  ASSERT_EQ(clipper->GetHWnd(&window), DD_OK);
  EXPECT_EQ(window, form.Handle());
  form.Close();
  // The variable still holds the closed form's handle. That and a made-up value are refused,
  // whereas null is accepted.
  EXPECT_EQ(clipper->SetHWnd(0, window), DDERR_INVALIDPARAMS);
  EXPECT_EQ(clipper->SetHWnd(0, reinterpret_cast<HWND>(std::uintptr_t{0x1234})), DDERR_INVALIDPARAMS);
  EXPECT_EQ(clipper->SetHWnd(0, nullptr), DD_OK);
}

TEST_F(DirectDrawTest, AnswersForItsThreeDimensionalSide) {
  ComPtr<IDirect3D7> d3d;
  // The 3D interface is reached by querying the DirectDraw object itself. The surface interface is
  // a real one but belongs to other objects, so the query for it must fail.
  ASSERT_EQ(ddraw_.As(d3d), S_OK);
  ASSERT_TRUE(d3d);
  ComPtr<IDirectDrawSurface7> notOurs;
  EXPECT_EQ(ddraw_.As(notOurs), E_NOINTERFACE);
}

}  // namespace
}  // namespace Orvane::Testing
