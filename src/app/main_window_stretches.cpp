// A longer stretch of the chosen train (LongerStretch1 on the list, LongerStretch4 on the tree):
// the search runs paced on the waiter's worker, its progress in the status bar, Esc gives it up;
// the stretches found show in their own window, whose command queries one in the list.

#include <QAction>

#include "app/longer_stretch_window.h"
#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/longer_stretch.h"
#include "queries/remaining_ticket_query.h"
#include "watch/ticket_watch.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// The list's sub-items of the stations the row's train boards and leaves at.
constexpr int kFromSubItem = 0;
constexpr int kToSubItem = 1;

QString ProblemMessage(const StretchProblem& problem, const QString& train) {
  switch (problem.Kind) {
    case StretchProblemKind::kTimetableFailed:
      return QtTextFromUtf8(QueryFailureMessage("获取数据失败！", problem.Timetable));
    case StretchProblemKind::kNoStops:
      return Text("没有该趟次数据！");
    case StretchProblemKind::kNotAStop:
      return Text("时刻表中 %1 次不经停 %2，无法查找更长区间。").arg(train, QtText(problem.Station));
    case StretchProblemKind::kWrongWay:
      return Text("时刻表中 %1 次的停靠顺序与所查区间相反，无法查找更长区间。").arg(train);
  }
  return {};
}

}  // namespace

void TForm1::LongerStretchClick(QObject* sender) {
  // From the tree, only for a chosen train node.
  if (sender != nullptr && sender->objectName() == QStringLiteral("LongerStretch4") && !Panel1->IsTrainChosen()) return;
  const int row = Query.SelectedTrainIndex;
  if (row == -1 || !Query.Route) return;
  const ReportListView& tickets = *ticket_list_->List();
  LongerStretchQuery query;
  query.TrainCode = TrainCodeOfCaption(tickets.Caption(row));
  if (query.TrainCode.empty()) return;
  query.Wanted = {Query.Route->Date, TrimBlanks(tickets.SubItem(row, kFromSubItem)),
                  TrimBlanks(tickets.SubItem(row, kToSubItem))};
  query.Today = seams_.clock.Today();

  std::optional<std::variant<LongerStretches, StretchProblem>> result;
  const bool finished = RunSeveralRequests([&](const FormPost& post, const PostCancel& cancel, const WaitProgress& progress) {
    result = FindLongerStretches(post, services_.TicketServiceBase, services_.TimetableServiceBase, query,
                                 SystemPacingClock(), &cancel, progress);
  });
  // Given up with Esc: it ends quietly, the status bar says so.
  if (!finished || !result) return;
  const QString train = QtText(query.TrainCode);
  if (const auto* problem = std::get_if<StretchProblem>(&*result)) {
    if (problem->Kind == StretchProblemKind::kTimetableFailed && problem->Timetable.Kind == QueryFailureKind::kCancelled) {
      return;
    }
    seams_.dialogs.Warning(ProblemMessage(*problem, train));
    return;
  }
  const LongerStretches& found = std::get<LongerStretches>(*result);
  if (found.Cancelled) return;
  if (stretch_window_ == nullptr) {
    stretch_window_ = new LongerStretchWindow(this, [this](const RouteAndDay& stretch, const std::string& code) {
      Run([this, stretch, code] {
        // Shown as a watch's train is: the day and stations set, the query run, the train chosen.
        WatchDefinition shown;
        static_cast<RouteAndDay&>(shown) = stretch;
        ShowWatchedTrain(shown, code);
      });
    });
  }
  stretch_window_->ShowStretches(found, query.TrainCode, query.SeatClasses);
  stretch_window_->show();
  stretch_window_->raise();
  stretch_window_->activateWindow();
}

}  // namespace morvane
