#pragma once

// Generated remaining-ticket answers of the demo service. Pure and deterministic: the same
// stations and day always give the same page.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// True for a name of the station list (UTF-8).
bool IsKnownStation(std::string_view name_utf8);

// Seat columns in the order of the grid: 硬座, 软座, 硬卧, 软卧, 特等座, 一等座, 二等座, 高级软卧, 无座.
inline constexpr std::size_t kSeatColumnCount = 9;

// A train as the remaining-ticket page lists it, for the other answers about the same trains.
struct ListedTrain {
  std::string code;
  std::array<bool, kSeatColumnCount> seats{};  // the classes it carries
};

// The trains of the remaining-ticket page of two known stations, in page order, the commented-out
// ones left out. The same on every day; none for two equal stations.
std::vector<ListedTrain> ListedTrains(std::string_view from_utf8, std::string_view to_utf8);

// How a listed train runs between the two stations of its page, for the timetable answers.
struct ListedRun {
  std::string code;
  std::string origin;    // the route its caption shows; both empty when the caption shows none
  std::string terminus;
  int departure = 0;  // minutes after midnight, from the first station
  int duration = 0;   // minutes to the second station
};

// The runs of the trains ListedTrains gives, in the same order.
std::vector<ListedRun> ListedRuns(std::string_view from_utf8, std::string_view to_utf8);

// How many different codes the pages of all station pairs together can list: a reader that
// collects codes pair by pair may stop once it has this many.
std::size_t PossibleTrainCodeCount();

// The distance the generated timetables assume between two stations; the same both ways.
int RouteDistanceKm(std::string_view from_utf8, std::string_view to_utf8);

// The answer page (UTF-8) for two known stations and a month (1-12) and day (1-31): a result
// caption and one grid row per train, as the ticket service writes them. Two equal stations give
// a short page without trains.
std::string BuildRemainingTicketPage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                     int day);

// The service's answer to a decoded remaining-ticket form: the page, or "no" for a malformed
// request or a station it does not know.
std::string AnswerRemainingTicketForm(const FormFields& fields);

}  // namespace morvane::demo
