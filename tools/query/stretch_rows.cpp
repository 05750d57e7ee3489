/*
 * Turns the parts of a longer-stretch search into JSON members and one-line texts. Station names
 * and train codes are held as working text and go through Utf8FromAnsi on the way out. The
 * functions share no state and return separate pieces, so that a caller can write the stretches
 * one at a time between the head and the counts.
 */
#include "query/stretch_rows.h"

#include "queries/ticket_facts.h"
#include "query/typed_rows.h"
#include "web/text_primitives.h"

namespace morvane::cli {

JsonDocument StretchQueryJson(std::string_view date, const LongerStretchQuery& query) {
  JsonDocument classes = JsonDocument::array();
  for (const std::size_t seat_class : query.SeatClasses) classes.push_back(kSeatClasses[seat_class].Key);
  return {{"command", "stretches"},
          {"date", date},
          {"from", Utf8FromAnsi(query.Wanted.From)},
          {"to", Utf8FromAnsi(query.Wanted.To)},
          {"train", Utf8FromAnsi(query.TrainCode)},
          {"seat_classes", classes},
          {"all", query.All}};
}

JsonDocument StretchStopsJson(const LongerStretches& found) {
  JsonDocument stops = JsonDocument::array();
  // Stops and DepartDays run in parallel: entry i of both is the same stop, so DepartDays must be
  // at least as long as Stops.
  for (std::size_t i = 0; i < found.Stops.size(); ++i) {
    stops.push_back({{"station", Utf8FromAnsi(found.Stops[i])}, {"depart_day", found.DepartDays[i]}});
  }
  return stops;
}

JsonDocument TriedStretchJson(const LongerStretches& found, const TriedStretch& stretch) {
  JsonDocument item = {{"from", Utf8FromAnsi(stretch.Route.From)},
                       {"to", Utf8FromAnsi(stretch.Route.To)},
                       {"date", IsoDate(stretch.Route.Date)},
                       {"earlier", stretch.Earlier},
                       {"later", stretch.Later},
                       {"days_earlier", stretch.DaysEarlier},
                       {"outcome", WordsOf(stretch.Outcome).Key},
                       {"line", StretchLineEnglish(found, stretch)},
                       {"line_zh", StretchLineChinese(found, stretch)},
                       {"train", nullptr}};
  // The key was set to null above, so a reader finds it even where no cells were kept; "error"
  // below is left out instead when nothing failed.
  if (!stretch.Cells.empty()) stretch.WithRow([&](const TicketRow& row) { item["train"] = TicketJson(row); });
  if (stretch.Failure) item["error"] = TicketDayFailureText(*stretch.Failure);
  return item;
}

JsonDocument StretchCountsJson(const LongerStretches& found) {
  return {{"found", found.Found},
          {"requests", found.Requests},
          {"stretches_around", found.Stretches},
          {"budget", kLongerStretchBudget}};
}

std::string StretchOutcomeText(const TriedStretch& stretch) {
  std::string text(WordsOf(stretch.Outcome).English);
  // Replaces the outcome's general words, so that the text names the day that kept the stretch
  // from being asked.
  if (stretch.Outcome == StretchOutcome::kNotOnSale) text = "not asked: " + IsoDate(stretch.Route.Date) + " is not on sale";
  if (stretch.Failure) text += ": " + TicketDayFailureText(*stretch.Failure);
  return text;
}

}  // namespace morvane::cli
