// The analysis panel's part in the main window: what a chosen tree node does to the window.

#include <QAction>

#include "app/main_window.h"
#include "lists/main_window_layout.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_facts.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/day_cells_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

void TForm1::PlaceAnalysisPanel() {
  // Centred on the outer width, frame included, as the panel has always been placed, but clear
  // of the times a traveller reads a train by.
  const ReportListView& tickets = *ticket_list_->List();
  const int last_time = ShownColumnOf(kTravelTimeCell);
  const QPoint times_end = tickets.viewport()->mapTo(
      centralWidget(), QPoint(tickets.columnViewportPosition(last_time) + tickets.columnWidth(last_time), 0));
  const int left =
      AnalysisPanelLeft(frameGeometry().width(), centralWidget()->width(), Panel1->width(), times_end.x() + 1);
  // Below the day cells where they show, so that the days stay in view.
  const int top = day_strip_->isVisible()
                      ? day_strip_->mapTo(centralWidget(), QPoint(0, day_strip_->height())).y() + 1
                      : ticket_list_->y();
  Panel1->move(left, top);
}

void TForm1::TreeView1Change(const QModelIndex& node) {
  // The tree may move to no node at all while it is being emptied.
  if (!node.isValid()) return;
  const QString timetable = Text("列车时刻查询");
  const std::optional<std::string> train = Panel1->TrainOf(node);
  if (!train) {
    menus_.N32->setText(timetable);
    return;
  }
  menus_.N32->setText(LiteralCaption(QtText(TrainCodeOfCaption(*train))) + u' ' + timetable);

  ReportListView& tickets = *ticket_list_->List();
  for (int row = tickets.RowCount() - 1; row >= 0; --row) {
    if (tickets.IsRowSelected(row)) tickets.SetRowSelected(row, false);
  }
  for (int row = tickets.RowCount() - 1; row >= 0; --row) {
    if (tickets.Caption(row) != *train) continue;
    tickets.setFocus();
    tickets.SetRowSelected(row, true);
    tickets.SetCurrentRow(row);  // the keyboard goes on from the chosen train
    tickets.ScrollToRow(row);
  }
}

void TForm1::N29Click() { Panel1->show(); }

}  // namespace morvane
