#pragma once
// File names arrive as zero-terminated UTF-16; the file system takes UTF-8.
#include <optional>
#include <string>

namespace Orvane::Text {

// The UTF-8 spelling of a zero-terminated UTF-16 name, or nothing when the
// name holds an unpaired surrogate (no file can bear it).
std::optional<std::string> Utf8FileName(const char16_t* name);

}  // namespace Orvane::Text
