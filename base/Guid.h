/*
 * Defines the 16-byte identifier that interface queries and object creation pass by reference,
 * with a field-by-field equality that also works in constant expressions.
 */
#pragma once
// Globally unique identifiers naming interfaces and classes.
// Records only: no implementation.
#include "base/WinTypes.h"

namespace Orvane {

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) noexcept {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
// The fields must pack without padding: 4 + 2 + 2 + 8 bytes.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace Orvane
