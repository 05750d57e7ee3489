#pragma once

// A route and a day: what a remaining-ticket query, a fare query and a watch ask about, before
// any form field is made of it. The check of a route and day given as text (a person's date and
// station names) is here too, so that every front door reads them the same way and only names
// the arguments its own way.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/query_dates.h"
#include "queries/service_requests.h"

namespace morvane {

struct RouteAndDay {
  CivilDate Date;
  std::string From;  // station names, working text, trimmed, not encoded
  std::string To;
};

// The form fields of the route and day: two-digit month and day, the stations encoded.
TicketQuery TicketQueryOf(const RouteAndDay& route);

// "YYYY-MM-DD" naming a real calendar day; nothing otherwise.
std::optional<CivilDate> ParseIsoDate(std::string_view text);
// "2031-05-01"
std::string IsoDate(CivilDate date);

// How a front door names the arguments in its messages: "--from" on the command line, "from" for
// a tool's argument.
struct RouteArgumentNames {
  std::string_view Date;
  std::string_view From;
  std::string_view To;
};

// A person's text (UTF-8) as working text, untrimmed. Text that is not UTF-8, or that holds a
// character without a GBK form (it would go out as "?"), gives nothing and problem says so,
// naming the text by name ("--from") and what it is ("station names").
std::optional<std::string> WorkTextOfUtf8(std::string_view utf8, std::string_view name, std::string_view what,
                                          std::string& problem);

// Messages and notes are UTF-8 and may quote what the person typed as it is: a front door that
// writes to a terminal makes them safe there.
struct StationCheck {
  std::optional<std::string> Station;  // working text; nothing after a problem
  std::string Problem;
  std::optional<std::string> Note;      // the name was read as another station's reading
  bool Unlisted = false;                // the station list does not hold it; asked for anyway
  std::vector<std::string> Candidates;  // the problem of several fitting stations: them, UTF-8
};

// A station text (working text, trimmed, not empty), read as the station box's completion reads
// it: a name of the station list stays; Latin letters that name one station by pinyin or initials
// become that station, with a note; Latin letters that fit several are a problem listing them.
// Any other text stays, unlisted, since the service may know stations the list lacks.
StationCheck CheckStationName(const std::string& station, std::string_view name);

// A window's words, UTF-8, for a station box (box: its caption, "发站") whose text typed fits
// the candidates: names the box, the text and the stations, best match first (the first dozen of a
// long list).
std::string SeveralStationsMessage(std::string_view box, std::string_view typed, const std::vector<std::string>& candidates);
// A window's words for a query that failed or listed no train while it asked for these stations
// (UTF-8) that the station list lacks; empty for none.
std::string UnlistedStationsNote(const std::vector<std::string>& stations);

struct RouteAndDayText {
  std::optional<std::string_view> Date;  // "YYYY-MM-DD"; nothing when not given
  std::string_view From;                 // UTF-8 as given
  std::string_view To;
};

struct RouteAndDayCheck {
  std::optional<RouteAndDay> Route;    // nothing after a problem
  std::string Problem;                 // UTF-8
  std::vector<std::string> Notes;      // UTF-8, in order, also those before a problem
  std::vector<std::string> Unlisted;   // UTF-8: the stations the list does not hold
};

// The date one of the kQueryDayCount days from today on (or, for a watch that waits for a day's
// sale, up to latest_day_ahead days after today), both station names given, UTF-8 with a GBK
// form, and resolved as CheckStationName resolves them.
RouteAndDayCheck CheckRouteAndDayText(const RouteAndDayText& text, CivilDate today, const RouteArgumentNames& names,
                                      int latest_day_ahead = kQueryDayCount - 1);

}  // namespace morvane
