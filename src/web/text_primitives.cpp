#include "web/text_primitives.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace morvane {
namespace {

bool IsBlank(unsigned char byte) { return byte <= 0x20; }

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Width in bytes of the character that starts at s[i].
std::size_t CharWidthAt(std::string_view s, std::size_t i) {
  if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
      IsTrailByte(static_cast<unsigned char>(s[i + 1]))) {
    return 2;
  }
  return 1;
}

// Walks character by character from a known boundary to the first boundary at or after target,
// striding over plain ASCII eight bytes at a time.
std::size_t CharBoundaryAtOrAfter(std::string_view s, std::size_t boundary, std::size_t target) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (boundary < target) {
    if (target - boundary >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + boundary, sizeof word);
      if ((word & kHighBits) == 0) {
        boundary += 8;
        continue;
      }
    }
    boundary += CharWidthAt(s, boundary);
  }
  return boundary;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// One code page 936 converter per thread; opening one costs more than a short conversion.
UConverter& Cp936Converter() {
  thread_local ConverterHandle converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle opened(ucnv_open("windows-936", &status));
    if (U_FAILURE(status) || !opened) throw std::runtime_error("code page 936 converter unavailable");
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(opened.get(), "?", 1, &status);
    return opened;
  }();
  ucnv_reset(converter.get());
  return *converter;
}

}  // namespace

int PosOf(std::string_view sub, std::string_view s) {
  if (sub.empty() || s.empty()) return 0;
  const std::size_t found = s.find(sub);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string SubText(std::string_view s, int index, int count) {
  if (count <= 0) return {};
  const long long start = std::max(index, 1) - 1LL;
  if (start >= static_cast<long long>(s.size())) return {};
  return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

void CutRange(std::string& s, int index, int count) {
  if (index < 1 || count <= 0 || static_cast<std::size_t>(index) > s.size()) return;
  s.erase(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
}

std::string_view TrimBlanksView(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

std::string TrimBlanks(std::string_view s) { return std::string(TrimBlanksView(s)); }

namespace {

// Calls on_match(position) for every occurrence of old_text in s that starts on a character
// boundary, left to right and without overlap.
template <typename OnMatch>
void ForEachCharacterMatch(std::string_view s, std::string_view old_text, OnMatch on_match) {
  // A byte below 0x40 is never a trail byte, so a match that starts with one is always on a
  // character boundary and the walk can be skipped.
  const bool needs_walk = static_cast<unsigned char>(old_text.front()) >= 0x40;
  std::size_t boundary = 0;  // a character boundary at or behind every candidate still to check
  std::size_t search_from = 0;
  while (true) {
    const std::size_t candidate = s.find(old_text, search_from);
    if (candidate == std::string_view::npos) return;
    if (needs_walk) boundary = CharBoundaryAtOrAfter(s, boundary, candidate);
    if (needs_walk && boundary != candidate) {  // the match starts on a trail byte
      search_from = candidate + 1;
      continue;
    }
    on_match(candidate);
    boundary = search_from = candidate + old_text.size();
  }
}

}  // namespace

std::string ReplaceEvery(std::string_view s, std::string_view old_text, std::string_view new_text) {
  if (old_text.empty()) return std::string(s);
  std::string result;
  result.reserve(s.size());
  std::size_t copied = 0;  // s[0, copied) is already in result
  ForEachCharacterMatch(s, old_text, [&](std::size_t match) {
    result.append(s.substr(copied, match - copied)).append(new_text);
    copied = match + old_text.size();
  });
  result.append(s.substr(copied));
  return result;
}

void ReplaceEveryInPlace(std::string& s, std::string_view old_text, std::string_view new_text) {
  if (old_text.empty()) return;
  if (new_text.size() > old_text.size()) {
    s = ReplaceEvery(s, old_text, new_text);
    return;
  }
  // Matches are found in the original bytes; the write position never overtakes the read position.
  char* const data = s.data();
  std::size_t read = 0;
  std::size_t write = 0;
  ForEachCharacterMatch(s, old_text, [&](std::size_t match) {
    std::memmove(data + write, data + read, match - read);
    write += match - read;
    std::memcpy(data + write, new_text.data(), new_text.size());
    write += new_text.size();
    read = match + old_text.size();
  });
  if (read == 0) return;  // nothing matched
  std::memmove(data + write, data + read, s.size() - read);
  s.resize(write + s.size() - read);
}

bool TextsEqual(std::string_view a, std::string_view b) { return a == b; }

int CompareTexts(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int bytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (bytes != 0) return bytes < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool TextSplitter::Next(std::string_view& piece) {
  if (rest_.empty()) return false;
  const std::size_t at = rest_.find(separator_);
  if (at == std::string_view::npos) {
    piece = rest_;
    rest_ = {};
    return true;
  }
  piece = rest_.substr(0, at);
  rest_ = TrimBlanksView(rest_.substr(at + 1));
  return true;
}

TStringArray SplitText(std::string_view text, char separator) {
  TStringArray pieces;
  pieces.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1);
  TextSplitter splitter(text, separator);
  for (std::string_view piece; splitter.Next(piece);) pieces.emplace_back(piece);
  return pieces;
}

WideText WideFromAnsi(std::string_view text) {
  if (text.empty()) return {};
  UConverter& converter = Cp936Converter();
  WideText wide(text.size(), u'\0');  // never more units than bytes
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(&converter, wide.data(), static_cast<int32_t>(wide.size()),
                                       text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  wide.resize(static_cast<std::size_t>(length));
  return wide;
}

namespace {

// Code page 936 form of every BMP unit outside the surrogates, taken once from the converter:
// the mapping is stateless, so a unit-by-unit lookup gives the converter's own result.
struct WideToAnsiTable {
  std::vector<std::uint16_t> bytes;  // one or two bytes, the first in the high half when two
  std::vector<std::uint8_t> widths;
};

const WideToAnsiTable& AnsiTable() {
  static const WideToAnsiTable table = [] {
    WideToAnsiTable built;
    built.bytes.assign(0x10000, '?');
    built.widths.assign(0x10000, 1);
    UConverter& converter = Cp936Converter();
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;
      const char16_t wide = static_cast<char16_t>(unit);
      char out[8];
      UErrorCode status = U_ZERO_ERROR;
      ucnv_reset(&converter);
      const int32_t length = ucnv_fromUChars(&converter, out, sizeof out, &wide, 1, &status);
      if (U_FAILURE(status) || length < 1 || length > 2) continue;
      const auto first = static_cast<unsigned char>(out[0]);
      built.bytes[unit] = length == 1 ? first : static_cast<std::uint16_t>((first << 8) | static_cast<unsigned char>(out[1]));
      built.widths[unit] = static_cast<std::uint8_t>(length);
    }
    for (unsigned unit = 0; unit < 0x80; ++unit) built.bytes[unit] = static_cast<std::uint16_t>(unit);
    return built;
  }();
  return table;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

char32_t FirstCharacterWithoutAnsiForm(std::u16string_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
    }
    if (unit < 0x80) continue;
    // A form is one that converts back to the same character ("?" stands for the others).
    if (IsLowSurrogate(unit) || IsHighSurrogate(unit) || WideFromAnsi(AnsiFromWide(wide.substr(i, 1))) != wide.substr(i, 1)) {
      return unit;
    }
  }
  return 0;
}

WorkText AnsiFromWide(std::u16string_view wide) {
  if (wide.empty()) return {};
  const WideToAnsiTable& table = AnsiTable();
  WorkText text(wide.size() * 2, '\0');
  char* out = text.data();
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // No character beyond the BMP has a form in code page 936; a pair is one character.
      if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) ++i;
      *out++ = '?';
    } else if (table.widths[unit] == 2) {
      *out++ = static_cast<char>(table.bytes[unit] >> 8);
      *out++ = static_cast<char>(table.bytes[unit] & 0xFF);
    } else {
      *out++ = static_cast<char>(table.bytes[unit]);
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string Utf8FromWide(std::u16string_view wide) {
  std::string bytes;
  bytes.reserve(wide.size() * 3);
  for (const char16_t unit : wide) {
    const unsigned c = unit;
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}

namespace {

// Decodes the UTF-16 unit that starts at in[i] and advances i; false when the bytes break the
// rules (a lead byte at the end, a cut-off sequence, a following byte outside 0x80-0xBF).
bool NextUtf8Unit(const unsigned char* in, std::size_t size, std::size_t& i, char16_t& unit) {
  const auto is_continuation = [](unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; };
  const unsigned char a = in[i];
  if (a < 0x80) {
    unit = a;
    i += 1;
    return true;
  }
  if (i + 1 >= size || !is_continuation(in[i + 1])) return false;
  const unsigned char b = in[i + 1];
  if ((a & 0x20) == 0) {
    unit = static_cast<char16_t>(((a & 0x3F) << 6) | (b & 0x3F));
    i += 2;
    return true;
  }
  if (i + 2 >= size || !is_continuation(in[i + 2])) return false;
  unit = static_cast<char16_t>(((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (in[i + 2] & 0x3F));
  i += 3;
  return true;
}

}  // namespace

WideText WideFromUtf8(std::string_view bytes) {
  WideText wide(bytes.size(), u'\0');  // never more units than bytes
  char16_t* out = wide.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    if (in[i] < 0x80) {
      *out++ = in[i++];
    } else if (!NextUtf8Unit(in, bytes.size(), i, *out++)) {
      return {};
    }
  }
  wide.resize(static_cast<std::size_t>(out - wide.data()));
  return wide;
}

std::optional<WideText> WideFromStandardUtf8(std::string_view bytes) {
  WideText wide;
  wide.reserve(bytes.size());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = in[i];
    std::size_t length = 1;
    char32_t c = lead;
    char32_t smallest = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, smallest = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (bytes.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (in[i + k] & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    if (c >= 0x10000) {
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return wide;
}

std::string PercentEncodeBytes(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    encoded.push_back('%');
    encoded.push_back(kHexDigits[byte >> 4]);
    encoded.push_back(kHexDigits[byte & 0x0F]);
  }
  return encoded;
}

std::string PercentEncodeExceptUnreserved(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size());
  for (const char c : bytes) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      encoded.push_back('%');
      encoded.push_back(kHexDigits[byte >> 4]);
      encoded.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return encoded;
}

std::string EncodeQueryValue(std::string_view text) {
  return PercentEncodeBytes(Utf8FromWide(WideFromAnsi(text)));
}

// AnsiFromWide(WideFromUtf8(utf8)) in one pass and without the wide text in between: answers can
// be tens of megabytes. The result is never longer than the input.
WorkText AnsiFromUtf8(std::string_view utf8) {
  const WideToAnsiTable& table = AnsiTable();
  WorkText text(utf8.size(), '\0');
  char* out = text.data();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  for (std::size_t i = 0; i < size;) {
    if (in[i] < 0x80) {
      *out++ = static_cast<char>(in[i++]);
      continue;
    }
    char16_t unit = 0;
    if (!NextUtf8Unit(in, size, i, unit)) return {};
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A high and a low surrogate in a row are one character, and one "?".
      std::size_t after = i;
      char16_t next = 0;
      if (IsHighSurrogate(unit) && after < size && in[after] >= 0x80 && NextUtf8Unit(in, size, after, next) &&
          IsLowSurrogate(next)) {
        i = after;
      }
      *out++ = '?';
    } else if (table.widths[unit] == 2) {
      *out++ = static_cast<char>(table.bytes[unit] >> 8);
      *out++ = static_cast<char>(table.bytes[unit] & 0xFF);
    } else {
      *out++ = static_cast<char>(table.bytes[unit]);
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string Utf8FromAnsi(std::string_view text) { return Utf8FromWide(WideFromAnsi(text)); }

}  // namespace morvane
