#pragma once

// Working text is a byte string in code page 936 (GBK). Positions are 1-based and count bytes.
// Every operation here is pure and linear in the length of its input.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

using WorkText = std::string;
using WideText = std::u16string;
using TStringArray = std::vector<std::string>;

// Byte-wise: 1-based position of the first occurrence of sub in s; 0 when absent or either is empty.
int PosOf(std::string_view sub, std::string_view s);

// An index below 1 counts as 1 (count unchanged); past the end or count <= 0 gives the empty text.
std::string SubText(std::string_view s, int index, int count);

// Drops every byte <= 0x20 at both ends.
std::string TrimBlanks(std::string_view s);
std::string_view TrimBlanksView(std::string_view s);
void TrimBlanksInPlace(std::string& s);

// Character-aware, left to right, without overlap; never matches from a GBK trail byte.
std::string ReplaceEvery(std::string_view s, std::string_view old_text, std::string_view new_text);

// The same replacement done in s itself; cheaper when new_text is not longer than old_text.
void ReplaceEveryInPlace(std::string& s, std::string_view old_text, std::string_view new_text);

// The same replacement in the bytes [data, data + size), for a new_text not longer than old_text:
// the result starts at data; returns its length.
std::size_t ReplaceEveryInRange(char* data, std::size_t size, std::string_view old_text, std::string_view new_text);

// Byte order as unsigned values, a prefix before the longer text: -1, 0 or 1.
int CompareTexts(std::string_view a, std::string_view b);

// Splits at a one-byte separator; every piece after the first starts behind the trimmed rest.
TStringArray SplitText(std::string_view text, char separator);

// The pieces of SplitText one at a time, as views into text, for callers that keep only some.
class TextSplitter final {
 public:
  TextSplitter(std::string_view text, char separator) : rest_(text), separator_(separator) {}
  bool Next(std::string_view& piece);

 private:
  std::string_view rest_;
  char separator_;
};

WideText WideFromAnsi(std::string_view text);
// A character that code page 936 cannot hold becomes "?".
WorkText AnsiFromWide(std::u16string_view wide);
// The first character (code point) of wide that code page 936 cannot hold; 0 when it holds all.
char32_t FirstCharacterWithoutAnsiForm(std::u16string_view wide);
std::string Utf8FromWide(std::u16string_view wide);
// The empty text for any malformed input, never a partial result.
WideText WideFromUtf8(std::string_view bytes);
// Standard UTF-8 (RFC 3629: four-byte sequences become surrogate pairs; overlong forms, surrogates
// and values above U+10FFFF are malformed), for text that people type; nothing when malformed.
std::optional<WideText> WideFromStandardUtf8(std::string_view bytes);
// Standard UTF-8 as far as it is well formed; every byte that starts no well-formed sequence
// becomes U+FFFD. For names the system hands over as bytes (file names), to be shown.
WideText WideFromUtf8Replacing(std::string_view bytes);
std::string PercentEncodeBytes(std::string_view bytes);
// Every byte but the unreserved URL characters (A-Z a-z 0-9 - . _ ~) as "%" and two upper-case
// hexadecimal digits: for outside text that goes into a form body or a URL unchanged.
std::string PercentEncodeExceptUnreserved(std::string_view bytes);
std::string EncodeQueryValue(std::string_view text);

// Border conversions: UTF-8 in and out of working text. AnsiFromUtf8 gives exactly
// AnsiFromWide(WideFromUtf8(utf8)), the empty text for malformed input included.
WorkText AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view text);

// AnsiFromUtf8 in the text's own bytes (code page 936 is never longer than UTF-8): a large answer
// is converted without a second buffer. Malformed input leaves the empty text.
void AnsiFromUtf8InPlace(std::string& text);

// Appends Utf8FromAnsi(text) to out; plain text and valid pairs go through a table, anything else
// through the converter, with the same result.
void AppendUtf8FromAnsi(std::string& out, std::string_view text);

}  // namespace morvane
