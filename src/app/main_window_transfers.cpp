// Plans with one change for the route and day of the query bar: the menu bar's "换乘方案", and the
// ticket list's when its trains are sold out or there are none.

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>

#include "app/main_window.h"
#include "app/transfer_plans_window.h"
#include "platform/qt_text.h"
#include "queries/paced_requests.h"
#include "queries/query_dates.h"
#include "queries/ticket_facts.h"
#include "queries/transfer_plans.h"
#include "watch/ticket_watch.h"
#include "web/text_primitives.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

// Every train of the list without a seat left in any class, or no train at all.
bool NoSeatsInList(const ReportListView& list) {
  for (int row = 0; row < list.RowCount(); ++row) {
    for (std::size_t seat = 0; seat < kSeatClasses.size(); ++seat) {
      const int sub_item = kFirstSeatCell + static_cast<int>(seat) - kFirstShownCell;
      if (ReadSeatCell(list.SubItem(row, sub_item)).Available.value_or(false)) return false;
    }
  }
  return true;
}

}  // namespace

void TForm1::AddTransferCommands(QMenuBar& bar, QAction& after_in_bar) {
  QAction* in_bar = Named(new QAction(Text("换乘方案"), &bar), "TransferPlans");
  const QList<QAction*> bar_items = bar.actions();
  const auto next = bar_items.indexOf(&after_in_bar) + 1;
  bar.insertAction(next < bar_items.size() ? bar_items[next] : nullptr, in_bar);

  QMenu* tickets = ticket_list_->Menu();
  QAction* in_list = Named(new QAction(Text("换乘方案"), tickets), "TransferPlans1");
  tickets->insertAction(tickets->findChild<QAction*>(QString::fromLatin1("N8")), in_list);
  connect(tickets, &QMenu::aboutToShow, this,
          [this, in_list] { in_list->setVisible(NoSeatsInList(*ticket_list_->List())); });
  for (QAction* item : {in_bar, in_list}) {
    connect(item, &QAction::triggered, this, [this] { Run([this] { TransferPlansClick(); }); });
  }
}

TransferPlansWindow& TForm1::TransferPlans() {
  if (transfer_plans_ == nullptr) {
    transfer_plans_ = new TransferPlansWindow(this);
    transfer_plans_->LegChosen = [this](const RouteAndDay& leg, const std::string& code) {
      Run([&] {
        WatchDefinition shown;
        static_cast<RouteAndDay&>(shown) = leg;
        ShowWatchedTrain(shown, code);
      });
    };
  }
  return *transfer_plans_;
}

void TForm1::TransferPlansClick() {
  // The route the query bar shows; queried first when it is not the list's.
  const int day_item = query_bar_->DayItem();
  const bool listed = Query.Route && day_item > 0 &&
                      Query.Route->Date == AddDays(seams_.clock.Today(), day_item - 1) &&
                      Query.Route->From == TrimBlanks(WorkTextOf(query_bar_->FromStation())) &&
                      Query.Route->To == TrimBlanks(WorkTextOf(query_bar_->ToStation()));
  if (!listed) {
    Button1Click();
    // A bad box or a failed query has had its message; the list has no caption then.
    if (!Query.Route || ticket_list_->title() == Text("余票信息")) return;
  }

  TransferSearchRequest request;
  request.Route = *Query.Route;
  request.MinimumChange = services_.MinimumChangeMinutes.value_or(kDefaultMinimumChangeMinutes);
  request.LastDayOnSale = AddDays(seams_.clock.Today(), kQueryDayCount - 1);
  TransferSearch search;
  const bool finished = RunSeveralRequests([&](const FormPost& post, const PostCancel& cancel, const WaitProgress& progress) {
    search = SearchTransfers(post, services_.TicketServiceBase, request, SystemPacingClock(), &cancel,
                             [&](std::size_t done, std::size_t total, const TransferQuery&) { progress(done, total); });
  });
  // Given up with Esc: the status bar says so.
  if (!finished || (search.Failure && search.Failure->Kind == QueryFailureKind::kCancelled)) return;
  if (search.Failure) {
    seams_.dialogs.Warning(QtTextFromUtf8(QueryFailureMessage("获取数据失败！", *search.Failure)));
    if (search.Queries.size() <= 1) return;
  }

  TransferPlansWindow& window = TransferPlans();
  window.ShowSearch(request, search);
  if (!window.isVisible()) {
    QRect place(QPoint(), window.size());
    place.moveCenter(frameGeometry().center());
    window.move(place.topLeft());
  }
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace morvane
