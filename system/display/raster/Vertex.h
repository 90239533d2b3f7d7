#pragma once
// What the rasterizer draws: vertices already on the screen, and the ways
// a run of them makes triangles.
#include <cstdint>

namespace Orvane::System::Raster {

struct Vertex {
  float x = 0;  // pixels; pixel centres lie at whole numbers
  float y = 0;
  std::uint32_t diffuse = 0;   // A8R8G8B8
  std::uint32_t specular = 0;  // A8R8G8B8; only the colour is added
  float u = 0;                 // texture coordinates, 0..1 across the texture
  float v = 0;
};

enum class Primitive : std::uint8_t {
  TriangleList,   // each three vertices
  TriangleStrip,  // each vertex with the two before it
  TriangleFan,    // each two vertices with the first
};

}  // namespace Orvane::System::Raster
