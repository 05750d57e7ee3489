#include "web/text_primitives.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <optional>
#include <string>

namespace morvane {
namespace {

// 盺 is B1 5E in code page 936: its trail byte has the value of "^".
const std::string kCaretTrail = "\xB1\x5E";
const std::string kBeijingGbk = "\xB1\xB1\xBE\xA9";

struct SubTextCase {
  int index;
  int count;
  const char* expected;
};

class SubTextTest : public ::testing::TestWithParam<SubTextCase> {};

TEST_P(SubTextTest, ClampsIndexAndCount) {
  const SubTextCase& c = GetParam();
  EXPECT_EQ(SubText("abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
}

INSTANTIATE_TEST_SUITE_P(Edges, SubTextTest,
                         ::testing::Values(SubTextCase{0, 2, "ab"}, SubTextCase{-3, 2, "ab"},
                                           SubTextCase{6, 1, ""}, SubTextCase{3, 0, ""},
                                           SubTextCase{3, -1, ""}, SubTextCase{4, 100, "de"},
                                           SubTextCase{1, 5, "abcde"}, SubTextCase{5, 1, "e"},
                                           SubTextCase{-2147483647, 2, "ab"},
                                           SubTextCase{2, 2147483647, "bcde"}));

TEST(PosOfTest, FindsFirstOccurrenceByteWise) {
  EXPECT_EQ(PosOf("", "abc"), 0);
  EXPECT_EQ(PosOf("a", ""), 0);
  EXPECT_EQ(PosOf("c", "abcabc"), 3);
  EXPECT_EQ(PosOf("x", "abc"), 0);
  EXPECT_EQ(PosOf("abcd", "abc"), 0);
  // Byte-wise: the trail byte of a Chinese character matches "^".
  EXPECT_EQ(PosOf("^", "a" + kCaretTrail + "^"), 3);
}

TEST(TrimBlanksTest, RemovesControlBytesAtBothEndsOnly) {
  EXPECT_EQ(TrimBlanks("\t \n"), "");
  EXPECT_EQ(TrimBlanks(""), "");
  const std::string inner = AnsiFromUtf8("发站 代售点");
  EXPECT_EQ(TrimBlanks("\x01 " + inner + " \x1F\x20"), inner);
  // 0x21 and high bytes are not blanks.
  EXPECT_EQ(TrimBlanks("!a!"), "!a!");
  EXPECT_EQ(TrimBlanks(" \xA1\xA1 "), "\xA1\xA1");
}

struct ReplaceCase {
  std::string text;
  std::string old_text;
  std::string new_text;
  std::string expected;
};

class ReplaceEveryTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceEveryTest, ReplacesCharacterAware) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(ReplaceEvery(c.text, c.old_text, c.new_text), c.expected);
  std::string in_place = c.text;
  ReplaceEveryInPlace(in_place, c.old_text, c.new_text);
  EXPECT_EQ(in_place, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceEveryTest,
    ::testing::Values(ReplaceCase{"aaa", "aa", "b", "ba"}, ReplaceCase{"abcabc", "abc", "abc", "abcabc"},
                      ReplaceCase{"a,b", ",", "", "ab"}, ReplaceCase{"abc", "", "x", "abc"},
                      ReplaceCase{"", "a", "b", ""}, ReplaceCase{"xax", "a", "aa", "xaax"},
                      ReplaceCase{"\"a\"", "\"", ",", ",a,"},
                      // The "^" inside 盺 stays; the real "^" behind it goes.
                      ReplaceCase{kCaretTrail + "^", "^", "", kCaretTrail},
                      // A match may not start on the trail byte of 宎 (8C 61) ...
                      ReplaceCase{"\x8C\x61\x62", "ab", "X", "\x8C\x61\x62"},
                      // ... but one right behind a whole character is found.
                      ReplaceCase{"\x8C\x61\x61\x62", "ab", "X", "\x8C\x61X"},
                      // Shrinking in place: matches at both ends and back to back.
                      ReplaceCase{"abXabXab", "ab", "", "XX"}, ReplaceCase{"ababab", "ab", "c", "ccc"},
                      ReplaceCase{"//call;call", "//call", "no", "no;call"}));

TEST(CompareTextsTest, OrdersBytesAsUnsignedWithShorterPrefixFirst) {
  EXPECT_EQ(CompareTexts("", ""), 0);
  EXPECT_EQ(CompareTexts("", "a"), -1);
  EXPECT_EQ(CompareTexts("ab", "abc"), -1);
  EXPECT_EQ(CompareTexts("b", "abc"), 1);
  EXPECT_EQ(CompareTexts("\x80", "\x7F"), 1);
  EXPECT_EQ(CompareTexts("6:30", "17:59"), 1);
}

struct SplitCase {
  std::string text;
  std::vector<std::string> pieces;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, CutsAtEverySeparatorAndTrimsTheRest) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(SplitText(c.text, ';'), c.pieces) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    ::testing::Values(SplitCase{"abc;def;", {"abc", "def"}}, SplitCase{"abc;;def", {"abc", "", "def"}},
                      SplitCase{";abc", {"", "abc"}}, SplitCase{"", {}}, SplitCase{"   ", {"   "}},
                      SplitCase{" a ; b ;c ", {" a ", "b ", "c"}}, SplitCase{"a; \t;b", {"a", "", "b"}},
                      SplitCase{"a;  ", {"a"}}, SplitCase{";", {""}}));

TEST(EncodingTest, PercentEncodesEveryByte) {
  EXPECT_EQ(PercentEncodeBytes("abc"), "%61%62%63");
  EXPECT_EQ(PercentEncodeBytes("\t"), "%09");
  EXPECT_EQ(PercentEncodeBytes(""), "");
  EXPECT_EQ(PercentEncodeBytes("\xFF\x00"), "%FF");  // stops at the literal's NUL
  EXPECT_EQ(PercentEncodeBytes(std::string("\xFF\x00", 2)), "%FF%00");
}

TEST(EncodingTest, EncodesQueryValuesAsUtf8) {
  EXPECT_EQ(EncodeQueryValue(kBeijingGbk), "%E5%8C%97%E4%BA%AC");
  EXPECT_EQ(EncodeQueryValue("a b"), "%61%20%62");
  EXPECT_EQ(EncodeQueryValue(""), "");
}

struct Utf8Case {
  std::string bytes;
  std::u16string wide;
};

class WideFromUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(WideFromUtf8Test, DecodesOrGivesEmptyText) { EXPECT_EQ(WideFromUtf8(GetParam().bytes), GetParam().wide); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WideFromUtf8Test,
    ::testing::Values(Utf8Case{"abc", u"abc"}, Utf8Case{"\xE5\x8C\x97\xE4\xBA\xAC", u"北京"},
                      Utf8Case{"\xC3\xA9", u"\u00E9"}, Utf8Case{"ab\xE5", u""},           // lone lead at end
                      Utf8Case{"\xE5\x8C", u""},                                        // cut off
                      Utf8Case{"\xB1\xB1\xBE\xA9", u""},                                // GBK read as UTF-8
                      Utf8Case{"\xC3\x41", u""},                                        // bad continuation
                      Utf8Case{"\xE5\x8C\x41", u""}, Utf8Case{"", u""},
                      // Lead bytes are not validated further: C0 80 gives U+0000.
                      Utf8Case{"\xC0\x80", std::u16string(1, u'\0')}));

TEST(EncodingTest, DirectUtf8ToAnsiMatchesTheTwoStepConversion) {
  const std::string cases[] = {
      "",
      "plain ascii",
      "\xE5\x8C\x97\xE4\xBA\xAC,\xC3\xA9",   // 北京, é (no GBK form: "?")
      "\xED\xA0\xBD\xED\xB8\x80x",            // a surrogate pair written unit by unit: one "?"
      "\xED\xA0\xBDx\xED\xB8\x80",            // two lone surrogates: two "?"
      "\xED\xA0\xBD\xE5\x8C\x97",             // a high surrogate before a normal character
      "\xED\xA0\xBD\xE5\x8C",                  // ... before a cut-off sequence: empty
      "\xF0\x9F\x98\x80",                       // a four-byte sequence, read as three plus one: empty
      "\xE2\x82\xAC",                            // the euro sign, one byte in code page 936
      std::string("a\0b", 3),
  };
  for (const std::string& utf8 : cases) {
    EXPECT_EQ(AnsiFromUtf8(utf8), AnsiFromWide(WideFromUtf8(utf8))) << PercentEncodeBytes(utf8);
  }
  EXPECT_EQ(AnsiFromUtf8("\xED\xA0\xBD\xED\xB8\x80x"), "?x");
}

TEST(EncodingTest, Utf8FromWideWritesEachUnitOnItsOwn) {
  EXPECT_EQ(Utf8FromWide(u"a\u00E9\u5317"), "a\xC3\xA9\xE5\x8C\x97");
  EXPECT_EQ(Utf8FromWide(u""), "");
  // A lone surrogate unit is written as three bytes, not dropped.
  EXPECT_EQ(Utf8FromWide(std::u16string(1, char16_t{0xD800})), "\xED\xA0\x80");
}

TEST(EncodingTest, ConvertsBetweenCodePage936AndWide) {
  EXPECT_EQ(WideFromAnsi(kBeijingGbk), u"北京");
  EXPECT_EQ(AnsiFromWide(u"北京"), kBeijingGbk);
  EXPECT_EQ(AnsiFromWide(u"a\u20AC"), "a\x80");  // the euro sign has a one-byte form
  // Characters outside code page 936 become "?" each: a Hangul syllable and an emoji (one pair).
  EXPECT_EQ(AnsiFromWide(u"a\uD55C\U0001F600b"), "a??b");
  EXPECT_EQ(AnsiFromUtf8("\xE5\x8C\x97\xE4\xBA\xAC"), kBeijingGbk);
  EXPECT_EQ(Utf8FromAnsi(kBeijingGbk), "\xE5\x8C\x97\xE4\xBA\xAC");
}

// Strict decoding refuses malformed input; the replacing one shows each byte that starts no
// sequence as U+FFFD and goes on with the next byte.
TEST(EncodingTest, StandardUtf8DecodesFourByteFormsAndRejectsOrReplacesTheMalformed) {
  struct Case {
    std::string bytes;
    std::optional<std::u16string> strict;
    std::u16string replacing;
  };
  const Case cases[] = {
      {"", u"", u""},
      {"\xE5\x8C\x97", u"北", u"北"},
      {"\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
      {"\xC0\x80", std::nullopt, u"\uFFFD\uFFFD"},                  // overlong
      {"\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},         // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE5\x8C", std::nullopt, u"\uFFFD\uFFFD"},                  // cut off
      {"\xB1\xB1", std::nullopt, u"\uFFFD\uFFFD"},                  // GBK bytes
      {"/tmp/\xB1\xB1\xBE\xA9/\xE5\x8C\x97", std::nullopt, u"/tmp/\uFFFD\uFFFD\uFFFD\uFFFD/北"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideFromStandardUtf8(c.bytes), c.strict) << c.bytes;
    EXPECT_EQ(WideFromUtf8Replacing(c.bytes), c.replacing) << c.bytes;
  }
}

TEST(EncodingTest, FindsTheFirstCharacterWithoutACodePage936Form) {
  EXPECT_EQ(FirstCharacterWithoutAnsiForm(u"北京 K101 \u20AC"), U'\0');
  EXPECT_EQ(FirstCharacterWithoutAnsiForm(u"北\uD55C京"), U'\uD55C');
  EXPECT_EQ(FirstCharacterWithoutAnsiForm(u"a\U0001F600\uD55C"), U'\U0001F600');
  EXPECT_EQ(FirstCharacterWithoutAnsiForm(u"?"), U'\0');  // a real question mark has its form
}

TEST(TrimBlanksTest, TrimsInPlaceAsTheCopyDoes) {
  for (const char* text : {"", " ", "\t a b \n", "ab", "  ab", "ab\r\n"}) {
    std::string trimmed = text;
    TrimBlanksInPlace(trimmed);
    EXPECT_EQ(trimmed, TrimBlanks(text));
  }
}

// Every lead and trail pair, alone and between plain text, and the bytes that are no pair.
TEST(EncodingTest, TableConversionToUtf8MatchesTheConverter) {
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      for (const std::string& text : {pair, "a" + pair + "b", pair + pair}) {
        std::string out = "x";
        AppendUtf8FromAnsi(out, text);
        std::string expected = "x";  // appended, not "x" + ...: GCC 12 warns falsely on that
        expected += Utf8FromAnsi(text);
        ASSERT_EQ(out, expected) << std::hex << lead << " " << trail;
      }
    }
  }
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    std::string out;
    AppendUtf8FromAnsi(out, std::string(1, static_cast<char>(byte)));
    ASSERT_EQ(out, Utf8FromAnsi(std::string(1, static_cast<char>(byte)))) << byte;
  }
}

TEST(EncodingTest, InPlaceUtf8ToAnsiMatchesTheCopy) {
  for (const std::string& utf8 : {std::string(""), std::string("plain text, longer than eight bytes"),
                                 std::string("前北京-上海后 and then plain text again 中"), std::string("ab\xE4\xB8"),
                                 std::string("\xF0\x9F\x98\x80 emoji"), std::string(40, 'a') + "\xC3\xA9",
                                 // Far enough behind the reading that plain runs are stored a word at a time.
                                 std::string("北京上海天津南京广州深圳ab中abcdefg中abcdefghijk文a\xC3\xA9")}) {
    std::string text = utf8;
    AnsiFromUtf8InPlace(text);
    EXPECT_EQ(text, AnsiFromWide(WideFromUtf8(utf8)));
  }
}

// The conversion table is taken from the converter in one call; every unit must get what the
// converter gives for that unit alone.
TEST(EncodingTest, EveryUnitConvertsAsTheConverterConvertsItAlone) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-936", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  ucnv_setSubstChars(converter, "?", 1, &status);
  for (unsigned unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const char16_t wide = static_cast<char16_t>(unit);
    char out[8];
    status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t length = ucnv_fromUChars(converter, out, sizeof out, &wide, 1, &status);
    const std::string expected = U_SUCCESS(status) && length >= 1 && length <= 2 ? std::string(out, length) : "?";
    ASSERT_EQ(AnsiFromWide(std::u16string(1, wide)), expected) << std::hex << unit;
  }
  ucnv_close(converter);
}

}  // namespace
}  // namespace morvane
