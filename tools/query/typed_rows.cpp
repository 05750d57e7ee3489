/*
 * Converts cells of working text into JSON: trains, fares, agencies and timetable stops. Small
 * parsers read numbers strictly and yield nothing for text that does not fit, which comes out as
 * null; for fares, agencies and stops the cell's own text stands beside the parsed number. A train
 * has two routes to the same output: TicketJson builds a document, while AppendTicketJson writes
 * straight into a caller's buffer through TicketJsonWriter. A change to the members of one has to
 * be made in the other.
 */
#include "query/typed_rows.h"

#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "queries/ticket_facts.h"

namespace morvane::cli {

namespace {

// Tests for presence, not for the value: a held 0 or false is written as such, and just a missing
// value becomes null. The key therefore stays in the object either way.
JsonDocument OrNull(const auto& value) {
  if (!value) return nullptr;
  return *value;
}

// A whole number of up to nine digits, nothing else.
std::optional<long> WholeNumberOf(std::string_view text) {
  // Nine digits at most keep the sum below within a 32-bit long. Leading zeros are accepted, so
  // "007" gives 7.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A number with an optional fraction: "4255", "12.5". No sign, no exponent.
std::optional<double> DecimalOf(std::string_view text) {
  // Without a point, substr(0, npos) takes the whole text. A second point lands in the fraction
  // and fails the digit test there: "1.2.3" splits into "1" and "2.3".
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Digits are required on both sides of a point, so ".5" and "12." give nothing. These tests come
  // first because std::from_chars would accept a minus sign or an exponent, and would stop quietly
  // at trailing text.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || !digits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

// "5分": the minutes a train stops.
std::optional<long> StopMinutesOf(std::string_view text) {
  // The cells are in working text, so the mark is converted to match their bytes, once for all
  // calls. "5分" leaves "5"; the mark alone leaves an empty text, which gives no number.
  static const std::string minute_mark = AnsiFromUtf8("分");
  if (!text.ends_with(minute_mark)) return std::nullopt;
  return WholeNumberOf(text.substr(0, text.size() - minute_mark.size()));
}

// Kilometres as the page writes them: a whole number stays one.
JsonDocument DistanceOf(std::string_view text) {
  // "120" becomes the integer 120 and "120.5" a fraction; text that is neither becomes null.
  if (const auto whole = WholeNumberOf(text)) return *whole;
  return OrNull(DecimalOf(text));
}

}  // namespace

std::optional<double> YuanOf(std::string_view text) { return DecimalOf(text); }

// The row must reach through the last seat cell, kFirstSeatCell + kSeatClasses.size() - 1, because
// cells are indexed without a check. An empty train code, or a caption from which no route ends
// can be read, gives null for the members concerned.
JsonDocument TicketJson(RemainingTicketCells cells) {
  const std::string_view caption = cells[kFirstShownCell];
  const std::string_view code = cells[kTrainCodeCell];
  const auto ends = RouteEndsOfCaption(caption);
  JsonDocument train = JsonDocument::object();
  train["train_code"] = code.empty() ? JsonDocument(nullptr) : JsonDocument(Utf8Cell(code));
  train["caption"] = Utf8Cell(caption);
  // Wrapped in a one-letter string because char is an integer type in C++.
  train["train_type"] = std::string(1, TrainTypeOf(code));
  train["origin"] = ends ? JsonDocument(Utf8Cell(ends->Origin)) : JsonDocument(nullptr);
  train["terminus"] = ends ? JsonDocument(Utf8Cell(ends->Terminus)) : JsonDocument(nullptr);
  train["from_station"] = Utf8Cell(cells[kFromStationCell]);
  train["to_station"] = Utf8Cell(cells[kToStationCell]);
  train["depart"] = Utf8Cell(cells[kDepartureCell]);
  train["arrive"] = Utf8Cell(cells[kArrivalCell]);
  train["duration"] = Utf8Cell(cells[kTravelTimeCell]);
  train["duration_minutes"] = OrNull(DurationMinutes(cells[kTravelTimeCell]));
  train["arrival_day_offset"] = OrNull(ArrivalDayOffset(cells[kDepartureCell], cells[kTravelTimeCell]));
  JsonDocument seats = JsonDocument::object();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const std::string_view cell = cells[kFirstSeatCell + i];
    const SeatCell read = ReadSeatCell(cell);
    seats[std::string(kSeatClasses[i].Key)] = {{"text", Utf8Cell(cell)},
                                               {"sold", OrNull(read.Sold)},
                                               {"available", OrNull(read.Available)},
                                               {"count", OrNull(read.Count)}};
  }
  train["seats"] = std::move(seats);
  return train;
}

namespace {

// The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
// ASCII. In GBK the first byte of a two-byte character is above 0x80, so such a character is
// caught by it.
bool IsPlainAscii(std::string_view cell) {
  for (const char c : cell) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Writes compact JSON with a single flag for the commas, even across nested objects. Open sets
// first_, so the next key has no comma; Close clears it, because the enclosing object then already
// has a member. Open, Key a, Open, Close, Key b gives {"a":{},"b": so far. Keys are written
// without escaping and must not need any.
class TicketJsonWriter final {
 public:
  TicketJsonWriter(std::string& out, std::string& scratch) : out_(out), scratch_(scratch) {}

  void Key(std::string_view key) {
    out_ += first_ ? "\"" : ",\"";
    out_ += key;
    out_ += "\":";
    first_ = false;
  }
  void Text(std::string_view cell) {
    if (IsPlainAscii(cell)) {
      AppendJsonString(out_, cell);
      return;
    }
    // The conversion appends, so the previous cell's text has to go first; the buffer is the
    // caller's and can be reused from row to row.
    scratch_.clear();
    AppendUtf8FromAnsi(scratch_, cell);
    AppendJsonString(out_, scratch_);
  }
  template <typename Number>
  void Value(const std::optional<Number>& value) {
    if (!value) {
      out_ += "null";
      return;
    }
    // The longest 64-bit integer takes 20 characters with its sign, so the result of the
    // conversion is not tested.
    char digits[24];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), *value);
    out_.append(digits, written.ptr);
  }
  // Booleans need their own overload, since std::to_chars does not take bool.
  void Value(const std::optional<bool>& value) { out_ += !value ? "null" : *value ? "true" : "false"; }
  void Open() {
    out_ += '{';
    first_ = true;
  }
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

void AppendTicketJson(std::string& out, RemainingTicketCells cells, std::string& scratch) {
  // The keys and their order are TicketJson's; a test holds the two to the same output.
  const std::string_view caption = cells[kFirstShownCell];
  const std::string_view code = cells[kTrainCodeCell];
  const auto ends = RouteEndsOfCaption(caption);
  TicketJsonWriter json(out, scratch);
  json.Open();
  json.Key("train_code");
  // Both branches of the conditional must be void, hence the cast. Writing null past the writer is
  // fine, as a value does not change its comma flag.
  code.empty() ? void(out += "null") : json.Text(code);
  json.Key("caption");
  json.Text(caption);
  json.Key("train_type");
  // The array has no terminating zero, so its length is given. The letter goes out unescaped,
  // which relies on TrainTypeOf giving a character that needs no escape.
  const char type[] = {'"', TrainTypeOf(code), '"'};
  out.append(type, 3);
  json.Key("origin");
  ends ? json.Text(ends->Origin) : void(out += "null");
  json.Key("terminus");
  ends ? json.Text(ends->Terminus) : void(out += "null");
  constexpr std::pair<std::string_view, int> kTextCells[] = {{"from_station", kFromStationCell},
                                                             {"to_station", kToStationCell},
                                                             {"depart", kDepartureCell},
                                                             {"arrive", kArrivalCell},
                                                             {"duration", kTravelTimeCell}};
  for (const auto& [key, cell] : kTextCells) {
    json.Key(key);
    json.Text(cells[cell]);
  }
  json.Key("duration_minutes");
  json.Value(DurationMinutes(cells[kTravelTimeCell]));
  json.Key("arrival_day_offset");
  json.Value(ArrivalDayOffset(cells[kDepartureCell], cells[kTravelTimeCell]));
  json.Key("seats");
  json.Open();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const std::string_view cell = cells[kFirstSeatCell + i];
    const SeatCell read = ReadSeatCell(cell);
    json.Key(kSeatClasses[i].Key);
    json.Open();
    json.Key("text");
    json.Text(cell);
    json.Key("sold");
    json.Value(read.Sold);
    json.Key("available");
    json.Value(read.Available);
    json.Key("count");
    json.Value(read.Count);
    json.Close();
  }
  // The first Close ends "seats", the second the train itself.
  json.Close();
  json.Close();
}

// The row holds the caption and the two stations, then one fare for each entry of kSeatClasses in
// the same order, so it needs 3 + kSeatClasses.size() cells.
JsonDocument FareJson(const TStringArray& fare_row) {
  JsonDocument fare = JsonDocument::object();
  const std::string_view caption = fare_row[0];
  fare["train_code"] = Utf8Cell(TrainCodeOfCaption(caption));
  fare["caption"] = Utf8Cell(caption);
  fare["from_station"] = Utf8Cell(fare_row[1]);
  fare["to_station"] = Utf8Cell(fare_row[2]);
  // The sleeper classes give a fare a berth, "上/中/下" or "上/下", in one cell.
  static constexpr std::array<const char*, 3> kThreeBerths{"upper", "middle", "lower"};
  static constexpr std::array<const char*, 2> kTwoBerths{"upper", "lower"};
  JsonDocument fares = JsonDocument::object();
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const std::string_view key = kSeatClasses[i].Key;
    const std::string_view cell = fare_row[3 + i];
    JsonDocument entry = {{"text", Utf8Cell(cell)}};
    const bool three = key == "hard_sleeper";
    const bool two = key == "soft_sleeper" || key == "deluxe_soft_sleeper";
    if (three || two) {
      const std::span<const char* const> berths =
          three ? std::span<const char* const>(kThreeBerths) : std::span<const char* const>(kTwoBerths);
      std::vector<std::string_view> parts;
      // Empty parts are kept so that positions still match the berths: "100//90" gives three
      // parts, and just the middle berth becomes null.
      for (std::size_t start = 0;;) {
        const std::size_t slash = cell.find('/', start);
        parts.push_back(cell.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
      }
      // Each berth has its part; a cell with fewer or more parts gives none of them.
      for (std::size_t b = 0; b < berths.size(); ++b) {
        // parts[b] is read after the sizes are found equal, so a short cell cannot lead past the
        // end: "100/95" for a class of three berths gives null for each of them.
        entry[berths[b]] = parts.size() == berths.size() ? OrNull(YuanOf(parts[b])) : JsonDocument(nullptr);
      }
    } else {
      entry["yuan"] = OrNull(YuanOf(cell));
    }
    fares[std::string(key)] = std::move(entry);
  }
  fare["fares"] = std::move(fares);
  return fare;
}

// The window count appears both as a number and as text, so a cell that is not a plain whole
// number gives null without losing what it said.
JsonDocument AgencyJson(const std::array<std::string_view, 4>& cells) {
  return {{"name", Utf8Cell(cells[0])},
          {"address", Utf8Cell(cells[1])},
          {"hours", Utf8Cell(cells[2])},
          {"windows", OrNull(WholeNumberOf(cells[3]))},
          {"windows_text", Utf8Cell(cells[3])}};
}

// As with the agencies, a cell parsed into a number also goes out as text: a stop cell without the
// minute mark gives null for "stop_minutes" and keeps its wording in "stop_text".
JsonDocument TimetableStopJson(const std::array<std::string_view, 8>& cells) {
  return {{"train_code", Utf8Cell(cells[0])},
          {"stop_number", OrNull(WholeNumberOf(cells[1]))},
          {"stop_number_text", Utf8Cell(cells[1])},
          {"station", Utf8Cell(cells[2])},
          {"arrive", Utf8Cell(cells[3])},
          {"depart", Utf8Cell(cells[4])},
          {"stop_minutes", OrNull(StopMinutesOf(cells[5]))},
          {"stop_text", Utf8Cell(cells[5])},
          {"running_time", Utf8Cell(cells[6])},
          {"running_minutes", OrNull(DurationMinutes(cells[6]))},
          {"distance_km", DistanceOf(cells[7])},
          {"distance_text", Utf8Cell(cells[7])}};
}

}  // namespace morvane::cli
