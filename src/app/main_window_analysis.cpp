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
  Panel1->move((frameGeometry().width() - Panel1->width()) / 2, lists_.GroupBox2->y());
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

  for (int row = lists_.ListView1->RowCount() - 1; row >= 0; --row) {
    if (lists_.ListView1->IsRowSelected(row)) lists_.ListView1->SetRowSelected(row, false);
  }
  for (int row = lists_.ListView1->RowCount() - 1; row >= 0; --row) {
    if (lists_.ListView1->Caption(row) != *train) continue;
    lists_.ListView1->setFocus();
    lists_.ListView1->SetRowSelected(row, true);
    lists_.ListView1->SetCurrentRow(row);  // the keyboard goes on from the chosen train
    lists_.ListView1->ScrollToRow(row);
  }
}

void TForm1::N29Click() { Panel1->show(); }

}  // namespace morvane
