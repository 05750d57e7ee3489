#pragma once

// ASCII-only case folding for protocol tokens (header names, schemes, cookie attributes, hosts):
// independent of the process locale, and never touching GBK bytes.

#include <algorithm>
#include <string>
#include <string_view>

namespace morvane {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

inline bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// A byte below 0x20 or DEL: in a protocol line it could end the line or start another.
constexpr bool IsAsciiControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

inline bool HoldsAsciiControl(std::string_view text) { return std::any_of(text.begin(), text.end(), IsAsciiControl); }

inline bool ContainsNoCaseAscii(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char x, char y) { return LowerAscii(x) == LowerAscii(y); }) != text.end();
}

}  // namespace morvane
