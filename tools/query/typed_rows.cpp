/*
 * Turns parsed rows of tickets, fares, agencies and timetable stops into JSON objects, and words
 * the failure of a day's query. Cells are converted to UTF-8, and a value that could not be read
 * becomes null beside the text it came from. Ticket rows have two routes: TicketJson builds a
 * document, while AppendTicketJson writes the same object straight into a string, which
 * AppendTicketDayJson uses for a whole day's answer. A change to a ticket's members has to be made
 * in both.
 */
#include "query/typed_rows.h"

#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "queries/ticket_facts.h"
#include "query/table_output.h"

namespace morvane::cli {

using namespace std::string_view_literals;

namespace {

// Tests whether a value is present, not whether it is true: an optional holding 0 or false gives 0
// or false, and an empty one gives null.
JsonDocument OrNull(const auto& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace

JsonDocument TicketJson(const TicketRow& row) {
  JsonDocument train = JsonDocument::object();
  // Both arms are spelled as JsonDocument because the conditional operator needs one common type.
  train["train_code"] = row.TrainCode.empty() ? JsonDocument(nullptr) : JsonDocument(Utf8Cell(row.TrainCode));
  train["caption"] = Utf8Cell(row.Caption);
  train["train_type"] = std::string(1, row.TrainType());
  // Origin and terminus are known together or not at all, so both are null when the row has no
  // ends.
  const auto ends = row.Ends();
  train["origin"] = ends ? JsonDocument(Utf8Cell(ends->Origin)) : JsonDocument(nullptr);
  train["terminus"] = ends ? JsonDocument(Utf8Cell(ends->Terminus)) : JsonDocument(nullptr);
  train["from_station"] = Utf8Cell(row.FromStation);
  train["to_station"] = Utf8Cell(row.ToStation);
  train["depart"] = Utf8Cell(row.Depart);
  train["arrive"] = Utf8Cell(row.Arrive);
  train["duration"] = Utf8Cell(row.Duration);
  train["duration_minutes"] = OrNull(row.DurationMinutes());
  train["arrival_day_offset"] = OrNull(row.ArrivalDayOffset());
  JsonDocument seats = JsonDocument::object();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const TicketSeat seat = row.Seat(i);
    // The cell's own text stays next to its readings, so a caller can still see what was written
    // where a reading is null.
    seats[std::string(kSeatClasses[i].Key)] = {{"text", Utf8Cell(seat.Text)},
                                               {"sold", OrNull(seat.Read.Sold)},
                                               {"available", OrNull(seat.Read.Available)},
                                               {"count", OrNull(seat.Read.Count)}};
  }
  train["seats"] = std::move(seats);
  return train;
}

namespace {

bool IsPlainAscii(std::string_view cell) {
  for (const char c : cell) {
    // The cast matters where char is signed: the byte 0xB0 would read as -80 and pass for ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Writes JSON objects piece by piece into a string. The caller keeps the order: Open, then a Key
// followed by one value for each member, then Close; nothing here checks it.
class TicketJsonWriter final {
 public:
  // Both strings are held by reference and must outlive the writer. They must also be two
  // different strings, since Text clears scratch.
  TicketJsonWriter(std::string& out, std::string& scratch) : out_(out), scratch_(scratch) {}

  // The key is written without escaping, so it must hold no quote, backslash or control character.
  void Key(std::string_view key) {
    out_ += first_ ? "\""sv : ",\""sv;
    out_ += key;
    out_ += "\":"sv;
    first_ = false;
  }
  void Text(std::string_view cell) {
    // ASCII bytes are the same in the ANSI code page and in UTF-8, so such a cell skips the
    // conversion and the copy into scratch_.
    if (IsPlainAscii(cell)) {
      AppendJsonString(out_, cell);
      return;
    }
    scratch_.clear();
    AppendUtf8FromAnsi(scratch_, cell);
    AppendJsonString(out_, scratch_);
  }
  // For numbers; an empty optional is written as null. The 24 characters are ample for integers,
  // as a 64-bit one needs at most 20 with its sign.
  template <typename Number>
  void Value(const std::optional<Number>& value) {
    if (!value) {
      out_ += "null"sv;
      return;
    }
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), *value);
    out_.append(digits, written.ptr);
  }
  // Chosen over the template for optional<bool>, because a non-template overload wins an equal
  // match; std::to_chars does not accept bool.
  void Value(const std::optional<bool>& value) { out_ += !value ? "null"sv : *value ? "true"sv : "false"sv; }
  void Open() {
    out_ += '{';
    first_ = true;
  }
  // One flag is enough for nested objects: Open sets it for the first inner key, and Close clears
  // it because the closed object was itself a value, so the next key outside needs a comma.
  void Close() {
    out_ += '}';
    first_ = false;
  }

 private:
  std::string& out_;
  std::string& scratch_;
  bool first_ = true;
};

}  // namespace

// Appends to what out already holds. Nulls and the train type go into out directly, between a Key
// and the next one, which works because the writer keeps no text of its own.
void AppendTicketJson(std::string& out, const TicketRow& row, std::string& scratch) {
  // The keys and their order are TicketJson's; a test holds the two to the same output.
  TicketJsonWriter json(out, scratch);
  json.Open();
  json.Key("train_code");
  // The cast to void gives both arms the type that Text returns.
  row.TrainCode.empty() ? void(out += "null"sv) : json.Text(row.TrainCode);
  json.Key("caption");
  json.Text(row.Caption);
  json.Key("train_type");
  // Three characters with no terminating zero, hence the explicit length. The type is not escaped,
  // so it must be a character JSON allows as it stands.
  const char type[] = {'"', row.TrainType(), '"'};
  out.append(type, 3);
  const auto ends = row.Ends();
  json.Key("origin");
  ends ? json.Text(ends->Origin) : void(out += "null"sv);
  json.Key("terminus");
  ends ? json.Text(ends->Terminus) : void(out += "null"sv);
  const std::pair<std::string_view, std::string_view> texts[] = {{"from_station", row.FromStation},
                                                                 {"to_station", row.ToStation},
                                                                 {"depart", row.Depart},
                                                                 {"arrive", row.Arrive},
                                                                 {"duration", row.Duration}};
  for (const auto& [key, text] : texts) {
    json.Key(key);
    json.Text(text);
  }
  json.Key("duration_minutes");
  json.Value(row.DurationMinutes());
  json.Key("arrival_day_offset");
  json.Value(row.ArrivalDayOffset());
  json.Key("seats");
  json.Open();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const TicketSeat seat = row.Seat(i);
    json.Key(kSeatClasses[i].Key);
    json.Open();
    json.Key("text");
    json.Text(seat.Text);
    json.Key("sold");
    json.Value(seat.Read.Sold);
    json.Key("available");
    json.Value(seat.Read.Available);
    json.Key("count");
    json.Value(seat.Read.Count);
    json.Close();
  }
  // The first Close ends "seats" and the second ends the train.
  json.Close();
  json.Close();
}

JsonDocument TicketQueryJson(std::string_view date, const RouteAndDay& route, const TicketFilter& filter) {
  JsonDocument query = {{"command", "tickets"},
                        {"date", date},
                        {"from", Utf8FromAnsi(route.From)},
                        {"to", Utf8FromAnsi(route.To)}};
  // The "filter" member is left out entirely when the filter neither narrows nor reorders;
  // otherwise "sort" and "reverse" are both written, even at their defaults.
  if (!filter.Narrows() && !filter.Reorders()) return query;
  JsonDocument asked = JsonDocument::object();
  if (!filter.Types.empty()) {
    asked["types"] = JsonDocument::array();
    for (const char type : filter.Types) asked["types"].push_back(std::string(1, type));
  }
  // Minutes after midnight back to a time of day: 485 gives 485 / 60 = 8 and 485 % 60 = 5, so
  // "08:05".
  const auto clock = [](int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); };
  if (filter.DepartAfter) asked["depart_after"] = clock(*filter.DepartAfter);
  if (filter.DepartBefore) asked["depart_before"] = clock(*filter.DepartBefore);
  if (filter.ArriveBefore) asked["arrive_before"] = clock(*filter.ArriveBefore);
  if (!filter.SeatClasses.empty()) {
    asked["seat_classes"] = JsonDocument::array();
    for (const std::size_t seat : filter.SeatClasses) asked["seat_classes"].push_back(kSeatClasses[seat].Key);
  }
  // Indexed by the value of the enum, so the names must stand in the order of TicketOrder's
  // enumerators, and a new enumerator needs a name here.
  constexpr const char* kOrderNames[] = {"service", "depart", "arrive", "duration"};
  asked["sort"] = kOrderNames[static_cast<int>(filter.Order)];
  asked["reverse"] = filter.Reverse;
  if (filter.Limit) asked["limit"] = *filter.Limit;
  query["filter"] = std::move(asked);
  return query;
}

JsonDocument FareJson(const FareRow& row) {
  JsonDocument fare = JsonDocument::object();
  fare["train_code"] = Utf8Cell(row.TrainCode);
  fare["caption"] = Utf8Cell(row.Caption);
  fare["from_station"] = Utf8Cell(row.FromStation);
  fare["to_station"] = Utf8Cell(row.ToStation);
  static constexpr std::array<const char*, 3> kThreeBerths{"upper", "middle", "lower"};
  static constexpr std::array<const char*, 2> kTwoBerths{"upper", "lower"};
  JsonDocument fares = JsonDocument::object();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const FareOfClass& of_class = row.Fares[i];
    JsonDocument entry = {{"text", Utf8Cell(of_class.Text)}};
    // A class without berths has a single price under "yuan"; one with berths has a price for each
    // berth name and no "yuan".
    const std::size_t berths = BerthsOfClass(i);
    if (berths == 0) {
      entry["yuan"] = OrNull(of_class.Yuan);
    } else {
      // The two arrays differ in type, so each is made a span to give the conditional one type.
      // Any count other than 3 takes the two-name list and so must not exceed 2.
      const std::span<const char* const> names =
          berths == 3 ? std::span<const char* const>(kThreeBerths) : std::span<const char* const>(kTwoBerths);
      for (std::size_t b = 0; b < berths; ++b) entry[names[b]] = OrNull(of_class.Berths[b]);
    }
    fares[std::string(kSeatClasses[i].Key)] = std::move(entry);
  }
  fare["fares"] = std::move(fares);
  return fare;
}

JsonDocument AgencyJson(const AgencyRowView& row) {
  return {{"name", Utf8Cell(row.Name)},
          {"address", Utf8Cell(row.Address)},
          {"hours", Utf8Cell(row.Hours)},
          {"windows", OrNull(row.Windows)},
          {"windows_text", Utf8Cell(row.WindowsText)}};
}

JsonDocument TimetableStopJson(const TimetableStop& stop) {
  // Kilometres as the page writes them: a whole number stays one.
  const JsonDocument distance =
      stop.DistanceWholeKm ? JsonDocument(*stop.DistanceWholeKm) : OrNull(stop.DistanceKm);
  // Number, minutes and distance each stand beside the page's text for them, which remains when
  // the reading is null.
  return {{"train_code", Utf8Cell(stop.TrainCode)},
          {"stop_number", OrNull(stop.StopNumber)},
          {"stop_number_text", Utf8Cell(stop.StopNumberText)},
          {"station", Utf8Cell(stop.Station)},
          {"arrive", Utf8Cell(stop.Arrive)},
          {"depart", Utf8Cell(stop.Depart)},
          {"stop_minutes", OrNull(stop.StopMinutes)},
          {"stop_text", Utf8Cell(stop.StopText)},
          {"running_time", Utf8Cell(stop.RunningTime)},
          {"running_minutes", OrNull(stop.RunningMinutes)},
          {"distance_km", distance},
          {"distance_text", Utf8Cell(stop.DistanceText)}};
}

// Appends one day's object and returns the counts of shown and answered trains. on_caption gets
// the caption in UTF-8, and on_row gets each shown row after it has been appended.
ShownTickets AppendTicketDayJson(std::string& out, CivilDate date, TicketAnswer& answer, const TicketFilter& filter,
                                 std::string& scratch, const std::function<void(const std::string& caption)>& on_caption,
                                 const std::function<void(const TicketRow&)>& on_row) {
  // The object is left open after "caption":, and the scan's caption callback supplies the value
  // and starts the array. The JSON is well formed only if that callback runs once, before the
  // first row.
  out.append("{\"date\":\"").append(IsoDate(date)).append("\",\"caption\":");
  bool first = true;
  const ShownTickets counts = ScanFilteredTickets(
      answer, filter,
      [&](std::string_view caption_text) {
        const std::string caption = Utf8FromAnsi(caption_text);
        AppendJsonString(out, caption);
        out.append(",\"trains\":[");
        on_caption(caption);
      },
      [&](const TicketRow& row) {
        if (!first) out += ',';
        first = false;
        AppendTicketJson(out, row, scratch);
        on_row(row);
      });
  // The total follows the array because it is known only after the scan. It counts the trains
  // before filtering, so it can exceed the array's length.
  out.append("],\"trains_in_answer\":").append(std::to_string(counts.InAnswer)).append("}");
  return counts;
}

std::string TicketDayFailureText(const QueryFailure& failure) {
  std::string text = "获取数据失败！";
  switch (failure.Kind) {
    case QueryFailureKind::kExchangeFailed:
      // The detail is converted to UTF-8 first and then made fit for a terminal, and this same
      // text also goes into JSON errors.
      text.append(" (").append(TerminalSafe(Utf8FromAnsi(failure.Detail))).append(")");
      break;
    case QueryFailureKind::kRefused:
      text += " (the service refused the query)";
      break;
    case QueryFailureKind::kNotThisAnswer:
      text += " (not a remaining-ticket answer: is the service the ticket query service?)";
      break;
    case QueryFailureKind::kCancelled:
      text += " (cancelled)";
      break;
    // Kinds without a case of their own keep the bare message.
    default:
      break;
  }
  return text;
}

// Stands in the list where the day's object would be; "error" in place of "trains" tells the two
// apart.
JsonDocument TicketDayFailureJson(CivilDate date, const QueryFailure& failure) {
  return {{"date", IsoDate(date)}, {"error", TicketDayFailureText(failure)}};
}

}  // namespace morvane::cli
