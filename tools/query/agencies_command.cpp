/*
 * Runs the query for a city's ticket sales agencies and prints the answer as a table or JSON. The
 * options are first reduced to a city and an address filter, the city is looked up in the city
 * lists, and only then is a request posted. The filter is applied here, while the answer is
 * scanned, and is not part of the request. Results go to out, while the caption and failure
 * messages go to err.
 */
#include "query/agencies_command.h"

#include <array>
#include <string_view>
#include <vector>

#include "queries/agency_query.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/typed_rows.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::cli {

int RunAgenciesCommand(const CommandOptions& options, const CliContext&, std::ostream& out, std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  const bool by_city = options.Get("city").has_value();
  // Equal flags mean that both options were given or neither was; exactly one is required.
  if (by_city == options.Get("station").has_value()) {
    return UsageError(err, "give either --city CITY (with --filter TEXT if wished) or --station STATION");
  }
  if (!by_city && options.Get("filter")) return UsageError(err, "--filter goes with --city only");

  int status = kExitBadUsage;
  std::string city;
  std::string filter;
  if (by_city) {
    const auto given = WorkTextArgument(options, "city", "city names", err, status);
    if (!given) return status;
    const auto filter_text = WorkTextArgument(options, "filter", "filters", err, status);
    if (!filter_text) return status;
    city = *given;
    filter = AgencyFilterOf(*filter_text);
  } else {
    auto station = WorkTextArgument(options, "station", "station names", err, status);
    if (!station) return status;
    std::string name = TrimBlanks(*station);
    // A blank station skips the resolving and reaches CityOfStation as an empty name, leaving the
    // place lookup to decide.
    if (!name.empty()) {
      // Resolved before the cut at the first blank, which would leave "bei" of "bei jing".
      const auto resolved = ResolveStationArgument("station", name, err, status, nullptr);
      if (!resolved) return status;
      name = *resolved;
    }
    city = CityOfStation(name);
  }
  // An unknown city ends as a usage error before a client exists, so nothing is sent for it.
  const auto place = AgencyPlaceOfCity(city);
  if (!place) {
    return UsageError(err, "没有该市代售点信息！ (no city list holds \"" + TerminalSafe(Utf8FromAnsi(city)) +
                               "\"; see the provinces' city lists)");
  }

  FormPostClient client(ClientOptions(options));
  auto result = PostAgencies(PostThrough(client), TicketServiceBase(options), *place);
  if (const auto* failure = std::get_if<QueryFailure>(&result)) {
    // A failed exchange shows only its own detail; other failures get the general message, and an
    // answer of the wrong kind also a hint about --service.
    if (failure->Kind == QueryFailureKind::kExchangeFailed) {
      WriteFailureDetail(failure->Detail, err);  // the window's general error report shows just this
      return kExitServiceFailed;
    }
    err << "获取代售点信息失败！\n";
    if (failure->Kind == QueryFailureKind::kNotThisAnswer) {
      err << "morvane-query: the answer of " << AgencyAddress(TicketServiceBase(options))
          << " is not a sales-agency answer: is --service the ticket query service?\n";
    }
    return kExitServiceFailed;
  }
  // The caption with the count comes first, so the rows are kept as views into the answer until
  // it is cut whole; no cell is copied.
  std::vector<AgencyRowView> rows;
  // The views point into result, which must stay alive and unchanged until the last row is
  // written.
  ScanAgencies(std::get<AgencyAnswer>(result), filter, [&rows](const AgencyRowView& row) { rows.push_back(row); });
  const std::string caption = Utf8FromAnsi(AgencyCaption(rows.size()));
  // Written to err in each format, so that out holds nothing but the table or the JSON document.
  // With no matching rows the caption still appears and the command succeeds.
  err << caption << '\n';
  if (format == OutputFormat::kJson) {
    JsonDocument query = {{"command", "agencies"}};
    for (const char* name : {"city", "filter", "station"}) {
      // Echoes the options as the user typed them, and only those given; asked_city below is the
      // text the lookup really used, which for --station comes from the resolved name.
      if (const auto value = options.Get(name)) query[name] = *value;
    }
    query["province"] = Utf8FromAnsi(place->Province);
    query["asked_city"] = Utf8FromAnsi(city);
    JsonListWriter list(out, {{"query", query}, {"caption", caption}}, "agencies");
    for (const AgencyRowView& row : rows) list.Item(AgencyJson(row));
    list.Finish();
    return kExitSuccess;
  }
  std::vector<std::string> captions;
  // The captions are converted to UTF-8 once, before the table is built, because the writer takes
  // them at construction.
  for (const std::string& caption_text : AgencyColumnCaptions()) captions.push_back(Utf8FromAnsi(caption_text));
  TableWriter table(captions, format, out);
  for (const AgencyRowView& row : rows) {
    table.Row(std::array<std::string_view, 4>{row.Name, row.Address, row.Hours, row.WindowsText});
  }
  table.Finish();
  return kExitSuccess;
}

}  // namespace morvane::cli
