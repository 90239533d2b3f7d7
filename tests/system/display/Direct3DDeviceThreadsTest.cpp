// The 3-D device drawing in tiles on worker threads: what a lock, a blit or
// a device context of a surface sees while draws touching it are queued,
// the same pixels at every thread count, and threads that end with their
// device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "orvane/graphics/platform/Direct3D7.h"
#include "system/display/Direct3DFactory.h"
#include "system/display/raster/RasterThreads.h"
#include "tests/system/display/DisplayFixture.h"

namespace Orvane::Testing {
namespace {

using System::Raster::RasterThreads;
using System::Raster::SetRasterThreads;

constexpr DWORD kWidth = 300, kHeight = 200;

class Direct3DDeviceThreadsTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    SetRasterThreads(4);
    ASSERT_EQ(System::Display::CreateDirect3D(ddraw_.Get(), IID_IDirect3D7, d3d_.putVoid()), S_OK);
    target_ = Create(PlainDesc(kWidth, kHeight));
    texture_ = Create(TextureDesc(16, 16));
    ForEachPixel(texture_.Get(), [](int x, int y, std::uint32_t& p) { p = Pattern(x, y); });
    device_ = MakeDevice(target_.Get());
  }
  void TearDown() override { SetRasterThreads(0); }

  ComPtr<IDirect3DDevice7> MakeDevice(IDirectDrawSurface7* onto) {
    ComPtr<IDirect3DDevice7> d;
    EXPECT_EQ(d3d_->CreateDevice(IID_IDirect3DHALDevice, onto, d.put()), D3D_OK);
    // The texture as it is, blended over the target by its alpha.
    if (d) {
      d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
      d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
      d->SetTexture(0, texture_.Get());
    }
    return d;
  }

  // A 16x16 sprite of the whole texture at (x, y), turned by `angle`.
  static void Sprite(IDirect3DDevice7* d, float x, float y, float angle = 0, D3DCOLOR mask = 0xFFFFFFFF) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx[4] = {-8, 8, -8, 8}, dy[4] = {-8, -8, 8, 8}, u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    D3DTLVERTEX q[4];
    for (int i = 0; i < 4; ++i)
      q[i] = D3DTLVERTEX{x + 8 + dx[i] * c - dy[i] * s, y + 8 + dx[i] * s + dy[i] * c, 0, 1, mask, 0, u[i], v[i]};
    ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, q, 4, 0), D3D_OK);
  }

  void ClearTo(D3DCOLOR colour) { ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 0, 0), D3D_OK); }

  std::vector<std::uint32_t> Pixels(IDirectDrawSurface7* surface) {
    std::vector<std::uint32_t> pixels;
    ForEachPixel(surface, [&](int, int, std::uint32_t& p) { pixels.push_back(p); });
    return pixels;
  }

  ComPtr<IDirect3D7> d3d_;
  ComPtr<IDirectDrawSurface7> target_, texture_;
  ComPtr<IDirect3DDevice7> device_;
};

TEST_F(Direct3DDeviceThreadsTest, LocksBlitsAndDeviceContextsOfTheTargetSeeTheDrawsQueuedBefore) {
  // Sprites on tiles far apart; each way of reaching the pixels mid-scene.
  enum class Access { Lock, GetDC, BltFrom, BltFastFrom, BltOnto };
  for (const Access access : {Access::Lock, Access::GetDC, Access::BltFrom, Access::BltFastFrom, Access::BltOnto}) {
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ClearTo(0xFF000080);
    Sprite(device_.Get(), 5, 7);
    Sprite(device_.Get(), 270, 170);
    // Drawing still queued: the target reports a draw in flight.
    EXPECT_EQ(target_->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING);
    ComPtr<IDirectDrawSurface7> copy = Create(PlainDesc(kWidth, kHeight));
    switch (access) {
      case Access::Lock: {
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        // Even without waiting, the queued draws are done first.
        ASSERT_EQ(target_->Lock(nullptr, &desc, DDLOCK_DONOTWAIT, nullptr), DD_OK);
        auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch); };
        EXPECT_EQ(row(7 + 3)[5 + 2], Pattern(2, 3));
        EXPECT_EQ(row(170 + 15)[270 + 15], Pattern(15, 15));
        EXPECT_EQ(row(100)[100], 0xFF000080u);
        ASSERT_EQ(target_->Unlock(nullptr), DD_OK);
        break;
      }
      case Access::GetDC: {
        HDC dc = nullptr;
        ASSERT_EQ(target_->GetDC(&dc), DD_OK);
        const auto* bits = static_cast<const std::uint8_t*>(dc->bits);
        EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(bits + 10 * dc->pitch)[7], Pattern(2, 3));
        ASSERT_EQ(target_->ReleaseDC(dc), DD_OK);
        break;
      }
      case Access::BltFrom:
        ASSERT_EQ(copy->Blt(nullptr, target_.Get(), nullptr, DDBLT_DONOTWAIT, nullptr), DD_OK);
        break;
      case Access::BltFastFrom:
        ASSERT_EQ(copy->BltFast(0, 0, target_.Get(), nullptr, DDBLTFAST_DONOTWAIT), DD_OK);
        break;
      case Access::BltOnto: {
        // A fill blitted onto the target lands over the draws queued before
        // it and under those after it.
        DDBLTFX fx{};
        fx.dwSize = DDBLTFX_SIZE;
        fx.dwFillColor = 0xFF00FF00u;
        RECT area{0, 0, 150, 100};
        ASSERT_EQ(target_->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_DONOTWAIT, &fx), DD_OK);
        Sprite(device_.Get(), 20, 7);
        break;
      }
    }
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(target_->GetBltStatus(DDGBS_ISBLTDONE), DD_OK);
    if (access == Access::BltFrom || access == Access::BltFastFrom) {
      EXPECT_EQ(PixelAt(copy.Get(), 7, 10), Pattern(2, 3));
      EXPECT_EQ(PixelAt(copy.Get(), 285, 185), Pattern(15, 15));
    }
    if (access == Access::BltOnto) {
      EXPECT_EQ(PixelAt(target_.Get(), 7, 10), 0xFF00FF00u);
      EXPECT_EQ(PixelAt(target_.Get(), 22, 10), Pattern(2, 3));
      EXPECT_EQ(PixelAt(target_.Get(), 285, 185), Pattern(15, 15));
    }
  }
}

TEST_F(Direct3DDeviceThreadsTest, TexturesChangedAfterADrawLeaveThatDrawAsItWas) {
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ClearTo(0xFF000000);
  Sprite(device_.Get(), 130, 60);
  // Overwriting the texture, or unbinding and dropping it, comes after the
  // draw that read it.
  ForEachPixel(texture_.Get(), [](int, int, std::uint32_t& p) { p = 0xFFFFFFFFu; });
  Sprite(device_.Get(), 200, 60);
  ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
  texture_.Reset();
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(PixelAt(target_.Get(), 130 + 4, 60 + 9), Pattern(4, 9));
  EXPECT_EQ(PixelAt(target_.Get(), 200 + 4, 60 + 9), 0xFFFFFFFFu);
}

TEST_F(Direct3DDeviceThreadsTest, EveryThreadCountDrawsTheSamePixels) {
  // Enough sprites for several batches, upright, turned and faded, over
  // tile edges, and a clear between them.
  std::vector<std::uint32_t> first;
  for (const int threads : {1, 2, 3, 8}) {
    SetRasterThreads(threads);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> x(-20, kWidth), y(-20, kHeight), angle(0, 6.3f);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ClearTo(0xFF102030);
    for (int i = 0; i < 30000; ++i) {
      const bool turned = i % 3 == 0;
      const float px = turned ? x(rng) : std::floor(x(rng)), py = turned ? y(rng) : std::floor(y(rng));
      Sprite(device_.Get(), px, py, turned ? angle(rng) : 0, std::uint32_t(rng()) | 0x40000000u);
      if (i == 20000) {
        D3DRECT r{40, 30, 260, 150};
        ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00u, 0, 0), D3D_OK);
      }
    }
    // One call of more quads than a batch holds, as a sprite batch draws them.
    std::vector<D3DTLVERTEX> list;
    for (int i = 0; i < 9000; ++i) {
      const float px = std::floor(x(rng)), py = std::floor(y(rng));
      const D3DTLVERTEX c[4] = {{px, py, 0, 1, 0x80FFFFFF, 0, 0, 0}, {px + 16, py, 0, 1, 0x80FFFFFF, 0, 1, 0},
                                {px, py + 16, 0, 1, 0x80FFFFFF, 0, 0, 1}, {px + 16, py + 16, 0, 1, 0x80FFFFFF, 0, 1, 1}};
      list.insert(list.end(), {c[0], c[1], c[2], c[1], c[3], c[2]});
    }
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, list.data(), DWORD(list.size()), 0), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    const auto pixels = Pixels(target_.Get());
    if (first.empty())
      first = pixels;
    else
      ASSERT_TRUE(pixels == first) << threads << " threads";
  }
}

std::size_t Entries(const char* directory) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++n;
  return n;
}

TEST_F(Direct3DDeviceThreadsTest, DevicesMadeAndReleasedAgainLeaveNoThreadOrDescriptor) {
  SetRasterThreads(8);
  auto frame = [&] {
    ComPtr<IDirect3DDevice7> d = MakeDevice(target_.Get());
    ASSERT_TRUE(d);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (int i = 0; i < 200; ++i) Sprite(d.Get(), float(i % kWidth), float(i % kHeight));
    // Released in the middle of a scene with draws queued.
  };
  device_.Reset();
  frame();
  const std::size_t threads = Entries("/proc/self/task"), descriptors = Entries("/proc/self/fd");
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(Entries("/proc/self/task"), threads);
  EXPECT_EQ(Entries("/proc/self/fd"), descriptors);
}

TEST(RasterThreadsTest, TheGamesChoiceHoldsWithinItsBoundsUntilCleared) {
  const int fallback = RasterThreads();
  EXPECT_GE(fallback, 1);
  for (const auto& [set, inForce] : {std::pair{1, 1}, {3, 3}, {1000, System::Raster::kMaxRasterThreads}}) {
    SetRasterThreads(set);
    EXPECT_EQ(RasterThreads(), inForce) << set;
  }
  SetRasterThreads(0);
  EXPECT_EQ(RasterThreads(), fallback);
}

}  // namespace
}  // namespace Orvane::Testing
