#pragma once
// Byte-by-byte building of RIFF files for tests: chunks with their declared
// size and pad byte, forms, and WAVE format records. Sizes can be declared
// wrong on purpose.
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvane::Testing::Riff {

inline std::string Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

inline std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>(v >> 24)};
}

// An identifier and a size, nothing else.
inline std::string Header(std::string_view id, std::uint32_t declaredSize) {
  return std::string(id) + Le32(declaredSize);
}

// A chunk as a writer should make it: true size, pad byte when odd.
inline std::string Chunk(std::string_view id, std::string_view data) {
  std::string out = Header(id, static_cast<std::uint32_t>(data.size())) + std::string(data);
  if (data.size() % 2) out += '\0';
  return out;
}

// A chunk with no pad byte after odd data (as at the end of some files).
inline std::string UnpaddedChunk(std::string_view id, std::string_view data) {
  return Header(id, static_cast<std::uint32_t>(data.size())) + std::string(data);
}

// A RIFF or LIST chunk: its form type, then its subchunks.
inline std::string FormChunk(std::string_view id, std::string_view type, std::string_view body) {
  return Chunk(id, std::string(type) + std::string(body));
}

inline std::string FormDeclaring(std::string_view id, std::uint32_t declaredSize, std::string_view type,
                                 std::string_view body) {
  return Header(id, declaredSize) + std::string(type) + std::string(body);
}

inline std::string Wave(std::string_view body) { return FormChunk("RIFF", "WAVE", body); }

// The 16 bytes of a PCM format record.
inline std::string PcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
}

// The sub-format GUID of a WAVE_FORMAT_EXTENSIBLE record for a format tag
// (1 PCM, 3 IEEE float), as its 16 bytes lie in the file.
inline std::string SubFormat(std::uint16_t tag) {
  return Le32(tag) + Le16(0x0000) + Le16(0x0010) + std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
}

// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE record, as writers make it for
// PCM: cbSize 22, then the valid bits, the speaker mask and the sub-format.
inline std::string ExtensibleFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                    std::uint16_t validBits, std::uint32_t channelMask,
                                    const std::string& subFormat = SubFormat(1)) {
  auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  return Le16(0xFFFE) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits) +
         Le16(22) + Le16(validBits) + Le32(channelMask) + subFormat;
}

}  // namespace Orvane::Testing::Riff
