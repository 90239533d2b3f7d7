#pragma once
// The pixels behind a Bitmap, shared with the Graphics objects that paint on
// it so that a Graphics outliving its bitmap still writes to live memory.
// Pixels are 0xAARRGGBB values, straight alpha, rows packed without gaps.
#include <cstdint>
#include <vector>

namespace Orvane {

class BitmapStore {
 public:
  BitmapStore(std::int32_t width, std::int32_t height);

  std::int32_t Width() const noexcept { return width_; }
  std::int32_t Height() const noexcept { return height_; }
  std::int32_t Stride() const noexcept { return width_ * 4; }
  std::uint32_t* Row(std::int32_t y) noexcept { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  const std::uint32_t* Row(std::int32_t y) const noexcept {
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }
  std::vector<std::uint32_t>& Pixels() noexcept { return pixels_; }
  const std::vector<std::uint32_t>& Pixels() const noexcept { return pixels_; }

  // Raises InvalidOperationException while a lock or a device context is out.
  void CheckAvailable() const;

  bool locked = false;
  std::uint8_t* lockScan0 = nullptr;
  bool hdcOut = false;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace Orvane
