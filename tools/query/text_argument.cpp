/*
 * Reads option values for the queries; a value that cannot be used is reported on err at once, and
 * the caller has only to return the status it was given.
 */
#include "query/text_argument.h"

#include "query/table_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {

std::optional<std::string> WorkTextArgument(const CommandOptions& options, std::string_view name,
                                            std::string_view what, std::ostream& err, int& status) {
  std::string problem;
  // A missing option reads as empty text, so a caller that must tell the two apart asks
  // options.Get first.
  auto text = WorkTextOfUtf8(options.GetOr(name, ""), "--" + std::string(name), what, problem);
  if (!text) status = UsageError(err, TerminalSafe(problem));
  return text;
}

std::optional<std::string> ResolveStationArgument(std::string_view name, const std::string& station,
                                                  std::ostream& err, int& status,
                                                  std::vector<std::string>* unlisted) {
  StationCheck check = CheckStationName(station, "--" + std::string(name));
  if (check.Note) WriteNote(*check.Note, err);
  if (!check.Station) {
    status = UsageError(err, TerminalSafe(check.Problem));
    return std::nullopt;
  }
  // The name is added and the vector not cleared, so one vector can gather several stations.
  if (check.Unlisted && unlisted) unlisted->push_back(Utf8FromAnsi(*check.Station));
  return check.Station;
}

void WriteNote(std::string_view note, std::ostream& err) {
  err << "morvane-query: note: " << TerminalSafe(note) << '\n';
}

}  // namespace morvane::cli
