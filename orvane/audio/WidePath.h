#pragma once
// File paths arrive as UTF-8 and go to the platform as zero-terminated
// UTF-16. For the library's own use.
#include <optional>
#include <string>

namespace Orvane {

// The UTF-16 spelling of a UTF-8 path, or nothing when the path can name no
// file: malformed UTF-8, or an embedded NUL, which would silently shorten
// the name to another file's.
std::optional<std::u16string> WidePath(const std::string& path);

}  // namespace Orvane
