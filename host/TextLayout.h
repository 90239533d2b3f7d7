#pragma once
// One text laid out by Pango in one Font, for Graphics to measure and draw.
// Text is UTF-8; it ends at a null character, and invalid sequences show as
// replacement characters.
#include <pango/pangocairo.h>

#include <string>

#include "host/Font.h"

namespace Orvane {

class TextLayout {
 public:
  // aliased: glyphs without antialiasing, for device contexts.
  TextLayout(const Font& font, const std::string& text, bool aliased);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Breaks lines at word (or, for long words, character) boundaries so that
  // none is wider than the given pixels.
  void WrapAt(double width) noexcept;

  PangoLayout* Layout() const noexcept { return layout_; }
  // In pixels, relative to the layout's top-left corner.
  PangoRectangle InkExtents() const noexcept;
  PangoRectangle LogicalExtents() const noexcept;

  // The face fontconfig chooses for a family name and style.
  static std::string ResolveFamily(const std::string& family, FontStyle style);

 private:
  PangoContext* context_;
  PangoLayout* layout_;
};

}  // namespace Orvane
