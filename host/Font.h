#pragma once
// A typeface, size and style for Graphics::DrawString. The size is in
// points at 96 pixels per inch (12 points = 16 pixels). A family that is
// not installed falls back to the system's default face (fontconfig's
// choice), so text always draws; Name() tells which face that is.
#include <string>

#include "base/Export.h"
#include "host/FontStyle.h"

namespace Orvane {

class ORVANE_API Font {
 public:
  static constexpr float kMaxSize = 16384.0f;

  // emSize must be finite, above 0 and at most kMaxSize points; a family
  // name holding a null character raises ArgumentException too. An empty
  // family name asks for the default face.
  Font(const std::string& familyName, float emSize, FontStyle style = FontStyle::Regular);

  // The family that text is drawn with.
  const std::string& Name() const noexcept { return name_; }
  // The family as it was asked for.
  const std::string& OriginalFontName() const noexcept { return originalName_; }
  float Size() const noexcept { return size_; }
  float SizeInPoints() const noexcept { return size_; }
  float SizeInPixels() const noexcept { return size_ * 96.0f / 72.0f; }
  FontStyle Style() const noexcept { return style_; }
  bool Bold() const noexcept { return HasStyle(style_, FontStyle::Bold); }
  bool Italic() const noexcept { return HasStyle(style_, FontStyle::Italic); }
  bool Underline() const noexcept { return HasStyle(style_, FontStyle::Underline); }
  bool Strikeout() const noexcept { return HasStyle(style_, FontStyle::Strikeout); }

 private:
  std::string originalName_;
  std::string name_;
  float size_;
  FontStyle style_;
};

}  // namespace Orvane
