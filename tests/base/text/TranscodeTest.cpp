// The transcoder against tables written out from the encodings' published
// definitions: well-formed text at the edges of each length, and every kind
// of bad input, each maximal ill-formed subpart turned into one U+FFFD.
#include "base/text/Transcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace Orvane::Text {
namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";

// Units and bytes spelled out in hexadecimal, for the failure messages.
std::string Spelled(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", static_cast<unsigned>(u));
    out += text;
  }
  return out;
}

std::string Spelled(std::string_view bytes) {
  std::string out;
  for (char b : bytes) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(b)));
    out += text;
  }
  return out;
}

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf8ToUtf16, WellFormedTextAtTheEdgesOfEachLength) {
  const Utf8Case cases[] = {
      {"", u""},
      {"A\x7F", u"A\x7F"},
      {"a\0b"s, u"a\0b"s},                          // NUL is a character
      {"\xC2\x80", u"\u0080"},                      // shortest two-byte
      {"\xDF\xBF", u"\u07FF"},                      // longest two-byte
      {"\xE0\xA0\x80", u"\u0800"},                  // shortest three-byte
      {"\xED\x9F\xBF", u"\uD7FF"},                  // just below the surrogates
      {"\xEE\x80\x80", u"\uE000"},                  // just above them
      {"\xEF\xBF\xBD", u"\uFFFD"},                  // the replacement itself is no error
      {"\xEF\xBF\xBF", u"\uFFFF"},                  // longest three-byte
      {"\xF0\x90\x80\x80", u"\U00010000"},          // shortest four-byte: a pair
      {"\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},          // the last code point
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Spelled(Utf8ToUtf16(c.utf8)), Spelled(c.utf16)) << Spelled(c.utf8);
    EXPECT_TRUE(IsWellFormedUtf8(c.utf8)) << Spelled(c.utf8);
  }
}

TEST(Utf8ToUtf16, EachMaximalIllFormedSubpartBecomesOneReplacement) {
  const Utf8Case cases[] = {
      // Bytes that start no character.
      {"\x80", u"\uFFFD"},
      {"a\xBF" "b", u"a\uFFFD" "b"},
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
      // Overlong forms: the lead cannot start them, or the second byte does not fit.
      {"\xC0\x80", u"\uFFFD\uFFFD"},
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Encoded surrogates, alone or as a pair.
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Beyond U+10FFFF.
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Cut short: the bytes so far are one subpart; what follows is read again.
      {"\xC3", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},
      {"\xF0\x9F\x8E", u"\uFFFD"},
      {"\xE2\x82z", u"\uFFFDz"},
      {"\xF0\x9F\x8E" "a", u"\uFFFD" "a"},
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},
      {"\xF0\x9F\xF0\x9F\x8E\xAE", u"\uFFFD\U0001F3AE"},
      {"\xE2\x82\xF0\x9F\x8E", u"\uFFFD\uFFFD"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Spelled(Utf8ToUtf16(c.utf8)), Spelled(c.utf16)) << Spelled(c.utf8);
    EXPECT_FALSE(IsWellFormedUtf8(c.utf8)) << Spelled(c.utf8);
  }
}

TEST(Utf16ToUtf8, PairsJoinAndUnpairedSurrogatesBecomeReplacements) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
    bool wellFormed;
  };
  const Case cases[] = {
      {u"", "", true},
      {u"a\0b"s, "a\0b"s, true},
      {u"\u007F\u0080", "\x7F\xC2\x80", true},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", true},
      {u"\uD7FF\uE000\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", true},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
      {u"caf\u00E9 \U0001F3AE", "caf\xC3\xA9 \xF0\x9F\x8E\xAE", true},
      {u"a\xD800", "a" + kReplacement, false},                            // a high one at the end
      {u"\xDC00" "b", kReplacement + "b", false},                         // a low one alone
      {u"\xDC00\xD800", kReplacement + kReplacement, false},              // the wrong way round
      {u"\xD800\xD800\xDC00", kReplacement + "\xF0\x90\x80\x80", false},  // a high one, then a pair
      {u"\xDBFF" "x", kReplacement + "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Spelled(Utf16ToUtf8(c.utf16)), Spelled(c.utf8)) << Spelled(c.utf16);
    EXPECT_EQ(IsWellFormedUtf16(c.utf16), c.wellFormed) << Spelled(c.utf16);
  }
}

TEST(Windows1252ToUtf8, TheBlockFrom0x80To0x9FIsTheCodePagesAndItsGapsAreReplaced) {
  struct Case {
    unsigned char byte;
    std::string utf8;
  };
  const Case block[] = {
      {0x80, "\xE2\x82\xAC"},  // U+20AC
      {0x81, kReplacement},  // undefined
      {0x82, "\xE2\x80\x9A"},  // U+201A
      {0x83, "\xC6\x92"},  // U+0192
      {0x84, "\xE2\x80\x9E"},  // U+201E
      {0x85, "\xE2\x80\xA6"},  // U+2026
      {0x86, "\xE2\x80\xA0"},  // U+2020
      {0x87, "\xE2\x80\xA1"},  // U+2021
      {0x88, "\xCB\x86"},  // U+02C6
      {0x89, "\xE2\x80\xB0"},  // U+2030
      {0x8A, "\xC5\xA0"},  // U+0160
      {0x8B, "\xE2\x80\xB9"},  // U+2039
      {0x8C, "\xC5\x92"},  // U+0152
      {0x8D, kReplacement},  // undefined
      {0x8E, "\xC5\xBD"},  // U+017D
      {0x8F, kReplacement},  // undefined
      {0x90, kReplacement},  // undefined
      {0x91, "\xE2\x80\x98"},  // U+2018
      {0x92, "\xE2\x80\x99"},  // U+2019
      {0x93, "\xE2\x80\x9C"},  // U+201C
      {0x94, "\xE2\x80\x9D"},  // U+201D
      {0x95, "\xE2\x80\xA2"},  // U+2022
      {0x96, "\xE2\x80\x93"},  // U+2013
      {0x97, "\xE2\x80\x94"},  // U+2014
      {0x98, "\xCB\x9C"},  // U+02DC
      {0x99, "\xE2\x84\xA2"},  // U+2122
      {0x9A, "\xC5\xA1"},  // U+0161
      {0x9B, "\xE2\x80\xBA"},  // U+203A
      {0x9C, "\xC5\x93"},  // U+0153
      {0x9D, kReplacement},  // undefined
      {0x9E, "\xC5\xBE"},  // U+017E
      {0x9F, "\xC5\xB8"},  // U+0178
  };
  for (const Case& c : block) {
    const std::string one(1, static_cast<char>(c.byte));
    EXPECT_EQ(Spelled(Windows1252ToUtf8(one)), Spelled(c.utf8)) << Spelled(one);
  }
  // Below and above the block: ASCII, and Latin-1 as it stands.
  EXPECT_EQ(Windows1252ToUtf8("Adapter 7\x7F"), "Adapter 7\x7F");
  EXPECT_EQ(Spelled(Windows1252ToUtf8("\xA0\xA9\xE9\xFF")), Spelled("\xC2\xA0\xC2\xA9\xC3\xA9\xC3\xBF"));
  EXPECT_EQ(Windows1252ToUtf8("a\0b"s), "a\0b"s);
}

TEST(WholeCharacterLength, ACutNeverSplitsAPair) {
  struct Case {
    std::u16string text;
    std::size_t maxUnits;
    std::size_t length;
  };
  const Case cases[] = {
      {u"", 0, 0},
      {u"abc", 0, 0},
      {u"abc", 2, 2},
      {u"abc", 3, 3},
      {u"abc", 9, 3},
      {u"ab\U0001F3AE", 3, 2},  // the pair would be halved: left out
      {u"ab\U0001F3AE", 4, 4},
      {u"ab\U0001F3AE" "c", 4, 4},
      {u"\U0001F3AE", 1, 0},
      {u"a\xD800" "b", 2, 2},   // an unpaired high surrogate is no pair to keep whole
  };
  for (const Case& c : cases)
    EXPECT_EQ(WholeCharacterLength(c.text, c.maxUnits), c.length) << Spelled(c.text) << "cut at " << c.maxUnits;
}

TEST(CopyToField, WholeCharactersBeforeTheTerminatorThenZeros) {
  struct Case {
    std::string utf8;
    std::size_t capacity;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", 4, u""},
      {"abc", 4, u"abc"},
      {"abcd", 4, u"abc"},                       // the zero takes the last unit
      {"a\xF0\x9F\x8E\xAE", 4, u"a\U0001F3AE"},  // the pair fits in units 1 and 2
      {"ab\xF0\x9F\x8E\xAE", 4, u"ab"},          // it would not: no half pair
      {"a\xC3", 4, u"a\uFFFD"},                  // cut short
      {"\xC0\xAF", 4, u"\uFFFD\uFFFD"},          // overlong
      {"ab\0cd"s, 8, u"ab"},                     // a NUL ends the field's text
      {"abc", 1, u""},                           // room for the terminator only
  };
  for (const Case& c : cases) {
    char16_t field[9];
    std::fill(std::begin(field), std::end(field), char16_t{0x7777});
    CopyToField(c.utf8, field, c.capacity);
    EXPECT_EQ(Spelled(std::u16string_view(field, c.expected.size())), Spelled(c.expected)) << Spelled(c.utf8);
    for (std::size_t i = c.expected.size(); i < c.capacity; ++i) EXPECT_EQ(field[i], 0) << Spelled(c.utf8) << i;
    EXPECT_EQ(field[c.capacity], 0x7777) << "written past the field: " << Spelled(c.utf8);
  }
  char16_t untouched = 0x7777;
  CopyToField("abc", &untouched, 0);
  EXPECT_EQ(untouched, 0x7777);
}

}  // namespace
}  // namespace Orvane::Text
