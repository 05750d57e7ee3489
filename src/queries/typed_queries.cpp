/*
 * Sends ticket, fare, agency and timetable queries and turns the answers into rows of typed
 * values. A query goes out through Posted, which makes the client's post exceptions into
 * QueryFailure values; a refusal and a page of another kind become failures as well, so callers
 * branch on a variant. Tickets and agencies are posted and scanned in two steps, the answer's text
 * being kept between them, while the Query functions do the whole round in one call. The scans
 * hand rows to callbacks one at a time. Number readers give nothing for a cell they cannot read,
 * and QueryFailureMessage words a failure for the user.
 */
#include "queries/typed_queries.h"

#include <algorithm>
#include <charconv>

#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "timetable/timetable_parser.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// The post through the caller's FormPost, its failures as values.
template <typename Post>
auto Posted(QueryStep step, Post&& post) -> std::variant<decltype(post()), QueryFailure> {
  // The result's first alternative is whatever type post returns, which differs by query, so
  // callers fetch it with std::get<0>. Only the two post exceptions become values; any other
  // exception passes through to the caller.
  try {
    return post();
  } catch (const PostFailure& failure) {
    return FailureOfPost(failure, step);
  } catch (const PostCancelled&) {
    return QueryFailure{QueryFailureKind::kCancelled, step, {}, {}};
  }
}

// For failures found in the answer itself: there is no detail text, and the exchange kind is left
// at its zero value, which QueryFailureMessage reads only for kExchangeFailed.
QueryFailure Failed(QueryFailureKind kind, QueryStep step) { return QueryFailure{kind, step, {}, {}}; }

// "5分": the minutes a train stops.
std::optional<long> StopMinutesOf(std::string_view text) {
  // Cells are in the working encoding while this literal is UTF-8, so the mark is converted, once,
  // before the bytes are compared.
  static const std::string minute_mark = AnsiFromUtf8("分");
  if (!text.ends_with(minute_mark)) return std::nullopt;
  // "5分" leaves "5" and gives 5; the mark alone leaves an empty text, which WholeNumberOf turns
  // into nothing.
  return WholeNumberOf(text.substr(0, text.size() - minute_mark.size()));
}

}  // namespace

QueryFailure FailureOfPost(const PostFailure& failure, QueryStep step) {
  return QueryFailure{QueryFailureKind::kExchangeFailed, step, failure.what(), failure.Kind()};
}

// Builds up to three lines: first_line, what happened, and the failure's own detail if it has one.
// The result is UTF-8, like the literals here, so first_line has to be UTF-8 too.
std::string QueryFailureMessage(std::string_view first_line, const QueryFailure& failure) {
  const bool timetable = failure.Step == QueryStep::kTimetable;
  const std::string service = timetable ? "时刻表网站" : "查询服务";
  std::string happened;
  switch (failure.Kind) {
    case QueryFailureKind::kCancelled:
      // A cancelled query has no message at all: even first_line is dropped, so an empty result
      // means there is nothing to show.
      return {};
    case QueryFailureKind::kExchangeFailed:
      switch (failure.Exchange) {
        case PostFailureKind::kUnreachable:
          happened = "无法连接" + service + "：服务没有运行，或 services.ini 中的地址有误。";
          break;
        case PostFailureKind::kTimedOut:
          happened = service + "在限定时间内没有答复（超时）。";
          break;
        case PostFailureKind::kStatus:
          happened = service + "答复出错。";
          break;
        case PostFailureKind::kOther:
          happened = "与" + service + "的通信失败。";
          break;
      }
      break;
    case QueryFailureKind::kRefused:
      // For the timetable kRefused means that the page held no data for the train, as
      // QueryTimetable reports it; for the other queries it means that no answer text came back.
      happened = timetable ? "时刻表网站没有该车次的数据。" : service + "拒绝了这次查询。";
      break;
    case QueryFailureKind::kNotThisAnswer:
      happened = "答复不是" + service + "的页面：services.ini 中的地址可能指向了别的网站。";
      break;
    case QueryFailureKind::kTrainNotListed:
      happened = "余票信息中没有该车次。";
      break;
    case QueryFailureKind::kTrainListedWithoutCode:
      happened = "余票信息中的该车次没有可供查询的车次代码。";
      break;
  }
  std::string message(first_line);
  message.append("\n").append(happened);
  // The failure's own text, as the client or the server wrote it: data, shown as it is.
  if (!failure.Detail.empty()) {
    constexpr std::size_t kShownDetail = 300;  // a status line may run to kilobytes
    // Converted before it is shortened, because the cut below looks for UTF-8 character
    // boundaries.
    std::string detail = Utf8FromAnsi(failure.Detail);
    if (detail.size() > kShownDetail) {
      // Steps back while the first byte to be dropped is a continuation byte (10xxxxxx), so no
      // character is split. With a three-byte character at 299 to 301, byte 300 is a continuation,
      // cut becomes 299, and the whole character goes.
      std::size_t cut = kShownDetail;
      while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80) --cut;
      detail.resize(cut);
      detail += "…";
    }
    message.append("\n").append(detail);
  }
  return message;
}

// Digits only: a sign, a blank or an empty text gives nothing. The limit of nine digits keeps the
// largest value, 999999999, within a 32-bit long, so the sum cannot overflow.
std::optional<long> WholeNumberOf(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<double> DecimalOf(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // The form is checked before from_chars, which by itself would take "1e5" or "inf" and would
  // stop quietly at trailing text. "12" and "12.5" pass; "12.", ".5", "-3" and "1.2.3" do not, the
  // last because its fraction "2.3" still holds a point.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || !digits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

// ---- Remaining tickets

bool TicketRow::HasSeatsIn(std::span<const std::size_t> classes) const {
  // A cell whose availability is unknown counts as having no seats.
  const auto available = [&](std::size_t seat_class) { return Seat(seat_class).Read.Available.value_or(false); };
  // An empty list of classes means any class, which the loop below tries one by one.
  if (!classes.empty()) return std::any_of(classes.begin(), classes.end(), available);
  for (std::size_t seat_class = 0; seat_class < kSeatClasses.size(); ++seat_class) {
    if (available(seat_class)) return true;
  }
  return false;
}

std::string SeatsLeftText(const TicketRow& row, std::span<const std::size_t> classes, std::string_view separator) {
  std::string text;
  // Walks the table rather than classes, so the text follows column order and a class listed twice
  // appears once.
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    if (!classes.empty() && std::find(classes.begin(), classes.end(), i) == classes.end()) continue;
    const TicketSeat seat = row.Seat(i);
    if (!seat.Read.Available.value_or(false)) continue;
    if (!text.empty()) text += separator;
    // The caption is UTF-8 already, but the cell is working text and needs converting; an entry
    // reads like "硬座 有".
    text.append(kSeatClasses[i].Caption).append(" ").append(Utf8FromAnsi(seat.Text));
  }
  return text;
}

// The row refers to the cells it is given and does not own their text, so it must not outlive
// them; KeptTicketRow is the form to keep.
TicketRow TicketRowOf(RemainingTicketCells cells) {
  return TicketRow{cells,
                   cells[kTrainCodeCell],
                   cells[kFirstShownCell],
                   cells[kFromStationCell],
                   cells[kToStationCell],
                   cells[kDepartureCell],
                   cells[kArrivalCell],
                   cells[kTravelTimeCell]};
}

std::variant<TicketAnswer, QueryFailure> PostTickets(const FormPost& post, std::string_view service_base,
                                                     const RouteAndDay& route) {
  auto answer = Posted(QueryStep::kTickets,
                       [&] { return PostRemainingTicketQuery(post, service_base, TicketQueryOf(route)); });
  if (auto* failure = std::get_if<QueryFailure>(&answer)) return std::move(*failure);
  auto& text = std::get<0>(answer);
  // A refusal has no text, so it must be ruled out before the marks are looked for.
  if (!text) return Failed(QueryFailureKind::kRefused, QueryStep::kTickets);
  if (!HoldsRemainingTicketMarks(*text)) return Failed(QueryFailureKind::kNotThisAnswer, QueryStep::kTickets);
  return TicketAnswer{std::move(*text)};
}

std::size_t ScanTickets(TicketAnswer& answer, const std::function<void(std::string_view caption)>& on_caption,
                        const std::function<void(const TicketRow&)>& on_row) {
  // The caption is told first, and also when the answer has no rows.
  on_caption(RemainingTicketCaption(answer.Text));
  std::size_t rows = 0;
  ScanRemainingTicketAnswer(answer.Text, [&](RemainingTicketCells cells) {
    ++rows;
    on_row(TicketRowOf(cells));
  });
  return rows;
}

ShownTickets ScanFilteredTickets(TicketAnswer& answer, const TicketFilter& filter,
                                 const std::function<void(std::string_view caption)>& on_caption,
                                 const std::function<void(const TicketRow&)>& on_row) {
  ShownTickets counts;
  // In the service's order rows are passed on as they are read and the limit is counted here;
  // otherwise the kept rows are collected first, and OrderedRows sorts and limits them.
  if (!filter.Reorders()) {
    counts.InAnswer = ScanTickets(answer, on_caption, [&](const TicketRow& row) {
      // Past the limit the scan still runs to the end, so that InAnswer counts every row of the
      // answer.
      if ((filter.Limit && counts.Shown >= *filter.Limit) || !filter.Keeps(row.Cells)) return;
      on_row(row);
      ++counts.Shown;
    });
    return counts;
  }
  std::vector<RemainingTicketRow> rows;
  counts.InAnswer = ScanTickets(answer, on_caption, [&](const TicketRow& row) {
    // The cells are copied into strings because the sort needs them after the scan has moved on.
    if (filter.Keeps(row.Cells)) rows.emplace_back(row.Cells.begin(), row.Cells.end());
  });
  std::vector<std::string_view> cells;
  for (const std::size_t row : OrderedRows(filter, rows)) {
    // One vector of views serves all rows, so a row handed to on_row holds only until the next
    // turn of the loop.
    cells.assign(rows[row].begin(), rows[row].end());
    on_row(TicketRowOf(cells));
    ++counts.Shown;
  }
  return counts;
}

std::variant<std::size_t, QueryFailure> QueryTickets(const FormPost& post, std::string_view service_base,
                                                     const RouteAndDay& route,
                                                     const std::function<void(std::string_view caption)>& on_caption,
                                                     const std::function<void(const TicketRow&)>& on_row) {
  // When the post fails, neither callback is called.
  auto answer = PostTickets(post, service_base, route);
  if (auto* failure = std::get_if<QueryFailure>(&answer)) return std::move(*failure);
  return ScanTickets(std::get<TicketAnswer>(answer), on_caption, on_row);
}

// ---- Fares

std::size_t BerthsOfClass(std::size_t seat_class) {
  const std::string_view key = kSeatClasses[seat_class].Key;
  if (key == "hard_sleeper") return 3;
  if (key == "soft_sleeper" || key == "deluxe_soft_sleeper") return 2;
  // Zero means that the class has a single fare and no berths.
  return 0;
}

// Expects at least twelve cells: the caption, the two stations, then one cell for each of the nine
// classes in kSeatClasses order. The count is not checked here; PostFares reports a shorter answer
// as a failure.
FareRow FareRowOfCells(TStringArray cells) {
  FareRow row;
  row.Caption = cells[0];
  row.TrainCode = TrainCodeOfCaption(row.Caption);
  row.FromStation = cells[1];
  row.ToStation = cells[2];
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    FareOfClass& fare = row.Fares[i];
    fare.Text = cells[3 + i];
    const std::size_t berths = BerthsOfClass(i);
    if (berths == 0) {
      fare.Yuan = DecimalOf(fare.Text);
      continue;
    }
    // The sleepers give a fare a berth, "上/中/下" or "上/下", in one cell; a cell with fewer or
    // more parts gives none of them.
    std::vector<std::string_view> parts;
    const std::string_view text = fare.Text;
    for (std::size_t start = 0;;) {
      const std::size_t slash = text.find('/', start);
      // The last part has no slash after it, so npos as the length takes the rest of the text. An
      // empty cell still gives one empty part.
      parts.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    for (std::size_t b = 0; b < berths; ++b) {
      // Berths gets its full number of entries either way, so a place in it stands for the same
      // berth: for a hard sleeper "100/105/110" gives three fares, "100/105" three empty entries.
      fare.Berths.push_back(parts.size() == berths ? DecimalOf(parts[b]) : std::nullopt);
    }
  }
  // Moved last, since everything above reads from cells.
  row.Cells = std::move(cells);
  return row;
}

std::variant<TStringArray, QueryFailure> PostFares(const FormPost& post, std::string_view service_base,
                                                   const RouteAndDay& route, std::string_view train_code,
                                                   std::string_view row_caption) {
  auto answer =
      Posted(QueryStep::kFares, [&] { return PostFareQuery(post, service_base, TicketQueryOf(route), train_code); });
  if (auto* failure = std::get_if<QueryFailure>(&answer)) return std::move(*failure);
  const auto& text = std::get<0>(answer);
  if (!text) return Failed(QueryFailureKind::kRefused, QueryStep::kFares);
  // Fewer cells than the row needs: not a fare answer.
  const auto cells = ParseFareAnswer(*text);
  if (!cells) return Failed(QueryFailureKind::kNotThisAnswer, QueryStep::kFares);
  return FareRowOf(row_caption, *cells);
}

// Makes two posts: the fare query needs the code and caption of the train's row, which only the
// ticket answer supplies. The second is not sent when the first fails or the train is not found.
std::variant<FareRow, QueryFailure> QueryFares(const FormPost& post, std::string_view service_base,
                                               const RouteAndDay& route, std::string_view train_code) {
  auto tickets = PostTickets(post, service_base, route);
  if (auto* failure = std::get_if<QueryFailure>(&tickets)) return std::move(*failure);
  // The first row of the train is the one the window would choose.
  std::optional<RemainingTicketRow> row;
  bool listed_without_code = false;
  ScanRemainingTicketAnswer(std::get<TicketAnswer>(tickets).Text, [&](RemainingTicketCells cells) {
    if (!row && cells[kTrainCodeCell] == train_code) row.emplace(cells.begin(), cells.end());
    // A row with an empty code cell can still show the train in its first shown cell. It cannot be
    // queried, but remembering it lets the failure say that the train is listed without a code.
    listed_without_code = listed_without_code || (cells[kTrainCodeCell].empty() && cells[kFirstShownCell] == train_code);
  });
  if (!row) {
    return Failed(listed_without_code ? QueryFailureKind::kTrainListedWithoutCode : QueryFailureKind::kTrainNotListed,
                  QueryStep::kTickets);
  }
  auto fares = PostFares(post, service_base, route, (*row)[kTrainCodeCell], (*row)[kFirstShownCell]);
  if (auto* failure = std::get_if<QueryFailure>(&fares)) return std::move(*failure);
  return FareRowOfCells(std::move(std::get<TStringArray>(fares)));
}

// ---- Sales agencies

std::optional<AgencyPlace> AgencyPlaceOfCity(std::string_view city) {
  auto province = ProvinceOfCity(city);
  // The agency query needs a province as well, so a city without a known one gives no place.
  if (!province) return std::nullopt;
  return AgencyPlace{std::move(*province), std::string(city)};
}

std::string CityOfStation(std::string_view station) {
  // As the station menu's items read their caption, the name and " 代售点": up to the first blank.
  return TrimBlanks(station.substr(0, station.find(' ')));
}

std::variant<AgencyAnswer, QueryFailure> PostAgencies(const FormPost& post, std::string_view service_base,
                                                      const AgencyPlace& place) {
  auto answer =
      Posted(QueryStep::kAgencies, [&] { return PostAgencyQuery(post, service_base, place.Province, place.City); });
  if (auto* failure = std::get_if<QueryFailure>(&answer)) return std::move(*failure);
  auto& text = std::get<0>(answer);
  if (!text) return Failed(QueryFailureKind::kRefused, QueryStep::kAgencies);
  if (!HoldsAgencyMarks(*text)) return Failed(QueryFailureKind::kNotThisAnswer, QueryStep::kAgencies);
  return AgencyAnswer{std::move(*text)};
}

std::size_t ScanAgencies(AgencyAnswer& answer, std::string_view filter,
                         const std::function<void(const AgencyRowView&)>& on_row) {
  return ScanAgencyAnswer(answer.Text, filter, [&](AgencyCells cells) {
    // The fourth cell is passed twice, as text and as a number, so it can still be shown when it
    // is not a whole number.
    on_row(AgencyRowView{cells[0], cells[1], cells[2], cells[3], WholeNumberOf(cells[3])});
  });
}

// ---- Timetable

TimetableStop TimetableStopOf(const std::array<std::string_view, 8>& cells) {
  TimetableStop stop;
  stop.TrainCode = cells[0];
  stop.StopNumberText = cells[1];
  // Here and below the cell's text is kept beside its value, so a cell that does not read loses
  // only the value.
  stop.StopNumber = WholeNumberOf(cells[1]);
  stop.Station = cells[2];
  stop.Arrive = cells[3];
  stop.Depart = cells[4];
  stop.StopText = cells[5];
  stop.StopMinutes = StopMinutesOf(cells[5]);
  stop.RunningTime = cells[6];
  stop.RunningMinutes = DurationMinutes(cells[6]);
  stop.DistanceText = cells[7];
  // "12" fills both distances, "12.5" only DistanceKm.
  stop.DistanceWholeKm = WholeNumberOf(cells[7]);
  stop.DistanceKm = DecimalOf(cells[7]);
  return stop;
}

std::variant<std::size_t, QueryFailure> QueryTimetable(const FormPost& post, std::string_view timetable_base,
                                                       std::string_view train_code,
                                                       const std::function<void(const TimetableStop&)>& on_stop) {
  auto answer =
      Posted(QueryStep::kTimetable, [&] { return PostTimetableQuery(post, timetable_base, train_code); });
  if (auto* failure = std::get_if<QueryFailure>(&answer)) return std::move(*failure);
  std::string& text = std::get<0>(answer);
  // Tested before the scan, so that on_stop is never called for a page of another kind.
  if (!HoldsTimetableMarks(text)) return Failed(QueryFailureKind::kNotThisAnswer, QueryStep::kTimetable);
  std::size_t stops = 0;
  const bool has_data = ScanTimetableAnswer(text, [&](TimetableCells cells) {
    ++stops;
    on_stop(TimetableStopOf(cells));
  });
  // Unlike the other queries, the post returns plain text with no sign of refusal; only the scan
  // tells whether the page holds data for the train.
  if (!has_data) return Failed(QueryFailureKind::kRefused, QueryStep::kTimetable);
  return stops;
}

}  // namespace morvane
