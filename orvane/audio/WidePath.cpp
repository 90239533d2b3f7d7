/*
 * Rejects unusable paths first, so the conversion gets well-formed UTF-8 without an embedded NUL.
 */
#include "orvane/audio/WidePath.h"

#include "base/text/Transcode.h"

namespace Orvane {

std::optional<std::u16string> WidePath(const std::string& path) {
  if (path.find('\0') != std::string::npos || !Text::IsWellFormedUtf8(path)) return std::nullopt;
  return Text::Utf8ToUtf16(path);
}

}  // namespace Orvane
