/*
 * Looks up the station names that match a piece of typed text and prints them as bare lines, a CSV
 * table or a JSON document; the text is checked as UTF-8 before it is trimmed and searched.
 */
#include "query/stations_command.h"

#include <string>
#include <vector>

#include "queries/station_pinyin.h"
#include "query/json_output.h"
#include "query/table_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {

int RunStationsCommand(const CommandOptions& options, const CliContext&, std::ostream& out, std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  const std::string text = options.GetOr("TEXT", "");
  if (!WideFromStandardUtf8(text)) return UsageError(err, "TEXT: station names must be UTF-8");
  const std::string typed = std::string(TrimBlanks(text));
  if (typed.empty()) return UsageError(err, "TEXT is empty: give a part of a station's name or its pinyin");

  const std::vector<std::string> found = StationsMatching(typed);
  // No match is only a message on err: the output below is still written, with an empty list in
  // JSON or the header line alone in CSV, and the status stays 0.
  if (found.empty()) err << "morvane-query: no station of the list matches \"" << TerminalSafe(typed) << "\"\n";
  if (format == OutputFormat::kJson) {
    JsonDocument document;
    document["query"] = {{"command", "stations"}, {"text", typed}};
    document["stations"] = found;
    WriteJsonDocument(document, out);
    return kExitSuccess;
  }
  std::vector<TextRow> rows;
  for (const std::string& name : found) rows.push_back({name});
  if (format == OutputFormat::kCsv) {
    WriteTable({"name"}, rows, format, out);
  } else {
    for (const std::string& name : found) out << name << '\n';
  }
  return kExitSuccess;
}

}  // namespace morvane::cli
