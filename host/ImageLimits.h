#pragma once
// The bounds every picture decoder checks from the file's header before it
// allocates a pixel, and the one error a decoder raises for a file it cannot
// read: an ArgumentException that names the file and the reason.
#include <cstdint>
#include <memory>
#include <string>

namespace Orvane {

class BitmapStore;

namespace ImageLimits {

inline constexpr std::int64_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t{256} << 20;

// Raises the decoder error "Cannot read the picture NAME: REASON."
[[noreturn]] void Fail(const std::string& name, const std::string& reason);

// Raises the decoder error unless width x height is within the bounds.
void CheckSize(const std::string& name, std::int64_t width, std::int64_t height);

// Checks the picture's sides against the bounds, then allocates its store.
std::shared_ptr<BitmapStore> AllocateChecked(const std::string& name, std::int64_t width, std::int64_t height);

}  // namespace ImageLimits

}  // namespace Orvane
