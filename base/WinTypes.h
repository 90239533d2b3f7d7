#pragma once
// Fixed-width spellings of the platform's scalar types. DWORD, LONG and
// HRESULT are 32 bits wide on every target: a 64-bit long would turn a
// failure code such as 0x8876021C into a positive number.
// Types only: no implementation.
#include <cstddef>
#include <cstdint>

#include "base/Handles.h"

namespace Orvane {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using FOURCC = std::uint32_t;
using D3DCOLOR = std::uint32_t;
using D3DVALUE = float;
using WCHAR = char16_t;
using LPVOID = void*;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LONGLONG = std::int64_t;
using QWORD = std::uint64_t;
using REFERENCE_TIME = std::int64_t;


// GLib spells these two as macros; ours stay constants, and the macros (if
// any) come back after them with the same values.
#pragma push_macro("TRUE")
#pragma push_macro("FALSE")
#undef TRUE
#undef FALSE
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
#pragma pop_macro("FALSE")
#pragma pop_macro("TRUE")

// Status codes are built from their published unsigned spelling.
constexpr HRESULT MakeHResult(std::uint32_t bits) noexcept { return static_cast<HRESULT>(bits); }

constexpr bool SUCCEEDED(HRESULT hr) noexcept { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) noexcept { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);

}  // namespace Orvane
