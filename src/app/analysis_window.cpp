// The analysis panel's part in the main window: what a chosen tree node does to the window.

#include <QAction>
#include <QGroupBox>

#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/report_list_widget.h"

namespace morvane {

void TForm1::PlaceAnalysisPanel() {
  // The outer width, frame included, as the panel has always been placed.
  Panel1->move((frameGeometry().width() - Panel1->width()) / 2, GroupBox2->y());
}

void TForm1::TreeView1Change(const QModelIndex& node) {
  // The tree may move to no node at all while it is being emptied.
  if (!node.isValid()) return;
  const QString timetable = Text("列车时刻查询");
  const std::optional<std::string> train = Panel1->TrainOf(node);
  if (!train) {
    N32->setText(timetable);
    return;
  }
  N32->setText(LiteralCaption(QtText(TrainCodeOfCaption(*train))) + u' ' + timetable);

  for (int row = ListView1->RowCount() - 1; row >= 0; --row) {
    if (ListView1->IsRowSelected(row)) ListView1->SetRowSelected(row, false);
  }
  for (int row = ListView1->RowCount() - 1; row >= 0; --row) {
    if (ListView1->Caption(row) != *train) continue;
    ListView1->setFocus();
    ListView1->SetRowSelected(row, true);
    ListView1->SetCurrentRow(row);  // the keyboard goes on from the chosen train
    ListView1->ScrollToRow(row);
  }
}

void TForm1::N29Click() { Panel1->show(); }

}  // namespace morvane
