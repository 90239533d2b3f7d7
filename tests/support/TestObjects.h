#pragma once
// Small counted objects for testing the kit and the lifetime rules.
#include "system/com/ObjectBase.h"

namespace Orvane::Testing {

inline constexpr IID IID_ITestToken{0x7e57c0de, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};

struct ITestToken : IUnknown {
  static constexpr const IID& Iid = IID_ITestToken;
  virtual HRESULT Poke(int value) = 0;

 protected:
  ~ITestToken() = default;
};

// A token that answers Poke through the kit's entry point; `Poke(-1)` raises
// inside the body to show the exception-to-status translation.
class TestToken final : public System::Com::ComObject<ITestToken> {
 public:
  TestToken() : ComObject("TestToken") {}
  HRESULT Poke(int value) override {
    return Entry("ITestToken::Poke", [&]() -> HRESULT {
      if (value < 0) System::Com::Fail(E_INVALIDARG);
      lastValue = value;
      return S_OK;
    });
  }
  int lastValue = 0;
};

}  // namespace Orvane::Testing
