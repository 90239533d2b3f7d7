#pragma once
// Decodes a picture file's bytes into a bitmap store. The format comes from
// the bytes' signature, never from the file's name: PNG, JPEG, GIF (its first
// frame) and BMP; anything else is an unsupported image format. Every failure
// raises ArgumentException naming the file and the reason.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Orvane {

class BitmapStore;

// name is the file's path, for the messages.
std::shared_ptr<BitmapStore> DecodeImage(std::span<const std::uint8_t> bytes, const std::string& name);

// One decoder per format, each sure of the signature it is handed.
std::shared_ptr<BitmapStore> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name);
std::shared_ptr<BitmapStore> DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name);
std::shared_ptr<BitmapStore> DecodeGif(std::span<const std::uint8_t> bytes, const std::string& name);
std::shared_ptr<BitmapStore> DecodeBmp(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace Orvane
