/*
 * Compares the buffer's leading bytes with one known signature after another and hands the whole
 * buffer, signature included, to the first decoder that matches; an empty buffer matches none and
 * gets its own message.
 */
#include "host/ImageDecoder.h"

#include <algorithm>
#include <string_view>

#include "host/ImageLimits.h"

namespace Orvane {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view signature) {
  // The size test comes first, so a short buffer is never read past its end.
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

}  // namespace

std::shared_ptr<BitmapStore> DecodeImage(std::span<const std::uint8_t> bytes, const std::string& name) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return DecodePng(bytes, name);
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return DecodeJpeg(bytes, name);
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return DecodeGif(bytes, name);
  if (StartsWith(bytes, "BM")) return DecodeBmp(bytes, name);
  if (bytes.empty()) ImageLimits::Fail(name, "the file is empty");
  ImageLimits::Fail(name, "unsupported image format (PNG, BMP, JPEG and GIF are read)");
}

}  // namespace Orvane
