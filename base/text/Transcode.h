#pragma once
// The one transcoder between UTF-8, UTF-16 and Windows-1252 text.
//
// Bad input has one rule everywhere: each maximal ill-formed subpart becomes
// one U+FFFD, as the Unicode Standard recommends. In UTF-8 that is a byte
// that starts no character (0x80-0xC1, 0xF5-0xFF), or the bytes of a
// sequence that cannot go on (cut short, overlong, an encoded surrogate,
// beyond U+10FFFF) up to the first byte that does not fit, which is read
// again as a start. In UTF-16 it is an unpaired surrogate. In Windows-1252
// it is one of the five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D). Text that must arrive unchanged, such as a file name,
// is checked with IsWellFormedUtf8 or IsWellFormedUtf16 and refused instead.
// NUL is a character like any other, except in a zero-terminated field.
#include <cstddef>
#include <string>
#include <string_view>

namespace Orvane::Text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Windows1252ToUtf8(std::string_view text);

bool IsWellFormedUtf8(std::string_view utf8) noexcept;
bool IsWellFormedUtf16(std::u16string_view utf16) noexcept;

// The length of the longest prefix of at most `maxUnits` units that does
// not end between the two halves of a surrogate pair.
std::size_t WholeCharacterLength(std::u16string_view utf16, std::size_t maxUnits) noexcept;

// Writes UTF-8 text as UTF-16 into a zero-terminated field of `capacity`
// units: the characters before the first NUL that fit whole in front of the
// terminator, then zeros to the end of the field.
void CopyToField(std::string_view utf8, char16_t* field, std::size_t capacity) noexcept;

}  // namespace Orvane::Text
