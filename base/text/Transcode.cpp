/*
 * Converts and checks text one character at a time. A decoder reads the front of the remaining
 * input and reports the character, the units it took and whether they were well formed; an encoder
 * then writes that character in the target form. Bad input still takes at least one unit, so the
 * loops always advance. The converters ignore the well-formed flag, while the two checkers stop at
 * the first character without it. The UTF-8 and UTF-16 decoders read the first unit unchecked, so
 * they need non-empty text.
 */
#include "base/text/Transcode.h"

#include <algorithm>

namespace Orvane::Text {

namespace {

// One character read from the front of a text, and the units it took.
struct Decoded {
  char32_t character;
  std::size_t length;
  bool wellFormed;
};

Decoded Bad(std::size_t length) noexcept { return {kReplacementCharacter, length, false}; }

// The well-formed byte sequences are those of the Unicode Standard's table
// 3-7: the second byte's range depends on the lead, which rules out overlong
// forms, surrogates and values beyond U+10FFFF.
Decoded DecodeUtf8(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  char32_t c;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    // After E0, a second byte below A0 would spell a value under U+0800, which is overlong; after
    // ED, one above 9F would spell a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    // After F0, a second byte below 90 would spell a value under U+10000; after F4, one above 8F
    // would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Bad(1);
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= text.size()) return Bad(k);
    const auto next = static_cast<unsigned char>(text[k]);
    // The byte that does not fit is left out of the length, so the caller reads it again: E2 82 41
    // gives U+FFFD for two bytes, then 'A'.
    if (next < low || next > high) return Bad(k);
    // Only the second byte has a narrowed range.
    low = 0x80, high = 0xBF;
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length, true};
}

bool IsHighSurrogate(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

Decoded DecodeUtf16(std::u16string_view text) noexcept {
  const char32_t unit = text[0];
  if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) return {unit, 1, true};
  // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  if (IsHighSurrogate(unit) && text.size() > 1 && IsLowSurrogate(text[1]))
    return {0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00u), 2, true};
  return Bad(1);
}

// 0x80-0x9F of Windows-1252; 0 where the code page defines nothing.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t DecodeWindows1252(unsigned char byte) noexcept {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char16_t c = kWindows1252High[byte - 0x80];
  // Zero can mark the undefined bytes because a real NUL has already returned above.
  return c ? c : kReplacementCharacter;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The UTF-16 units of one character; returns how many (1 or 2).
std::size_t EncodeUtf16(char32_t c, char16_t (&units)[2]) noexcept {
  if (c < 0x10000) {
    units[0] = static_cast<char16_t>(c);
    return 1;
  }
  units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: no sequence yields more UTF-16 units than it has bytes, and four bytes
  // yield two.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8.substr(i));
    char16_t units[2];
    out.append(units, EncodeUtf16(d.character, units));
    i += d.length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only a starting size, since one unit can need three bytes.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) {
    const Decoded d = DecodeUtf16(utf16.substr(i));
    AppendUtf8(out, d.character);
    i += d.length;
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) AppendUtf8(out, DecodeWindows1252(static_cast<unsigned char>(byte)));
  return out;
}

bool IsWellFormedUtf8(std::string_view utf8) noexcept {
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8.substr(i));
    if (!d.wellFormed) return false;
    i += d.length;
  }
  return true;
}

bool IsWellFormedUtf16(std::u16string_view utf16) noexcept {
  for (std::size_t i = 0; i < utf16.size();) {
    const Decoded d = DecodeUtf16(utf16.substr(i));
    if (!d.wellFormed) return false;
    i += d.length;
  }
  return true;
}

std::size_t WholeCharacterLength(std::u16string_view utf16, std::size_t maxUnits) noexcept {
  if (utf16.size() <= maxUnits) return utf16.size();
  // The size check above makes utf16[maxUnits] readable. For 'A' and a surrogate pair with
  // maxUnits 2, the cut would split the pair, so the answer is 1.
  if (maxUnits > 0 && IsHighSurrogate(utf16[maxUnits - 1]) && IsLowSurrogate(utf16[maxUnits])) return maxUnits - 1;
  return maxUnits;
}

void CopyToField(std::string_view utf8, char16_t* field, std::size_t capacity) noexcept {
  std::size_t used = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = DecodeUtf8(utf8.substr(i));
    if (d.character == 0) break;
    char16_t units[2];
    const std::size_t n = EncodeUtf16(d.character, units);
    // Using >= keeps one unit for the terminator: with capacity 4 and 2 used, a pair would reach 4
    // and is dropped whole. A capacity of 0 stops here before anything is written.
    if (used + n >= capacity) break;
    std::copy_n(units, n, field + used);
    used += n;
    i += d.length;
  }
  std::fill(field + used, field + capacity, char16_t{0});
}

}  // namespace Orvane::Text
