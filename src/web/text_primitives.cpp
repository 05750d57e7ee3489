#include "web/text_primitives.h"

#include "web/scan_kernels.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace morvane {
namespace {

bool IsBlank(unsigned char byte) { return byte <= 0x20; }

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
  const std::size_t found = FindBytes(s, sub);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string SubText(std::string_view s, int index, int count) {
  if (count <= 0) return {};
  const long long start = std::max(index, 1) - 1LL;
  if (start >= static_cast<long long>(s.size())) return {};
  return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

std::string_view TrimBlanksView(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

std::string TrimBlanks(std::string_view s) { return std::string(TrimBlanksView(s)); }

void TrimBlanksInPlace(std::string& s) {
  const std::string_view kept = TrimBlanksView(s);
  const auto begin = static_cast<std::size_t>(kept.data() - s.data());
  s.resize(begin + kept.size());
  s.erase(0, begin);
}

namespace {

// Calls on_match(position) for every occurrence of old_text in s that starts on a character
// boundary, left to right and without overlap.
template <typename OnMatch>
void ForEachCharacterMatch(std::string_view s, std::string_view old_text, OnMatch on_match) {
  ForEachOccurrence(s, old_text, [&](std::size_t match, bool starts_character) {
    if (starts_character) on_match(match);
  });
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
  s.resize(ReplaceEveryInRange(s.data(), s.size(), old_text, new_text));
}

std::size_t ReplaceEveryInRange(char* data, std::size_t size, std::string_view old_text, std::string_view new_text) {
  if (old_text.empty() || new_text.size() > old_text.size()) return size;
  // Matches are found in the original bytes; the write position never overtakes the read position.
  std::size_t read = 0;
  std::size_t write = 0;
  ForEachCharacterMatch(std::string_view(data, size), old_text, [&](std::size_t match) {
    if (write != read) {
      MoveDown(data + write, data + read, match - read);
    }
    write += match - read;
    for (const char c : new_text) data[write++] = c;
    read = match + old_text.size();
  });
  if (read == 0) return size;  // nothing matched
  std::memmove(data + write, data + read, size - read);
  return write + size - read;
}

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

// Code page 936 form of every BMP unit outside the surrogates: one or two bytes, the first in the
// high half when two (a form above 0xFF is two bytes, since a pair's first byte is never below
// 0x81). Taken from the converter 256 units at a time, when a unit of the block is first asked
// for, in one call with each output byte tagged with the unit it came from: the mapping is
// stateless, so this is the converter's own result unit by unit, and a short text pays for the
// few blocks it uses rather than for all of them.
class WideToAnsiTable final {
 public:
  std::uint16_t FormOf(char16_t unit) {
    const unsigned block = static_cast<unsigned>(unit) >> 8;
    if (!built_[block].load(std::memory_order_acquire)) Build(block);
    return forms_[unit];
  }

 private:
  void Build(unsigned block) {
    const std::lock_guard lock(mutex_);
    if (built_[block].load(std::memory_order_relaxed)) return;
    std::uint16_t* const forms = forms_.get() + block * 256;
    std::fill(forms, forms + 256, static_cast<std::uint16_t>('?'));
    std::vector<char16_t> units;
    for (unsigned unit = block * 256; unit < block * 256 + 256; ++unit) {
      if (unit < 0x80) {
        forms_[unit] = static_cast<std::uint16_t>(unit);
      } else if (unit < 0xD800 || unit > 0xDFFF) {
        units.push_back(static_cast<char16_t>(unit));
      }
    }
    if (!units.empty()) Convert(units);
    built_[block].store(true, std::memory_order_release);
  }

  void Convert(const std::vector<char16_t>& units) {
    std::string out(units.size() * 4, '\0');
    std::vector<int32_t> sources(out.size());
    UConverter& converter = Cp936Converter();
    UErrorCode status = U_ZERO_ERROR;
    char* target = out.data();
    const UChar* source = units.data();
    ucnv_fromUnicode(&converter, &target, out.data() + out.size(), &source, units.data() + units.size(),
                     sources.data(), true, &status);
    if (U_FAILURE(status)) throw std::runtime_error("code page 936 converter failed");
    const auto produced = static_cast<std::size_t>(target - out.data());
    for (std::size_t k = 0; k < produced;) {
      std::size_t end = k + 1;
      while (end < produced && sources[end] == sources[k]) ++end;
      const char16_t unit = units[static_cast<std::size_t>(sources[k])];
      const auto first = static_cast<unsigned char>(out[k]);
      if (end - k == 1) {
        forms_[unit] = first;
      } else if (end - k == 2) {
        forms_[unit] = static_cast<std::uint16_t>((first << 8) | static_cast<unsigned char>(out[k + 1]));
      }
      k = end;
    }
  }

  // Not zeroed: only built blocks are read, so untouched blocks cost no memory.
  std::unique_ptr<std::uint16_t[]> forms_{new std::uint16_t[0x10000]};
  std::array<std::atomic<bool>, 256> built_{};
  std::mutex mutex_;
};

WideToAnsiTable& AnsiTable() {
  static WideToAnsiTable table;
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
  WideToAnsiTable& table = AnsiTable();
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
    } else {
      const std::uint16_t form = table.FormOf(unit);
      if (form > 0xFF) *out++ = static_cast<char>(form >> 8);
      *out++ = static_cast<char>(form & 0xFF);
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
[[gnu::always_inline]] inline bool NextUtf8Unit(const unsigned char* in, std::size_t size, std::size_t& i, char16_t& unit) {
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

namespace {

// Decodes standard UTF-8; on_malformed decides what a byte that starts no well-formed sequence
// does: false ends the decoding.
template <typename OnMalformed>
bool DecodeStandardUtf8(std::string_view bytes, WideText& wide, OnMalformed on_malformed) {
  wide.reserve(bytes.size());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = in[i];
    std::size_t length = 1;
    char32_t c = lead;
    char32_t smallest = 0;
    bool well_formed = true;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, smallest = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0x80) {
      well_formed = false;
    }
    if (well_formed && bytes.size() - i < length) well_formed = false;
    for (std::size_t k = 1; well_formed && k < length; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) well_formed = false;
      c = (c << 6) | (in[i + k] & 0x3F);
    }
    if (well_formed && (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) well_formed = false;
    if (!well_formed) {
      if (!on_malformed(wide)) return false;
      ++i;  // the next byte may start a sequence of its own
      continue;
    }
    if (c >= 0x10000) {
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return true;
}

}  // namespace

std::optional<WideText> WideFromStandardUtf8(std::string_view bytes) {
  WideText wide;
  if (!DecodeStandardUtf8(bytes, wide, [](WideText&) { return false; })) return std::nullopt;
  return wide;
}

WideText WideFromUtf8Replacing(std::string_view bytes) {
  WideText wide;
  DecodeStandardUtf8(bytes, wide, [](WideText& out) {
    out.push_back(u'\uFFFD');
    return true;
  });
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

namespace {

// The first index at or after i whose byte is not plain ASCII, eight bytes at a time.
std::size_t EndOfAscii(const unsigned char* bytes, std::size_t i, std::size_t size) {
  for (std::uint64_t word; i + 8 <= size; i += 8) {
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < size && bytes[i] < 0x80) ++i;
  return i;
}

}  // namespace

// AnsiFromWide(WideFromUtf8(utf8)) in one pass and without the wide text in between: answers can
// be tens of megabytes.
WorkText AnsiFromUtf8(std::string_view utf8) {
  WorkText text(utf8);
  AnsiFromUtf8InPlace(text);
  return text;
}

// Every character's code page 936 form (one or two bytes) is no longer than its UTF-8 form (two
// or more bytes), so the write position never overtakes the read position.
void AnsiFromUtf8InPlace(std::string& text) {
  auto* const bytes = reinterpret_cast<unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = EndOfAscii(bytes, 0, size);  // plain text in front stays where it is
  if (i == size) return;
  WideToAnsiTable& table = AnsiTable();
  std::size_t out = i;
  while (i < size) {
    if (bytes[i] < 0x80) {
      // Each word is loaded before it is stored, and the write position is behind the read one.
      for (std::uint64_t word; i + 8 <= size; i += 8, out += 8) {
        std::memcpy(&word, bytes + i, sizeof word);
        if (const std::uint64_t high = word & kHighBits; high != 0) {
          // The plain bytes in front of the first high one, in one store when the whole word
          // lands on bytes already read (the rest of it is written over next).
          const std::size_t plain = FirstFlaggedByte(high);
          if (i - out >= 8) {
            std::memcpy(bytes + out, &word, sizeof word);
            i += plain;
            out += plain;
          }
          break;
        }
        std::memcpy(bytes + out, &word, sizeof word);
      }
      while (i < size && bytes[i] < 0x80) bytes[out++] = bytes[i++];
      continue;
    }
    char16_t unit = 0;
    if (!NextUtf8Unit(bytes, size, i, unit)) {
      text.clear();
      return;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A high and a low surrogate in a row are one character, and one "?".
      std::size_t after = i;
      char16_t next = 0;
      if (IsHighSurrogate(unit) && after < size && bytes[after] >= 0x80 && NextUtf8Unit(bytes, size, after, next) &&
          IsLowSurrogate(next)) {
        i = after;
      }
      bytes[out++] = '?';
      continue;
    }
    // Two bytes written without a branch: a pair, or a one-byte form and a copy of it behind, which
    // the next write covers. The character took at least two bytes, so both land on bytes already
    // read.
    const std::uint16_t form = table.FormOf(unit);
    const bool pair = form > 0xFF;
    const auto last = static_cast<unsigned char>(form & 0xFF);
    bytes[out] = pair ? static_cast<unsigned char>(form >> 8) : last;
    bytes[out + 1] = last;
    out += pair ? 2 : 1;
  }
  text.resize(out);
}

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kPairTrails = 0xFF - kFirstTrail;  // trails 0x40..0xFE

// The UTF-16 unit of every lead and trail pair that the converter reads as one character, and
// 0 for a pair it does not (those go through the converter itself). Taken from the converter one
// lead byte at a time, when a pair with that lead is first met, in one call: each pair followed
// by a line feed that brings the converter back to a character boundary.
class PairTable final {
 public:
  char16_t UnitOf(unsigned lead, unsigned trail) {
    const unsigned row = lead - kFirstLead;
    if (!built_[row].load(std::memory_order_acquire)) Build(row);
    return units_[row * kPairTrails + (trail - kFirstTrail)];
  }

 private:
  void Build(unsigned row) {
    const std::lock_guard lock(mutex_);
    if (built_[row].load(std::memory_order_relaxed)) return;
    char16_t* const units = units_.data() + row * kPairTrails;
    std::fill(units, units + kPairTrails, u'\0');
    std::string source;
    for (unsigned trail = kFirstTrail; trail < 0xFF; ++trail) {
      source += static_cast<char>(kFirstLead + row);
      source += static_cast<char>(trail);
      source += '\n';
    }
    std::vector<char16_t> out(source.size() + 16);
    std::vector<int32_t> offsets(out.size());
    UConverter& converter = Cp936Converter();
    UErrorCode status = U_ZERO_ERROR;
    UChar* target = out.data();
    const char* from = source.data();
    ucnv_toUnicode(&converter, &target, out.data() + out.size(), &from, source.data() + source.size(),
                   offsets.data(), true, &status);
    if (U_SUCCESS(status)) {
      const auto count = static_cast<std::size_t>(target - out.data());
      // A pair read as one character gives one unit at its offset, then the line feed's.
      for (std::size_t k = 0; k + 1 < count; ++k) {
        const auto offset = static_cast<std::size_t>(offsets[k]);
        if (offset % 3 != 0 || offsets[k + 1] != static_cast<int32_t>(offset + 2) || out[k + 1] != u'\n') continue;
        if (k > 0 && offsets[k - 1] == static_cast<int32_t>(offset)) continue;
        units[offset / 3] = out[k];
      }
    }
    built_[row].store(true, std::memory_order_release);
  }

  std::array<char16_t, (0xFF - kFirstLead) * kPairTrails> units_{};
  std::array<std::atomic<bool>, 0xFF - kFirstLead> built_{};
  std::mutex mutex_;
};

PairTable& Pairs() {
  static PairTable table;
  return table;
}

// Writes the UTF-8 form of a BMP unit of at least 0x80; returns the position behind it.
char* WriteUtf8Unit(char* out, unsigned c) {
  if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
  } else {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

}  // namespace

// Written through a pointer into room made once: a pair becomes at most three bytes, a plain byte
// one, so the UTF-8 text is at most one and a half times as long; eight bytes more let plain text
// go a whole word at a time, the bytes of a word behind the plain ones written over next.
void AppendUtf8FromAnsi(std::string& out, std::string_view text) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const std::size_t start = out.size();
  out.resize(start + size + size / 2 + 8);
  char* write = out.data() + start;
  PairTable& pairs = Pairs();
  for (std::size_t i = 0; i < size;) {
    if (bytes[i] < 0x80) {
      for (std::uint64_t word; i + 8 <= size;) {
        std::memcpy(&word, bytes + i, sizeof word);
        std::memcpy(write, &word, sizeof word);
        const std::uint64_t high = word & kHighBits;
        const std::size_t plain = high == 0 ? 8 : FirstFlaggedByte(high);
        i += plain;
        write += plain;
        if (plain < 8) break;
      }
      while (i < size && bytes[i] < 0x80) *write++ = static_cast<char>(bytes[i++]);
      continue;
    }
    const unsigned lead = bytes[i];
    const unsigned trail = i + 1 < size ? bytes[i + 1] : 0;
    char16_t unit = 0;
    if (lead >= kFirstLead && lead < 0xFF && trail >= kFirstTrail && trail < 0xFF) unit = pairs.UnitOf(lead, trail);
    if (unit < 0x80) {  // not a pair the table holds: the converter decides for the whole text
      out.resize(start);
      out += Utf8FromAnsi(text);
      return;
    }
    write = WriteUtf8Unit(write, unit);
    i += 2;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
}

std::string Utf8FromAnsi(std::string_view text) { return Utf8FromWide(WideFromAnsi(text)); }

}  // namespace morvane
