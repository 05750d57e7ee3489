#include "query/timetable_command.h"

#include <optional>
#include <string>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/typed_rows.h"
#include "timetable/timetable_parser.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::cli {

int RunTimetableCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, std::string(kFormatChoices));
  int status = kExitBadUsage;
  auto code = WorkTextArgument(options, "train", "train codes", err, status);
  if (!code) return status;
  *code = TypedTrainCode(*code);
  // As the window checks it: untrimmed, so blanks only go out as an empty code.
  if (code->empty() || *code == AnsiFromUtf8("请输入车次")) return UsageError(err, "请输入车次！！ (--train CODE)");

  FormPostClient client(ClientOptions(options));
  std::string answer;
  try {
    answer = PostTimetableQuery(PostThrough(client, context.cancel), options.GetOr("timetable-service", ""), *code);
  } catch (const PostFailure& failure) {
    err << "获取数据失败！\n";
    WriteFailureDetail(failure.what(), err);
    return kExitServiceFailed;
  }
  std::vector<std::string> captions;
  for (const std::string& caption : TimetableColumnCaptions()) captions.push_back(Utf8FromAnsi(caption));
  // Rows go out as they are cut; the table starts with the first, as the no-data result comes first.
  std::optional<TableWriter> table;
  std::optional<JsonListWriter> list;
  const JsonDocument head = {{"query", {{"command", "timetable"}, {"train", Utf8FromAnsi(*code)}}}};
  const bool has_data = ScanTimetableAnswer(answer, [&](TimetableCells cells) {
    if (*format == OutputFormat::kJson) {
      if (!list) list.emplace(out, head, "stops");
      list->Item(TimetableStopJson(cells));
      return;
    }
    if (!table) table.emplace(captions, *format, out);
    table->Row(cells);
  });
  if (!has_data || (!table && !list)) {
    err << "没有该趟次数据！\n";
    const std::string train = TerminalSafe(Utf8FromAnsi(*code));
    if (!HoldsTimetableMarks(answer)) {
      err << "morvane-query: the answer of " << TimetableAddress(options.GetOr("timetable-service", ""), *code)
          << " is not a timetable page: is --timetable-service the timetable site?\n";
    } else if (has_data) {
      err << "morvane-query: the timetable site lists no stops for the train " << train << '\n';
    }
    return kExitServiceFailed;
  }
  if (table) table->Finish();
  if (list) list->Finish();
  return kExitSuccess;
}

}  // namespace morvane::cli
