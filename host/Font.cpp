/*
 * Validates a font's arguments and resolves the requested family to the one that text is drawn
 * with.
 */
#include "host/Font.h"

#include <cmath>

#include "host/TextLayout.h"
#include "base/lifetime/Exceptions.h"

namespace Orvane {

namespace {
float CheckedSize(float emSize) {
  if (!(std::isfinite(emSize) && emSize > 0.0f && emSize <= Font::kMaxSize))
    throw ArgumentOutOfRangeException("emSize", emSize, "A font size must be above 0 and at most 16384 points.");
  return emSize;
}

const std::string& CheckedFamily(const std::string& familyName) {
  if (familyName.find('\0') != std::string::npos)
    throw ArgumentException("The family name contains a null character.", "familyName");
  return familyName;
}
}  // namespace

// The initialisers run in the order the members are declared, so the null character check comes
// before ResolveFamily sees the name, and the size is checked after it.
Font::Font(const std::string& familyName, float emSize, FontStyle style)
    : originalName_(CheckedFamily(familyName)),
      name_(TextLayout::ResolveFamily(familyName.empty() ? "sans-serif" : familyName, style)),
      size_(CheckedSize(emSize)),
      style_(style) {}

}  // namespace Orvane
