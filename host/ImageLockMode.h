#pragma once
// How a bitmap's pixels are locked: for reading, writing or both. The
// values are the host imaging library's.
#include <cstdint>

namespace Orvane {

enum class ImageLockMode : std::int32_t {
  ReadOnly = 1,
  WriteOnly = 2,
  ReadWrite = 3,
};

}  // namespace Orvane
