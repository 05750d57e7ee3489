/*
 * Converts command-line text between UTF-8 and the working text the service takes, and settles
 * which station an argument means. WorkTextArgument yields working text, the form
 * ResolveStationArgument expects and returns. Both report failure by an empty optional, with the
 * message on err and the exit status in status, which is left alone on success.
 */
#include "query/text_argument.h"

#include "queries/station_pinyin.h"
#include "query/table_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// Pads to four hex digits but lets longer values grow: 0xE9 gives "U+00E9", 0x1F600 gives
// "U+1F600".
std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
  return "U+" + digits;
}

std::string CodePointAsUtf8(char32_t c) {
  if (c <= 0xFFFF) return Utf8FromWide(std::u16string(1, static_cast<char16_t>(c)));
  // Above 0xFFFF one char16_t cannot hold the character, so its four bytes are built here: 0x1F600
  // becomes F0 9F 98 80.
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
  // Must come before AnsiFromWide, so that a character without a GBK form is named to the user and
  // never reaches the conversion.
  if (const char32_t missing = FirstCharacterWithoutAnsiForm(*typed); missing != 0) {
    status = UsageError(err, option + ": the character \"" + CodePointAsUtf8(missing) + "\" (" + CodePointName(missing) +
                                 ") has no GBK form, so the service cannot be asked for it");
    return std::nullopt;
  }
  return AnsiFromWide(*typed);
}

std::optional<std::string> ResolveStationArgument(std::string_view name, const std::string& station,
                                                  std::ostream& err, int& status,
                                                  std::vector<std::string>* unlisted) {
  const std::string typed = Utf8FromAnsi(station);
  const std::string option = "--" + std::string(name);
  StationText resolved = ResolveStationText(typed);
  switch (resolved.Kind) {
    case StationTextKind::kListed:
      return station;
    case StationTextKind::kByPinyin:
      // A pinyin match changes what is asked for, so the user is told which station was taken.
      err << "morvane-query: note: " << option << " \"" << TerminalSafe(typed) << "\" is taken as " << resolved.Name
          << ", the station of the list it reads as\n";
      return AnsiFromUtf8(resolved.Name);
    case StationTextKind::kAmbiguous: {
      std::string names;
      for (const std::string& candidate : resolved.Candidates) names.append(names.empty() ? "" : ", ").append(candidate);
      status = UsageError(err, option + " \"" + TerminalSafe(typed) + "\" fits several stations of the list: " + names +
                                   "; give one of them");
      return std::nullopt;
    }
    case StationTextKind::kUnlisted:
      break;
  }
  // An unlisted name is still passed on unchanged; a caller that gave a list finds its UTF-8 form
  // there.
  if (unlisted) unlisted->push_back(typed);
  return station;
}

std::string IsoDate(CivilDate date) {
  return std::to_string(date.Year) + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

}  // namespace morvane::cli
