/*
 * Refuses an ill-formed name before converting, because Utf16ToUtf8 would turn an unpaired
 * surrogate into U+FFFD.
 */
#include "base/text/FileName.h"

#include "base/text/Transcode.h"

namespace Orvane::Text {

std::optional<std::string> Utf8FileName(const char16_t* name) {
  const std::u16string_view units(name);
  if (!Text::IsWellFormedUtf16(units)) return std::nullopt;
  return Text::Utf16ToUtf8(units);
}

}  // namespace Orvane::Text
