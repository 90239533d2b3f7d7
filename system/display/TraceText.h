/*
 * Turns call arguments into short strings, each formatted in a fixed stack buffer and returned as
 * its own copy.
 */
#pragma once
// Argument texts for the call trace of the display objects.
#include <cstdint>
#include <cstdio>
#include <string>

#include "orvane/platform/Rect.h"

namespace Orvane::System::Display {

inline std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

inline std::string Text(const RECT* rect) {
  if (!rect) return "null";
  // Four ints of up to 11 characters, punctuation and the terminator need 50 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", static_cast<int>(rect->left), static_cast<int>(rect->top),
                static_cast<int>(rect->right), static_cast<int>(rect->bottom));
  return text;
}

// Other object pointers land here; a RECT* prefers the overload above.
inline std::string Text(const void* pointer) {
  if (!pointer) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

}  // namespace Orvane::System::Display
