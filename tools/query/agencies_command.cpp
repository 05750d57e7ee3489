#include "query/agencies_command.h"

#include <array>
#include <string_view>
#include <vector>

#include "queries/agency_query.h"
#include "queries/service_requests.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/typed_rows.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::cli {

int RunAgenciesCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, std::string(kFormatChoices));
  const bool by_city = options.Get("city").has_value();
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
    // The station menu items read the city off their caption, the station text and " 代售点".
    auto station = WorkTextArgument(options, "station", "station names", err, status);
    if (!station) return status;
    if (const std::string trimmed = TrimBlanks(*station); !trimmed.empty()) {
      // Resolved before the cut at the first blank, which would leave "bei" of "bei jing".
      const auto resolved = ResolveStationArgument("station", trimmed, err, status, nullptr);
      if (!resolved) return status;
      if (*resolved != trimmed) *station = *resolved;
    }
    city = CityOfStationItem(*station + AnsiFromUtf8(" 代售点"));
  }
  // The window's lookup: the first province whose city list holds the text, a part of a city's
  // name too. Without one nothing can be asked.
  const auto province = ProvinceOfCity(city);
  if (!province) {
    return UsageError(err, "没有该市代售点信息！ (no city list holds \"" + Utf8FromAnsi(city) +
                               "\"; see the provinces' city lists)");
  }

  FormPostClient client(ClientOptions(options));
  std::optional<std::string> answer;
  try {
    answer = PostAgencyQuery(PostThrough(client, context.cancel), TicketServiceBase(options), *province, city);
  } catch (const PostFailure& failure) {
    WriteFailureDetail(failure.what(), err);  // the window's general error report shows just this
    return kExitServiceFailed;
  }
  if (!answer) {
    err << "获取代售点信息失败！\n";
    return kExitServiceFailed;
  }
  if (!HoldsAgencyMarks(*answer)) {
    err << "获取代售点信息失败！\n"
        << "morvane-query: the answer of " << AgencyAddress(TicketServiceBase(options))
        << " is not a sales-agency answer: is --service the ticket query service?\n";
    return kExitServiceFailed;
  }

  // The caption with the count comes first, so the rows are kept as views into the answer until
  // it is cut whole; no cell is copied.
  std::vector<std::array<std::string_view, 4>> rows;
  ScanAgencyAnswer(*answer, filter, [&rows](AgencyCells cells) { rows.push_back(cells); });
  const std::string caption = Utf8FromAnsi(AgencyCaption(rows.size()));
  err << caption << '\n';
  if (*format == OutputFormat::kJson) {
    JsonDocument query = {{"command", "agencies"}};
    for (const char* name : {"city", "filter", "station"}) {
      if (const auto value = options.Get(name)) query[name] = *value;
    }
    query["province"] = Utf8FromAnsi(*province);
    query["asked_city"] = Utf8FromAnsi(city);
    JsonListWriter list(out, {{"query", query}, {"caption", caption}}, "agencies");
    for (const std::array<std::string_view, 4>& row : rows) list.Item(AgencyJson(row));
    list.Finish();
    return kExitSuccess;
  }
  std::vector<std::string> captions;
  for (const std::string& caption_text : AgencyColumnCaptions()) captions.push_back(Utf8FromAnsi(caption_text));
  TableWriter table(captions, *format, out);
  for (const std::array<std::string_view, 4>& row : rows) table.Row(row);
  table.Finish();
  return kExitSuccess;
}

}  // namespace morvane::cli
