/*
 * Lays out text with Pango and measures it. The constructor builds a context with the wanted
 * antialiasing, then a layout on it that receives the font, the line decorations and the cleaned
 * text. WrapAt changes the layout, so extents read after it describe the wrapped lines.
 * ResolveFamily stands apart: it asks the font map which family it really loads for a request.
 */
#include "host/TextLayout.h"

#include <cmath>
#include <memory>

namespace Orvane {

namespace {

struct DescriptionDeleter {
  void operator()(PangoFontDescription* d) const noexcept { pango_font_description_free(d); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

// The size is absolute, in Pango units of 1/1024 pixel, so the screen resolution does not scale
// it: 13.3 pixels become 13619.2, rounded to 13619.
DescriptionPtr Describe(const std::string& family, FontStyle style, double pixels) {
  DescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), family.c_str());
  pango_font_description_set_absolute_size(description.get(), std::round(pixels * PANGO_SCALE));
  pango_font_description_set_weight(description.get(),
                                    HasStyle(style, FontStyle::Bold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(),
                                   HasStyle(style, FontStyle::Italic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

// The caller owns the returned reference. The default font map belongs to Pango and is not
// released; the options are copied into the context, so they can be destroyed here.
PangoContext* NewContext(bool aliased) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  return context;
}

// Up to the first null character, with invalid UTF-8 replaced.
std::string CleanText(const std::string& text) {
  // Without a null character find gives npos and the whole text is kept. The cut comes first
  // because g_utf8_validate, given a length, also rejects embedded nulls.
  std::string visible = text.substr(0, text.find('\0'));
  if (g_utf8_validate(visible.data(), static_cast<gssize>(visible.size()), nullptr)) return visible;
  gchar* valid = g_utf8_make_valid(visible.data(), static_cast<gssize>(visible.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace

// context_ must stay declared before layout_ in the class, since members are initialised in that
// order and the layout is made from the context.
TextLayout::TextLayout(const Font& font, const std::string& text, bool aliased)
    : context_(NewContext(aliased)), layout_(pango_layout_new(context_)) {
  auto description = Describe(font.Name(), font.Style(), font.SizeInPixels());
  pango_layout_set_font_description(layout_, description.get());
  if (font.Underline() || font.Strikeout()) {
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes ownership of each inserted attribute, and the layout adds its own reference
    // to the list, so only the local reference is dropped below.
    if (font.Underline()) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.Strikeout()) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);
  }
  std::string clean = CleanText(text);
  pango_layout_set_text(layout_, clean.data(), static_cast<int>(clean.size()));
}

TextLayout::~TextLayout() {
  g_object_unref(layout_);
  g_object_unref(context_);
}

void TextLayout::WrapAt(double width) noexcept {
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  // Pango units again: a width of 100.5 pixels is set as 102912.
  pango_layout_set_width(layout_, static_cast<int>(std::lround(width * PANGO_SCALE)));
}

PangoRectangle TextLayout::InkExtents() const noexcept {
  PangoRectangle ink{};
  pango_layout_get_pixel_extents(layout_, &ink, nullptr);
  return ink;
}

PangoRectangle TextLayout::LogicalExtents() const noexcept {
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout_, nullptr, &logical);
  return logical;
}

// Falls back to the requested name when no font loads or the loaded one reports no family. The 16
// pixels merely complete the request; only the family name is returned.
std::string TextLayout::ResolveFamily(const std::string& family, FontStyle style) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  auto description = Describe(family, style, 16.0);
  PangoFont* font = pango_font_map_load_font(map, context, description.get());
  std::string resolved = family;
  if (font) {
    DescriptionPtr actual(pango_font_describe(font));
    // The name belongs to the description, so it is copied before that is freed.
    if (const char* name = pango_font_description_get_family(actual.get())) resolved = name;
    g_object_unref(font);
  }
  g_object_unref(context);
  return resolved;
}

}  // namespace Orvane
