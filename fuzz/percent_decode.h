#pragma once

// Reverses the percent-encoding the requests use for outside text, strictly: only unreserved
// bytes and "%" with two upper-case hexadecimal digits; nothing for any other byte.

#include <optional>
#include <string>
#include <string_view>

inline std::optional<std::string> DecodeStrictPercent(std::string_view encoded) {
  const auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      if (i + 2 >= encoded.size() || !is_hex(encoded[i + 1]) || !is_hex(encoded[i + 2])) return std::nullopt;
      decoded.push_back(static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2])));
      i += 2;
      continue;
    }
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (!unreserved) return std::nullopt;
    decoded.push_back(c);
  }
  return decoded;
}
