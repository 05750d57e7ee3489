/*
 * Turns a typed date and two typed station names into a checked RouteAndDay, and a RouteAndDay
 * into the form fields of a query. CheckRouteAndDayText drives the work: the date passes
 * ParseIsoDate and the range of allowed days, then both names go from UTF-8 to working text, are
 * trimmed and are looked up by CheckStationName. The first failure ends the check with a message,
 * and Route is set only once every step has passed. Messages and notes are UTF-8 while the route
 * keeps working text, so names are converted back to be quoted.
 */
#include "queries/route_and_day.h"

#include <algorithm>

#include "queries/station_pinyin.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// A sign or a blank gives nothing, while empty text gives 0. ParseIsoDate passes pieces of at most
// four characters, so the value stays within 9999.
std::optional<int> Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// month must be 1 to 12, since it indexes the table. February has 29 days in 2000, which 400
// divides, but 28 in 2100.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Adds hex digits from the lowest up and goes on until there are at least four: 0xE9 becomes
// "U+00E9", 0x1F600 keeps five digits.
std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
  return "U+" + digits;
}

// A code point above 0xFFFF does not fit one char16_t, so its four bytes are built here: U+1F600
// gives F0 9F 98 80.
std::string CodePointAsUtf8(char32_t c) {
  if (c <= 0xFFFF) return Utf8FromWide(std::u16string(1, static_cast<char16_t>(c)));
  return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

}  // namespace

TicketQuery TicketQueryOf(const RouteAndDay& route) {
  return TicketQuery{TwoDigits(route.Date.Month), TwoDigits(route.Date.Day), EncodeQueryValue(route.From),
                     EncodeQueryValue(route.To)};
}

std::optional<CivilDate> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Digits(text.substr(0, 4));
  const auto month = Digits(text.substr(5, 2));
  const auto day = Digits(text.substr(8, 2));
  if (!year || !month || !day || *year < 1) return std::nullopt;
  // The month is tested before DaysInMonth runs, which keeps its table index in range.
  // "2031-02-29" ends here, as 2031 is no leap year.
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return CivilDate{*year, *month, *day};
}

std::string IsoDate(CivilDate date) {
  return std::to_string(date.Year) + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

std::optional<std::string> WorkTextOfUtf8(std::string_view utf8, std::string_view name, std::string_view what,
                                          std::string& problem) {
  const std::optional<std::u16string> typed = WideFromStandardUtf8(utf8);
  if (!typed) {
    problem = std::string(name) + ": " + std::string(what) + " must be UTF-8";
    return std::nullopt;
  }
  // 0 means that every character has a GBK form, so the conversion below loses nothing.
  if (const char32_t missing = FirstCharacterWithoutAnsiForm(*typed); missing != 0) {
    problem = std::string(name) + ": the character \"" + CodePointAsUtf8(missing) + "\" (" + CodePointName(missing) +
              ") has no GBK form, so the service cannot be asked for it";
    return std::nullopt;
  }
  return AnsiFromWide(*typed);
}

StationCheck CheckStationName(const std::string& station, std::string_view name) {
  const std::string typed = Utf8FromAnsi(station);
  StationText resolved = ResolveStationText(typed);
  StationCheck check;
  switch (resolved.Kind) {
    case StationTextKind::kListed:
      check.Station = station;
      return check;
    case StationTextKind::kByPinyin:
      check.Note = std::string(name) + " \"" + typed + "\" is taken as " + resolved.Name +
                   ", the station of the list it reads as";
      check.Station = AnsiFromUtf8(resolved.Name);
      return check;
    // Station stays empty in this case, which is how CheckRouteAndDayText recognises a failure.
    case StationTextKind::kAmbiguous: {
      std::string names;
      for (const std::string& candidate : resolved.Candidates) names.append(names.empty() ? "" : ", ").append(candidate);
      check.Problem = std::string(name) + " \"" + typed + "\" fits several stations of the list: " + names +
                      "; give one of them";
      check.Candidates = std::move(resolved.Candidates);
      return check;
    }
    case StationTextKind::kUnlisted:
      break;
  }
  check.Station = station;
  check.Unlisted = true;
  return check;
}

std::string SeveralStationsMessage(std::string_view box, std::string_view typed,
                                   const std::vector<std::string>& candidates) {
  constexpr std::size_t kNamed = 12;
  // In the order the box's drop-down offers them.
  std::vector<std::string> ranked;
  // StationsByMatch gives the order, candidates the selection. With 15 candidates the message
  // names the first 12 and then states the total of 15.
  for (std::string& station : StationsByMatch(typed)) {
    if (std::find(candidates.begin(), candidates.end(), station) != candidates.end()) ranked.push_back(std::move(station));
  }
  std::string names;
  for (std::size_t i = 0; i < ranked.size() && i < kNamed; ++i) names.append(i == 0 ? "" : "、").append(ranked[i]);
  if (candidates.size() > kNamed) names += "等 " + std::to_string(candidates.size()) + " 个车站";
  return std::string(box) + "“" + std::string(typed) + "”可指多个车站：" + names + "。\n请从下拉列表中选择一个车站。";
}

std::string UnlistedStationsNote(const std::vector<std::string>& stations) {
  std::string note;
  for (const std::string& station : stations) {
    note.append(note.empty() ? "" : "\n").append("“" + station + "”不在车站列表中，查询服务可能也不认识它。");
  }
  return note;
}

RouteAndDayCheck CheckRouteAndDayText(const RouteAndDayText& text, CivilDate today, const RouteArgumentNames& names,
                                      int latest_day_ahead) {
  RouteAndDayCheck check;
  // Moves check out with the notes gathered so far, so check must not be used after a call; each
  // use below returns at once.
  const auto fail = [&check](std::string problem) {
    check.Problem = std::move(problem);
    return std::move(check);
  };
  if (!text.Date) return fail("请选择查询日期！ (" + std::string(names.Date) + " YYYY-MM-DD)");
  const auto date = ParseIsoDate(*text.Date);
  if (!date) return fail("invalid date \"" + std::string(*text.Date) + "\", expected YYYY-MM-DD");
  const CivilDate last_on_sale = AddDays(today, kQueryDayCount - 1);
  // A latest_day_ahead below kQueryDayCount - 1 does not shorten the range. Only a larger one
  // makes the two last days differ and changes the message.
  const CivilDate last_day = AddDays(today, std::max(latest_day_ahead, kQueryDayCount - 1));
  if (*date < today || last_day < *date) {
    return fail(std::string(names.Date) + " " + std::string(*text.Date) +
                (last_day == last_on_sale ? " is not a day the service sells: choose one from "
                                          : " is not a day a watch can wait for: choose one from ") +
                IsoDate(today) + " to " + IsoDate(last_day));
  }

  std::string problem;
  auto from = WorkTextOfUtf8(text.From, names.From, "station names", problem);
  if (!from) return fail(std::move(problem));
  auto to = WorkTextOfUtf8(text.To, names.To, "station names", problem);
  if (!to) return fail(std::move(problem));
  *from = TrimBlanks(*from);
  *to = TrimBlanks(*to);
  // Tested after trimming, so a name made only of blanks counts as not given.
  if (from->empty()) return fail("请填写发站！！ (" + std::string(names.From) + " STATION)");
  if (to->empty()) return fail("请填写到站！！ (" + std::string(names.To) + " STATION)");

  RouteAndDay route{*date, {}, {}};
  // This array and the next run in the same order, so index i pairs a typed name with the route
  // field it fills.
  const std::pair<const std::string*, std::string_view> stations[] = {{&*from, names.From}, {&*to, names.To}};
  std::string* resolved[] = {&route.From, &route.To};
  for (std::size_t i = 0; i < 2; ++i) {
    StationCheck station = CheckStationName(*stations[i].first, stations[i].second);
    // Kept before the problem test, so a note about From still reaches the caller when To fails.
    if (station.Note) check.Notes.push_back(std::move(*station.Note));
    if (!station.Station) return fail(std::move(station.Problem));
    if (station.Unlisted) check.Unlisted.push_back(Utf8FromAnsi(*station.Station));
    *resolved[i] = std::move(*station.Station);
  }
  // A station the list does not offer is still asked for; the note tells a mistyped name from a
  // service failure.
  for (const std::string& station : check.Unlisted) {
    check.Notes.push_back("\"" + station + "\" is not in the station list; asking the service anyway");
  }
  check.Route = std::move(route);
  return check;
}

}  // namespace morvane
