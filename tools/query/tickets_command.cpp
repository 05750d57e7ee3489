#include "query/tickets_command.h"

#include <algorithm>

#include "app/query_dates.h"
#include "app/station_list.h"
#include "query/date_argument.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The list shows the caption and cells 3..16; the hidden train code is not printed.
constexpr std::size_t kShownColumns = 15;

std::string IsoDate(CivilDate date) {
  return std::to_string(date.Year) + "-" + TwoDigits(date.Month) + "-" + TwoDigits(date.Day);
}

std::string CodePointName(char32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) digits.insert(digits.begin(), kHex[rest & 0xF]);
  return "U+" + digits;
}

// One character (one unit, or a surrogate pair) as UTF-8.
std::string CharacterAsUtf8(std::u16string_view character) {
  if (character.size() == 1) return Utf8FromWide(character);
  const char32_t c = 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
  return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

// The trimmed working text of --from or --to, or the usage error already written (status).
std::optional<std::string> StationArgument(const CommandOptions& options, std::string_view name,
                                           std::ostream& err, int& status) {
  const std::string utf8 = options.GetOr(name, "");
  const std::optional<std::u16string> typed = WideFromStandardUtf8(utf8);
  if (!typed) {
    status = UsageError(err, "--" + std::string(name) + ": station names must be UTF-8");
    return std::nullopt;
  }
  const std::u16string& wide = *typed;
  if (const char32_t missing = FirstCharacterWithoutAnsiForm(wide); missing != 0) {
    const std::size_t at = wide.find(static_cast<char16_t>(missing > 0xFFFF ? 0xD800 + ((missing - 0x10000) >> 10) : missing));
    const std::u16string_view as_wide = std::u16string_view(wide).substr(at, missing > 0xFFFF ? 2 : 1);
    status = UsageError(err, "--" + std::string(name) + ": the character \"" + CharacterAsUtf8(as_wide) + "\" (" +
                                 CodePointName(missing) + ") has no GBK form, so the service cannot be asked for it");
    return std::nullopt;
  }
  return TrimBlanks(AnsiFromWide(wide));
}

// A station the lists do not offer is still asked for; the note tells a mistyped name from a
// service failure.
void NoteUnlistedStation(const std::string& station, std::ostream& err) {
  const std::string utf8 = Utf8FromAnsi(station);
  const auto& names = StationNames();
  if (std::find(names.begin(), names.end(), utf8) == names.end()) {
    err << "morvane-query: note: \"" << utf8 << "\" is not in the station list; asking the service anyway\n";
  }
}

}  // namespace

std::variant<TicketQueryOutcome, int> QueryRemainingTickets(const CommandOptions& options, const CliContext& context,
                                                            FormPostClient& client, std::ostream& err) {
  const auto date_text = options.Get("date");
  if (!date_text) return UsageError(err, "请选择查询日期！ (--date YYYY-MM-DD)");
  const auto date = ParseDateArgument(*date_text);
  if (!date) return UsageError(err, "invalid date \"" + *date_text + "\", expected YYYY-MM-DD");
  const CivilDate last_day = AddDays(context.today, kQueryDayCount - 1);
  if (*date < context.today || *date > last_day) {
    return UsageError(err, "--date " + *date_text + " is not a day the service sells: choose one from " +
                               IsoDate(context.today) + " to " + IsoDate(last_day));
  }

  TicketQueryOutcome outcome;
  outcome.QueryMonth = TwoDigits(date->Month);
  outcome.QueryDay = TwoDigits(date->Day);

  int status = kExitBadUsage;
  const auto from = StationArgument(options, "from", err, status);
  if (!from) return status;
  const auto to = StationArgument(options, "to", err, status);
  if (!to) return status;
  if (from->empty()) return UsageError(err, "请填写发站！！ (--from STATION)");
  if (to->empty()) return UsageError(err, "请填写到站！！ (--to STATION)");
  NoteUnlistedStation(*from, err);
  NoteUnlistedStation(*to, err);
  outcome.FromStationEncoded = EncodeQueryValue(*from);
  outcome.ToStationEncoded = EncodeQueryValue(*to);

  const std::string body = BuildRemainingTicketBody(outcome.QueryMonth, outcome.QueryDay,
                                                    outcome.FromStationEncoded, outcome.ToStationEncoded);
  const std::string url = TicketServiceBase(options) + std::string(kRemainingTicketPath);

  std::string answer;
  try {
    answer = TrimBlanks(client.PostForm(body, url));
  } catch (const PostFailure& failure) {
    err << "获取数据失败！\n";
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
  if (answer == kRefusedAnswer) {
    err << "获取数据失败！\n";
    return kExitServiceFailed;
  }
  outcome.Answer = ParseRemainingTicketAnswer(answer);
  return outcome;
}

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, "--format takes tsv or json");

  FormPostClient client;
  auto result = QueryRemainingTickets(options, context, client, err);
  if (const int* status = std::get_if<int>(&result)) return *status;
  const RemainingTicketAnswer& answer = std::get<TicketQueryOutcome>(result).Answer;

  err << Utf8FromAnsi(answer.Caption) << '\n';

  const auto& all_captions = RemainingTicketColumnCaptions();
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < std::min(kShownColumns, all_captions.size()); ++i) {
    captions.push_back(Utf8FromAnsi(all_captions[i]));
  }
  std::vector<TextRow> rows;
  rows.reserve(answer.Rows.size());
  for (const RemainingTicketRow& row : answer.Rows) {
    TextRow& text_row = rows.emplace_back();
    for (std::size_t cell = kFirstShownCell; cell < kFirstShownCell + kShownColumns; ++cell) {
      text_row.push_back(cell < row.size() ? Utf8FromAnsi(row[cell]) : std::string());
    }
  }
  WriteTable(captions, rows, *format, out);
  return kExitSuccess;
}

}  // namespace morvane::cli
