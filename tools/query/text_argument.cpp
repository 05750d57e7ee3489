#include "query/text_argument.h"

#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
  return "U+" + digits;
}

std::string CodePointAsUtf8(char32_t c) {
  if (c <= 0xFFFF) return Utf8FromWide(std::u16string(1, static_cast<char16_t>(c)));
  return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

std::optional<std::string> WorkTextArgument(const CommandOptions& options, std::string_view name,
                                            std::string_view what, std::ostream& err, int& status) {
  const std::string option = "--" + std::string(name);
  const std::optional<std::u16string> typed = WideFromStandardUtf8(options.GetOr(name, ""));
  if (!typed) {
    status = UsageError(err, option + ": " + std::string(what) + " must be UTF-8");
    return std::nullopt;
  }
  if (const char32_t missing = FirstCharacterWithoutAnsiForm(*typed); missing != 0) {
    status = UsageError(err, option + ": the character \"" + CodePointAsUtf8(missing) + "\" (" + CodePointName(missing) +
                                 ") has no GBK form, so the service cannot be asked for it");
    return std::nullopt;
  }
  return AnsiFromWide(*typed);
}

std::string IsoDate(CivilDate date) {
  return std::to_string(date.Year) + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

}  // namespace morvane::cli
