#pragma once
// Reads a picture file whole, for the decoders. Whatever the path names, the
// read never blocks: a folder, FIFO, socket or device node is refused before
// anything is read from it.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvane::ImageFile {

// A missing file raises FileNotFoundException; an empty path, a path that is
// not a regular file or a file above the size bound raises
// ArgumentException; a failing read raises IOException. Each names the path.
std::vector<std::uint8_t> Read(const std::string& path);

}  // namespace Orvane::ImageFile
