#pragma once
// Helpers for the graphics tests: a windowed device on the real display
// system, pixel reads of surfaces, traced-call filters, and the fault loop
// that fails every platform call of an operation in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/PlatformAccess.h"
#include "orvane/graphics/GraphicDevice.h"
#include "orvane/graphics/GraphicObject.h"
#include "orvane/graphics/RenderTarget.h"
#include "base/lifetime/Exceptions.h"
#include "testing/Instrumentation.h"
#include "system/display/Direct3DCaps.h"
#include "system/display/TraceText.h"

namespace Orvane::Testing {

using Chain = std::shared_ptr<GraphicDevice::RenderTargetArray>;

// One traced call, as "Interface::Method(arguments)".
inline std::string Spelled(const System::Com::CallRecord& call) { return call.method + "(" + call.arguments + ")"; }

// The traced calls whose method starts with `prefix`, spelled out.
inline std::vector<std::string> CallsTo(std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& call : System::Com::Trace::Calls())
    if (std::string_view(call.method).substr(0, prefix.size()) == prefix) out.push_back(Spelled(call));
  return out;
}

// The traced spelling of the 3-D device's calls.
inline std::string Call(const std::string& method, const std::string& arguments = {}) {
  return method + "(" + arguments + ")";
}
inline std::string RenderStateCall(DWORD state, DWORD value) {
  return Call("IDirect3DDevice7::SetRenderState", std::to_string(state) + ", " + System::Display::Hex(value));
}
inline std::string StageStateCall(DWORD stage, DWORD state, DWORD value) {
  return Call("IDirect3DDevice7::SetTextureStageState",
              std::to_string(stage) + ", " + std::to_string(state) + ", " + System::Display::Hex(value));
}
inline std::string EndStateBlockCall() { return Call("IDirect3DDevice7::EndStateBlock"); }
inline std::string ApplyStateBlockCall(DWORD handle) {
  return Call("IDirect3DDevice7::ApplyStateBlock", std::to_string(handle));
}
inline std::string SetRenderTargetCall(const std::string& surface) {
  return Call("IDirect3DDevice7::SetRenderTarget", surface + ", 0x0");
}
// The viewport (0, 0, width, height) with both depth bounds 0.
inline std::string SetViewportCall(DWORD width, DWORD height) {
  return Call("IDirect3DDevice7::SetViewport",
              "0, 0, " + std::to_string(width) + ", " + std::to_string(height) + ", 0.000000, 0.000000");
}
inline std::string SetTextureCall(DWORD stage, const void* surface) {
  return Call("IDirect3DDevice7::SetTexture", std::to_string(stage) + ", " + System::Display::Text(surface));
}
inline std::string CreateDeviceCall(const void* surface) {
  return Call("IDirect3D7::CreateDevice", System::Display::Text(surface));
}
inline std::string DrawPrimitiveCall(DWORD type, DWORD count) {
  return Call("IDirect3DDevice7::DrawPrimitive", std::to_string(type) + ", 0x1C4, " + std::to_string(count) + ", 0x0");
}

// The ledger's names of the 3-D objects.
inline const std::string kDirect3DClass = "Direct3D";
inline const std::string kDirect3DDeviceClass = "Direct3DDevice";

// Whether the 3-D device offers both operations of the monotone block.
inline bool MonotoneSupported() {
  constexpr DWORD kBoth = D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_DOTPRODUCT3;
  return (System::Display::Direct3DCaps::TextureOpCaps() & kBoth) == kBoth;
}

// Whether `expected` appears in `calls` in this order, other calls between.
inline bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  std::size_t next = 0;
  for (const auto& call : calls)
    if (next < expected.size() && call == expected[next]) ++next;
  return next == expected.size();
}

inline std::string Joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const auto& call : calls) out += call + "\n";
  return out;
}

// Reads a 32-bit surface through a read-only lock: width x height values
// 0xAARRGGBB, top row first.
inline std::vector<std::uint32_t> ReadPixels(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = DDSURFACEDESC2_SIZE;
  HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
  if (FAILED(hr)) throw StatusException(hr);
  std::vector<std::uint32_t> pixels(std::size_t{desc.dwWidth} * desc.dwHeight);
  const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface);
  for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch)
    for (DWORD x = 0; x < desc.dwWidth; ++x) {
      const std::uint8_t* p = row + 4 * x;
      pixels[y * desc.dwWidth + x] = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24;
    }
  surface->Unlock(nullptr);
  return pixels;
}

inline std::uint32_t PixelAt(GraphicObject& object, int x, int y) {
  const auto pixels = ReadPixels(PlatformAccess::Surface(object));
  return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(object.Size().Width) +
                   static_cast<std::size_t>(x));
}

inline std::uint32_t Rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

// True when every colour channel of a and b differ by at most `tolerance`.
inline bool NearRgb(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// A status code to plant at call `index`, distinct for each call.
inline HRESULT PlantedCode(std::size_t index) { return MakeHResult(0x80AB0000u + static_cast<std::uint32_t>(index)); }

// Nothing is left alive and nothing was released twice.
inline void ExpectAllReleased(const std::string& where = {}) {
  EXPECT_EQ(System::Com::Ledger::LiveCount(), 0u) << where;
  EXPECT_TRUE(System::Com::Ledger::Problems().empty()) << where;
}

// A windowed device of 64 x 48 with three back buffers, disposed at the end.
class WindowedDeviceTest : public testing::Test {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;
  void SetUp() override { device_ = std::make_shared<GraphicDevice>(kWidth, kHeight, 3, chain_); }
  void TearDown() override {
    if (device_) device_->Dispose();
  }
  RenderTarget& BackBuffer(std::size_t i) const { return *chain_->at(i); }

  Chain chain_;
  std::shared_ptr<GraphicDevice> device_;
};

// Fails each traced call of `operation` in turn. `prepare` runs first (its
// calls are not failed); `operation` must then raise StatusException with
// the code planted at that call, leave no more objects alive than `prepare`
// made and release nothing twice; `afterFailure` checks the rest, and
// `cleanup` ends what `prepare` made. A clean run learns the calls; `undo`
// ends what a successful `operation` made.
struct FaultLoop {
  std::function<void()> prepare = [] {};
  std::function<void()> operation;
  std::function<void()> undo = [] {};
  std::function<void(const std::string& where)> afterFailure = [](const std::string&) {};
  std::function<void()> cleanup = [] {};

  // The methods that a clean run of `operation` calls, in order.
  std::vector<std::string> CleanCalls() {
    System::Com::Instrumentation::Reset();
    prepare();
    System::Com::Trace::Clear();
    operation();
    std::vector<std::string> calls;
    for (const auto& call : System::Com::Trace::Calls()) calls.push_back(call.method);
    undo();
    cleanup();
    return calls;
  }

  void Run() {
    using System::Com::FaultPlan;
    using System::Com::Instrumentation;
    using System::Com::Ledger;
    const std::vector<std::string> calls = CleanCalls();
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      Instrumentation::Reset();
      prepare();
      const std::size_t liveBefore = Ledger::LiveCount();
      unsigned nth = 0;
      for (std::size_t j = 0; j <= i; ++j) nth += calls[j] == calls[i] ? 1 : 0;
      const HRESULT code = PlantedCode(i);
      // Counted from here: the calls of `prepare` are behind us.
      FaultPlan::Fail(calls[i], nth, code);
      const std::string where = "call " + std::to_string(i) + ": " + calls[i] + " #" + std::to_string(nth);
      try {
        operation();
        ADD_FAILURE() << where << " did not fail";
        undo();
      } catch (const StatusException& e) {
        EXPECT_EQ(e.ErrorCode(), code) << where;
      }
      EXPECT_EQ(Ledger::LiveCount(), liveBefore) << where;
      EXPECT_TRUE(Ledger::Problems().empty()) << where;
      afterFailure(where);
      cleanup();
    }
  }
};

}  // namespace Orvane::Testing
