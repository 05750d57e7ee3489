// The fare query of the main window: one row of fares for the selected train.

#include <QAction>

#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/fare_query.h"
#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

constexpr int kTrainCodeSubItem = 14;

// Enables the item again on every way out, a failed request included.
class ActionDisabled final {
 public:
  explicit ActionDisabled(QAction* action) : action_(action) { action_->setEnabled(false); }
  ~ActionDisabled() { action_->setEnabled(true); }
  ActionDisabled(const ActionDisabled&) = delete;
  ActionDisabled& operator=(const ActionDisabled&) = delete;

 private:
  QAction* action_;
};

}  // namespace

void TForm1::N1Click(QObject* sender) {
  if (sender == menus_.N25) {
    // From the tree, only for a chosen train node.
    if (!Panel1->IsTrainChosen()) return;
  }
  fare_list_->List()->Clear();
  const int row = Query.SelectedTrainIndex;
  if (row == -1 || !Query.Route) return;
  const ReportListView& tickets = *ticket_list_->List();
  const std::string train_code(tickets.SubItem(row, kTrainCodeSubItem));
  const std::string train_title(tickets.Caption(row));

  std::variant<TStringArray, QueryFailure> fares;
  {
    const ActionDisabled disabled(menus_.N1);
    fares = PostFares(WaitingPost(), services_.TicketServiceBase, *Query.Route, train_code, train_title);
  }
  if (const auto* failure = std::get_if<QueryFailure>(&fares)) {
    // A query the user gave up ends quietly; the status bar says so.
    if (failure->Kind != QueryFailureKind::kCancelled) {
      seams_.dialogs.Warning(QtTextFromUtf8(QueryFailureMessage("获取数据失败！", *failure)));
    }
    return;
  }
  fare_list_->List()->SetRows(TextRows{std::move(std::get<TStringArray>(fares))});
}

}  // namespace morvane
