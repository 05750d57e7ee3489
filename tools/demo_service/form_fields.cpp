/*
 * Turns form-encoded text into a map of decoded fields. Pairs are cut at the raw separators before
 * either half is decoded, so an escaped "&" or "=" stays part of its name or value.
 */
#include "demo_service/form_fields.h"

namespace morvane::demo {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> DecodeFormValue(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
      // the letter A.
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

std::optional<FormFields> ParseFormFields(std::string_view text) {
  FormFields fields;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Doubled, leading or trailing "&" leave empty pairs, which are no error.
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    auto name = DecodeFormValue(pair.substr(0, eq));
    auto value = DecodeFormValue(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    // emplace leaves an existing entry alone, so the first value stays.
    fields.emplace(std::move(*name), std::move(*value));
  }
  return fields;
}

}  // namespace morvane::demo
