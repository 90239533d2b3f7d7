#pragma once
// How many threads draw a frame (the calling one included): the game's
// choice set here, else the ORVANE_THREADS variable, else the processor's
// cores less one, at most 8. 1 draws on the calling thread alone. 3-D
// devices take a new count at their next scene.
namespace Orvane::System::Raster {

inline constexpr int kMaxRasterThreads = 64;

// The count in force.
int RasterThreads() noexcept;
// Sets the count (kept within 1 .. kMaxRasterThreads); 0 returns to the
// variable or the default.
void SetRasterThreads(int threads) noexcept;

}  // namespace Orvane::System::Raster
