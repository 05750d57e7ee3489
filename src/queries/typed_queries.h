#pragma once

// One function per query from typed input to typed rows, for every front door: post through a
// FormPost, trim, the refusal, the answer's marks, the cut, and the rows read as values (times,
// counts, fares) beside their text. A failure comes back typed; each front door words it. Texts
// are working text (GBK) as the service wrote them; the views of a row are valid during the call
// that hands the row over.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "queries/remaining_ticket_query.h"
#include "queries/route_and_day.h"
#include "queries/service_requests.h"
#include "queries/ticket_facts.h"
#include "queries/ticket_filter.h"
#include "web/form_post_client.h"

namespace morvane {

enum class QueryFailureKind {
  kExchangeFailed,  // the post failed; Detail holds why
  kCancelled,       // the caller gave the post up
  kRefused,         // the service's "no"; the timetable site's page without data
  kNotThisAnswer,   // the answer lacks every mark of its kind of answer
  kTrainNotListed,          // fares: the remaining-ticket answer does not list the train
  kTrainListedWithoutCode,  // fares: listed, but its caption gives no code to ask with
};

// Which exchange of a query failed: the fare query asks the remaining tickets first.
enum class QueryStep { kTickets, kFares, kAgencies, kTimetable };

struct QueryFailure {
  QueryFailureKind Kind = QueryFailureKind::kExchangeFailed;
  QueryStep Step = QueryStep::kTickets;
  std::string Detail;  // the exchange's failure text (kExchangeFailed)
  PostFailureKind Exchange = PostFailureKind::kOther;  // kExchangeFailed: how it failed
};

// A post that threw, as a failure of the step (for a front door that posts on its own).
QueryFailure FailureOfPost(const PostFailure& failure, QueryStep step);

// What a window tells the user of a failure, UTF-8: first_line (the program's own first line,
// "获取数据失败！"), then what happened in Chinese, then the technical text where there is one.
// Empty for kCancelled: the user asked for it.
std::string QueryFailureMessage(std::string_view first_line, const QueryFailure& failure);

// ---- Remaining tickets

struct TicketSeat {
  std::string_view Text;
  SeatCell Read;
};

// A row of the remaining-ticket list: views into the answer's bytes, and its values read from
// them when asked (a table that prints the cells as they are pays for no reading).
struct TicketRow {
  RemainingTicketCells Cells;  // the whole row, 18 cells or more, for the list's columns
  std::string_view TrainCode;  // empty when the caption gives none
  std::string_view Caption;
  std::string_view FromStation;
  std::string_view ToStation;
  std::string_view Depart;
  std::string_view Arrive;
  std::string_view Duration;

  char TrainType() const { return TrainTypeOf(TrainCode); }
  std::optional<RouteEnds> Ends() const { return RouteEndsOfCaption(Caption); }
  std::optional<int> DepartMinutes() const { return ClockMinutes(Depart); }  // after midnight
  std::optional<int> ArriveMinutes() const { return ClockMinutes(Arrive); }  // on the arrival's day
  std::optional<int> DurationMinutes() const { return morvane::DurationMinutes(Duration); }
  std::optional<int> ArrivalDayOffset() const { return morvane::ArrivalDayOffset(Depart, Duration); }
  // The seat class at place seat_class of kSeatClasses.
  TicketSeat Seat(std::size_t seat_class) const {
    const std::string_view cell = Cells[kFirstSeatCell + seat_class];
    return {cell, ReadSeatCell(cell)};
  }
  // Seats left in one of classes (places in kSeatClasses); in any class when classes is empty.
  bool HasSeatsIn(std::span<const std::size_t> classes) const;
};

TicketRow TicketRowOf(RemainingTicketCells cells);

// The classes of the row (of classes; all when empty) with seats left and what is left, UTF-8,
// joined by separator: "一等座 18 二等座 有".
std::string SeatsLeftText(const TicketRow& row, std::span<const std::size_t> classes = {},
                          std::string_view separator = " ");

// An answer of the remaining-ticket query that holds its marks, trimmed; cut with ScanTickets.
struct TicketAnswer {
  std::string Text;
};

// The query posted and its answer checked.
std::variant<TicketAnswer, QueryFailure> PostTickets(const FormPost& post, std::string_view service_base,
                                                     const RouteAndDay& route);

// The answer's caption first, then every row as it is cut, in the answer's own bytes (left in an
// unspecified state): a huge answer costs no second copy. Returns the number of rows.
std::size_t ScanTickets(TicketAnswer& answer, const std::function<void(std::string_view caption)>& on_caption,
                        const std::function<void(const TicketRow&)>& on_row);

struct ShownTickets {
  std::size_t InAnswer = 0;  // the rows of the answer
  std::size_t Shown = 0;     // those handed on
};

// ScanTickets with the rows the filter keeps, in its order and up to its limit. Without an order
// the rows go on as they are cut; with one only the kept rows are stored until the end.
ShownTickets ScanFilteredTickets(TicketAnswer& answer, const TicketFilter& filter,
                                 const std::function<void(std::string_view caption)>& on_caption,
                                 const std::function<void(const TicketRow&)>& on_row);

// Both in one: the rows, or why there are none.
std::variant<std::size_t, QueryFailure> QueryTickets(const FormPost& post, std::string_view service_base,
                                                     const RouteAndDay& route,
                                                     const std::function<void(std::string_view caption)>& on_caption,
                                                     const std::function<void(const TicketRow&)>& on_row);

// ---- Fares

// A class's fare: yuan, or for the sleepers one fare a berth (upper, middle, lower; upper and
// lower for the soft sleepers), each nothing where its text does not read as one.
struct FareOfClass {
  std::string Text;
  std::optional<double> Yuan;              // classes without berths
  std::vector<std::optional<double>> Berths;  // sleepers: one per berth, upper first
};

// Berths of a class: 3 for the hard sleeper, 2 for the soft sleepers, 0 for the rest.
std::size_t BerthsOfClass(std::size_t seat_class);

struct FareRow {
  TStringArray Cells;  // the fare list's row: 12 shown columns and the hidden one
  std::string TrainCode;
  std::string Caption;
  std::string FromStation;
  std::string ToStation;
  std::array<FareOfClass, kSeatClasses.size()> Fares;
};

// The fare list's row (FareRowOf) read as values.
FareRow FareRowOfCells(TStringArray cells);

// The fare query of a train of the route and day's ticket list: the fare list's row, the ticket
// row's caption (row_caption) first, or why there is none. The window asks it for the row chosen.
std::variant<TStringArray, QueryFailure> PostFares(const FormPost& post, std::string_view service_base,
                                                   const RouteAndDay& route, std::string_view train_code,
                                                   std::string_view row_caption);

// The remaining tickets of the route and day, the first row of the train (as the window's user
// would choose it), then its fare query. One FormPost for both, so cookies of the first go with
// the second where the caller's client keeps them.
std::variant<FareRow, QueryFailure> QueryFares(const FormPost& post, std::string_view service_base,
                                               const RouteAndDay& route, std::string_view train_code);

// ---- Sales agencies

// Where an agency query asks: the province whose city list holds the city.
struct AgencyPlace {
  std::string Province;
  std::string City;
};

// The window's lookup: the first province whose city list holds city (trimmed), a part of a
// city's name too. Nothing for an empty city or one no list holds.
std::optional<AgencyPlace> AgencyPlaceOfCity(std::string_view city);

// The city a station's agencies are asked for: the station's name up to its first blank.
std::string CityOfStation(std::string_view station);

struct AgencyRowView {
  std::string_view Name;
  std::string_view Address;
  std::string_view Hours;
  std::string_view WindowsText;
  std::optional<long> Windows;
};

// An answer of the agency query that holds its marks, trimmed; cut with ScanAgencies.
struct AgencyAnswer {
  std::string Text;
};

std::variant<AgencyAnswer, QueryFailure> PostAgencies(const FormPost& post, std::string_view service_base,
                                                      const AgencyPlace& place);

// Rows as they are cut (with a filter, only those whose address holds it), in the answer's own
// bytes, where their views stay valid while the answer lives; the count.
std::size_t ScanAgencies(AgencyAnswer& answer, std::string_view filter,
                         const std::function<void(const AgencyRowView&)>& on_row);

// ---- Timetable

struct TimetableStop {
  std::string_view TrainCode;
  std::string_view StopNumberText;
  std::optional<long> StopNumber;
  std::string_view Station;
  std::string_view Arrive;
  std::string_view Depart;
  std::string_view StopText;
  std::optional<long> StopMinutes;
  std::string_view RunningTime;
  std::optional<int> RunningMinutes;
  std::string_view DistanceText;
  std::optional<long> DistanceWholeKm;  // a whole number as the page writes it
  std::optional<double> DistanceKm;     // with a fraction, or whole
};

TimetableStop TimetableStopOf(const std::array<std::string_view, 8>& cells);

// The stops of a train (typed code: trimmed by the address, not empty), as they are cut; the
// count, which may be 0 for a page with data and no stop.
std::variant<std::size_t, QueryFailure> QueryTimetable(const FormPost& post, std::string_view timetable_base,
                                                       std::string_view train_code,
                                                       const std::function<void(const TimetableStop&)>& on_stop);

// "298.0", "1610": a number with an optional fraction, no sign or exponent; nothing otherwise.
std::optional<double> DecimalOf(std::string_view text);
// A whole number of up to nine digits, nothing else.
std::optional<long> WholeNumberOf(std::string_view text);

}  // namespace morvane
