#pragma once
// Writes a bitmap store as an 8-bit RGBA PNG file through libspng.
#include <string>

namespace Orvane {

class BitmapStore;

// Failure raises IOException naming the file.
void EncodePng(const BitmapStore& store, const std::string& filename);

}  // namespace Orvane
