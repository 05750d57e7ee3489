#include "query/tickets_command.h"

#include <algorithm>

#include "app/query_dates.h"
#include "query/date_argument.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The list shows the caption and cells 3..16; the hidden train code is not printed.
constexpr std::size_t kShownColumns = 15;

// Nothing when a non-empty argument is not valid UTF-8.
std::optional<std::string> StationArgument(const CommandOptions& options, std::string_view name) {
  const std::string utf8 = options.GetOr(name, "");
  std::string working = AnsiFromUtf8(utf8);
  if (!utf8.empty() && working.empty()) return std::nullopt;
  return TrimBlanks(working);
}

}  // namespace

std::variant<TicketQueryOutcome, int> QueryRemainingTickets(const CommandOptions& options,
                                                            FormPostClient& client, std::ostream& err) {
  const auto date_text = options.Get("date");
  if (!date_text) {
    err << "请选择查询日期！\n(--date YYYY-MM-DD)\n";
    return kExitBadUsage;
  }
  const auto date = ParseDateArgument(*date_text);
  if (!date) {
    err << "morvane-query: invalid date \"" << *date_text << "\", expected YYYY-MM-DD\n";
    return kExitBadUsage;
  }

  TicketQueryOutcome outcome;
  outcome.QueryMonth = TwoDigits(date->Month);
  outcome.QueryDay = TwoDigits(date->Day);

  const auto from = StationArgument(options, "from");
  const auto to = StationArgument(options, "to");
  if (!from || !to) {
    err << "morvane-query: station names must be UTF-8\n";
    return kExitBadUsage;
  }
  if (from->empty()) {
    err << "请填写发站！！\n";
    return kExitBadUsage;
  }
  if (to->empty()) {
    err << "请填写到站！！\n";
    return kExitBadUsage;
  }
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

int RunTicketsCommand(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) {
    err << "morvane-query: --format takes tsv or json\n";
    return kExitBadUsage;
  }

  FormPostClient client;
  auto result = QueryRemainingTickets(options, client, err);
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
