// The analysis panel of the main window: the tree of the last answer's trains and its commands.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QTreeView>

#include "widgets/analysis_panel_widget.h"
#include "analysis/train_analysis.h"
#include "app/main_window.h"
#include "widgets/report_list_widget.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"

namespace morvane {

void TForm1::BuildAnalysisTree() {
  // The train nodes show the list's own rows: the tree keeps them as long as it shows them.
  const std::shared_ptr<const TextRows> rows = ListView1->SharedRows();
  // Caption, then the departure and arrival times: sub-items 2 and 3.
  std::vector<AnalysisGroup> groups = BuildAnalysisTreeModel(
      rows->RowCount(), [&rows](std::size_t row) { return AnalysisRow{rows->Cell(row, 0), rows->Cell(row, 3), rows->Cell(row, 4)}; });
  analysis_tree_->SetTree(std::move(groups), rows);
  ApplyTreeExpansion();
  TreeView1->scrollToTop();  // a new tree opens at its top, not where the old one was scrolled
}

void TForm1::ApplyTreeExpansion() {
  if (CheckBox1->isChecked()) {
    TreeView1->expandAll();
  } else {
    TreeView1->collapseAll();
    ChooseVisibleTreeNode();
  }
}

void TForm1::PlaceAnalysisPanel() {
  // The outer width, frame included, as the panel has always been placed.
  Panel1->move((frameGeometry().width() - Panel1->width()) / 2, GroupBox2->y());
}

void TForm1::TreeView1Change(const QModelIndex& node) {
  // The tree may move to no node at all while it is being emptied.
  if (!node.isValid()) return;
  const QString timetable = QString::fromUtf8("列车时刻查询");
  if (NodeLevel(node) != 2) {
    N32->setText(timetable);
    return;
  }
  const std::string train(analysis_tree_->TrainCaption(node));
  N32->setText(LiteralCaption(QtText(TrainCodeOfCaption(train))) + u' ' + timetable);

  for (int row = ListView1->RowCount() - 1; row >= 0; --row) {
    if (ListView1->IsRowSelected(row)) ListView1->SetRowSelected(row, false);
  }
  for (int row = ListView1->RowCount() - 1; row >= 0; --row) {
    if (ListView1->Caption(row) != train) continue;
    ListView1->setFocus();
    ListView1->SetRowSelected(row, true);
    ListView1->SetCurrentRow(row);  // the keyboard goes on from the chosen train
    ListView1->ScrollToRow(row);
  }
}

void TForm1::CheckBox1Click() { ApplyTreeExpansion(); }

void TForm1::ChooseVisibleTreeNode() {
  const QModelIndex chosen = TreeView1->currentIndex();
  if (!chosen.isValid()) return;
  // A node hidden in a collapsed branch is no longer the tree's choice: as in the Windows tree, the
  // collapsed node that still shows takes it over, through the change handler.
  QModelIndex shown = chosen;
  for (QModelIndex above = chosen.parent(); above.isValid(); above = above.parent()) {
    if (!TreeView1->isExpanded(above)) shown = above;
  }
  if (shown != chosen) TreeView1->setCurrentIndex(shown);
}

void TForm1::Button4Click() { Panel1->hide(); }

void TForm1::N29Click() { Panel1->show(); }

}  // namespace morvane
