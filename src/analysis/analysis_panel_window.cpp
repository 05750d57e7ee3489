// The analysis panel of the main window: the tree of the last answer's trains and its commands.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QTreeWidget>

#include "analysis/analysis_panel_widget.h"
#include "analysis/train_analysis.h"
#include "app/main_window.h"
#include "app/report_list_widget.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"

namespace morvane {

namespace {

// Train nodes are found again by their exact bytes, so each item keeps its working text.
constexpr int kWorkTextRole = Qt::UserRole;

QTreeWidgetItem* ItemOf(const AnalysisNode& node) {
  auto* item = new QTreeWidgetItem(QStringList{QtText(node.Text)});
  item->setData(0, kWorkTextRole, QByteArray::fromStdString(node.Text));
  QList<QTreeWidgetItem*> children;
  children.reserve(static_cast<qsizetype>(node.Children.size()));
  for (const AnalysisNode& child : node.Children) children.push_back(ItemOf(child));
  // Children are attached before the item joins the tree, which keeps large trees quick to build.
  item->addChildren(children);
  return item;
}

}  // namespace

void TForm1::BuildAnalysisTree() {
  std::vector<AnalysisRow> rows;
  rows.reserve(static_cast<std::size_t>(ListView1->RowCount()));
  for (int row = 0; row < ListView1->RowCount(); ++row) {
    rows.push_back({ListView1->Caption(row), ListView1->SubItem(row, 2), ListView1->SubItem(row, 3)});
  }
  TreeView1->clear();
  QList<QTreeWidgetItem*> groups;
  for (const AnalysisNode& group : BuildAnalysisTreeModel(rows)) groups.push_back(ItemOf(group));
  TreeView1->addTopLevelItems(groups);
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

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
  // The tree may move to no node at all while it is being emptied.
  if (node == nullptr) return;
  const QString timetable = QString::fromUtf8("列车时刻查询");
  if (NodeLevel(node) != 2) {
    N32->setText(timetable);
    return;
  }
  const std::string train = node->data(0, kWorkTextRole).toByteArray().toStdString();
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
  QTreeWidgetItem* chosen = TreeView1->currentItem();
  if (chosen == nullptr) return;
  // A node hidden in a collapsed branch is no longer the tree's choice: as in the Windows tree, the
  // collapsed node that still shows takes it over, through the change handler.
  QTreeWidgetItem* shown = chosen;
  for (QTreeWidgetItem* above = chosen->parent(); above != nullptr; above = above->parent()) {
    if (!above->isExpanded()) shown = above;
  }
  if (shown != chosen) TreeView1->setCurrentItem(shown);
}

void TForm1::Button4Click() { Panel1->hide(); }

void TForm1::N29Click() { Panel1->show(); }

}  // namespace morvane
