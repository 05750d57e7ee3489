// Several days at a glance: the day cells above the ticket list, filled by "多日余票" and chosen
// into the list.

#include <QMetaObject>
#include <algorithm>

#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/paced_requests.h"
#include "web/text_primitives.h"
#include "widgets/day_cells_widget.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

std::int64_t TForm1::DayCellsMinute() const {
  return std::chrono::duration_cast<std::chrono::minutes>(DayCellsNow().time_since_epoch()).count();
}

void TForm1::ShowDayCells() {
  if (day_cells_.Empty()) {
    day_strip_->hide();
    return;
  }
  day_strip_->ShowCells(day_cells_);
  day_strip_->show();
}

void TForm1::DayCellsClick() {
  const CivilDate today = seams_.clock.Today();
  RouteAndDay route{today, TrimBlanks(WorkTextOf(query_bar_->FromStation())),
                    TrimBlanks(WorkTextOf(query_bar_->ToStation()))};
  std::vector<std::string> unlisted;
  if (!ReadQueryStations(route, unlisted)) return;
  // Another route, or the same after midnight, starts over; the same route keeps its days until
  // this run gives them anew, so that a run given up still has the days it did not reach.
  if (!day_cells_.Holds(route.From, route.To) || day_cells_.Cells().front().Date != today) {
    day_cells_.Begin(route.From, route.To, today);
    // The list's day is marked when the list shows this route.
    if (Query.Route && Query.Route->From == route.From && Query.Route->To == route.To &&
        ticket_list_->List()->RowCount() > 0) {
      day_cells_.SetShown(Query.Route->Date);
    }
  }
  ShowDayCells();

  RunSeveralRequests([&](const FormPost& post, const PostCancel& cancel, const WaitProgress& progress) {
    QueryTicketDays(post, services_.TicketServiceBase, route, kQueryDayCount, SystemPacingClock(), &cancel, progress,
                    [&](TicketDay& day) {
                      // Each day shows as it comes in: taken on the window's thread.
                      QMetaObject::invokeMethod(
                          day_strip_,
                          [this, day = std::move(day), minute = DayCellsMinute()] {
                            day_cells_.Take(day, minute);
                            ShowDayCells();
                          },
                          Qt::QueuedConnection);
                    });
  });
  ShowDayCells();
  // No day answered: most likely the service, said once as the ticket query says it.
  const auto& cells = day_cells_.Cells();
  const auto failed = std::find_if(cells.begin(), cells.end(),
                                   [](const DayCell& cell) { return cell.State == DayCellState::kFailed; });
  const bool answered = std::any_of(cells.begin(), cells.end(),
                                    [](const DayCell& cell) { return cell.State == DayCellState::kAnswered; });
  if (!answered && failed != cells.end()) {
    std::string message = failed->Failure;
    const std::string note = UnlistedStationsNote(unlisted);
    if (!note.empty()) message.append("\n").append(note);
    seams_.dialogs.Warning(QtTextFromUtf8(message));
  }
}

void TForm1::DayCellChosen(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= day_cells_.Cells().size()) return;
  const DayCell& cell = day_cells_.Cells()[static_cast<std::size_t>(index)];
  const CivilDate today = seams_.clock.Today();
  int item = 0;
  for (int day = 0; day < kQueryDayCount; ++day) {
    if (AddDays(today, day) == cell.Date) item = day + 1;
  }
  if (item == 0) {
    seams_.dialogs.Warning(Text("这一天已不在售票期内，请重新查询多日余票。"));
    return;
  }
  // The strip's route and the day, as the query bar shows a query.
  query_bar_->SetDayItem(item);
  query_bar_->SetStations(QtText(day_cells_.From()), QtText(day_cells_.To()));
  if (auto answer = day_cells_.FreshAnswer(cell.Date, DayCellsMinute())) {
    day_answer_ = TicketDay{cell.Date, std::move(*answer)};
  }
  Button1Click();
  day_answer_.reset();  // not taken where the query stopped before it posted
}

void TForm1::NoteTicketQuery(const std::variant<TicketAnswer, QueryFailure>& posted) {
  if (!Query.Route) return;
  const RouteAndDay& route = *Query.Route;
  if (!day_cells_.Holds(route.From, route.To)) {
    day_cells_.Clear();
  } else {
    day_cells_.Take(TicketDay{route.Date, posted}, DayCellsMinute());
    const bool listed = std::holds_alternative<TicketAnswer>(posted);
    day_cells_.SetShown(listed ? std::optional<CivilDate>(route.Date) : std::nullopt);
  }
  ShowDayCells();
}

}  // namespace morvane
