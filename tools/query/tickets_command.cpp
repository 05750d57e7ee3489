#include "query/tickets_command.h"

#include <algorithm>

#include "queries/query_dates.h"
#include "queries/service_requests.h"
#include "queries/station_list.h"
#include "query/date_argument.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The list shows the caption and cells 3..16; the hidden train code is not printed.
constexpr std::size_t kShownColumns = 15;

// The trimmed working text of --from or --to, or the usage error already written (status).
std::optional<std::string> StationArgument(const CommandOptions& options, std::string_view name,
                                           std::ostream& err, int& status) {
  auto text = WorkTextArgument(options, name, "station names", err, status);
  if (text) *text = TrimBlanks(*text);
  return text;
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

  std::optional<std::string> answer;
  try {
    answer = PostRemainingTicketQuery(PostThrough(client), TicketServiceBase(options), outcome);
  } catch (const PostFailure& failure) {
    err << "获取数据失败！\n";
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
  if (!answer) {
    err << "获取数据失败！\n";
    return kExitServiceFailed;
  }
  if (!HoldsRemainingTicketMarks(*answer)) {
    err << "获取数据失败！\n"
        << "morvane-query: the answer of " << RemainingTicketAddress(TicketServiceBase(options))
        << " is not a remaining-ticket answer: is --service the ticket query service?\n";
    return kExitServiceFailed;
  }
  outcome.AnswerText = std::move(*answer);
  return outcome;
}

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, std::string(kFormatChoices));

  FormPostClient client(ClientOptions(options));
  auto result = QueryRemainingTickets(options, context, client, err);
  if (const int* status = std::get_if<int>(&result)) return *status;
  std::string& answer = std::get<TicketQueryOutcome>(result).AnswerText;

  const auto& all_captions = RemainingTicketColumnCaptions();
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < std::min(kShownColumns, all_captions.size()); ++i) {
    captions.push_back(Utf8FromAnsi(all_captions[i]));
  }
  err << TerminalSafe(Utf8FromAnsi(RemainingTicketCaption(answer))) << '\n';
  TableWriter table(captions, *format, out);
  ScanRemainingTicketAnswer(answer, [&table](RemainingTicketCells cells) {
    table.Row(cells.subspan(kFirstShownCell, kShownColumns));
  });
  table.Finish();
  return kExitSuccess;
}

}  // namespace morvane::cli
