/*
 * Shows the trains of a result table as a tree of groups, categories and trains, in a panel that
 * can be dragged about inside its parent. ShowTrains builds the groups from the rows and gives
 * both to the model, which keeps only row numbers for the trains and reads their captions from the
 * shared rows when asked. The view's choice leaves through NodeChanged, whether it comes from the
 * mouse, the keyboard or a branch that was folded. The model tells the three levels apart by the
 * internal id of an index, so index, parent, rowCount and data must agree on that scheme.
 */
#include "widgets/analysis_panel_widget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_facts.h"

namespace morvane {

// Counts the ancestors: 0 for a group, 1 for a category, 2 for a train.
int NodeLevel(const QModelIndex& node) {
  int level = 0;
  for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) ++level;
  return level;
}

AnalysisTreeModel::AnalysisTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// Groups and rows must belong together, because the categories hold row numbers into rows. The
// reset makes views drop every index they got before; an old id could otherwise point into the new
// tables. Null rows become an empty table, so that rows_ can be read without a check.
void AnalysisTreeModel::SetTree(std::vector<AnalysisGroup> groups, std::shared_ptr<const TextRows> rows) {
  beginResetModel();
  groups_ = std::move(groups);
  rows_ = rows ? std::move(rows) : std::make_shared<const TextRows>();
  group_texts_.clear();
  category_texts_.clear();
  first_category_id_.clear();
  category_places_.clear();
  for (std::size_t group = 0; group < groups_.size(); ++group) {
    group_texts_.push_back(QtText(groups_[group].Text));
    std::vector<QString>& texts = category_texts_.emplace_back();
    // Taken before the group's categories are added, so it is the id for trains of its first
    // category. With groups of 2 and 3 categories the values are kFirstCategoryId and
    // kFirstCategoryId + 2.
    first_category_id_.push_back(kFirstCategoryId + category_places_.size());
    for (std::size_t category = 0; category < groups_[group].Categories.size(); ++category) {
      texts.push_back(QtText(groups_[group].Categories[category].Text));
      category_places_.push_back({group, category});
    }
  }
  endResetModel();
}

void AnalysisTreeModel::Clear() { SetTree({}, nullptr); }

// Ids are 0 for a group, 1 + group number for a category, and kFirstCategoryId + the category's
// running number over all groups for a train. Groups and categories therefore give null here. The
// number of groups must stay below kFirstCategoryId, or category ids would run into train ids.
const AnalysisTreeModel::CategoryPlace* AnalysisTreeModel::PlaceOfId(quintptr id) const {
  if (id < kFirstCategoryId || id - kFirstCategoryId >= category_places_.size()) return nullptr;
  return &category_places_[id - kFirstCategoryId];
}

// Gives the category that holds a train node, not the category of a category node. Indexes of
// another model are refused, since their ids mean nothing here.
const AnalysisCategory* AnalysisTreeModel::CategoryOf(const QModelIndex& node) const {
  const CategoryPlace* place = node.isValid() && node.model() == this ? PlaceOfId(node.internalId()) : nullptr;
  return place == nullptr ? nullptr : &groups_[place->group].Categories[place->category];
}

int AnalysisTreeModel::TrainRow(const QModelIndex& node) const {
  const AnalysisCategory* category = CategoryOf(node);
  if (category == nullptr || node.row() < 0 || static_cast<std::size_t>(node.row()) >= category->Rows.size()) {
    return -1;
  }
  return static_cast<int>(category->Rows[static_cast<std::size_t>(node.row())]);
}

// The result is a view that owns no text; whoever keeps a caption beyond the next SetTree must
// copy it, as TrainOf does.
std::string_view AnalysisTreeModel::TrainCaption(const QModelIndex& node) const {
  const int row = TrainRow(node);
  return row < 0 ? std::string_view() : rows_->Cell(static_cast<std::size_t>(row), 0);
}

// A train as parent ends at the first test, because rowCount gives 0 for it; the code below sees
// only the root, a group or a category.
QModelIndex AnalysisTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column != 0 || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, 0, quintptr{0});
  if (parent.internalId() == 0) {
    // A category: its parent is group parent.row().
    return createIndex(row, 0, quintptr{1} + static_cast<quintptr>(parent.row()));
  }
  const quintptr group = parent.internalId() - 1;
  return createIndex(row, 0, first_category_id_[group] + static_cast<quintptr>(parent.row()));
}

// Undoes index. With groups of 2 and 3 categories, a train in the second category of the second
// group has id kFirstCategoryId + 3; its place is {1, 1}, so its parent is row 1 with id 2, and
// the parent of that is row 1 with id 0.
QModelIndex AnalysisTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  const quintptr id = child.internalId();
  if (id < kFirstCategoryId) return createIndex(static_cast<int>(id - 1), 0, quintptr{0});
  const CategoryPlace* place = PlaceOfId(id);
  if (place == nullptr) return {};
  return createIndex(static_cast<int>(place->category), 0, quintptr{1} + place->group);
}

int AnalysisTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size());
  // Children hang from column 0 only, the one column index hands out.
  if (parent.column() != 0) return 0;
  if (parent.internalId() == 0) {
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row())].Categories.size());
  }
  if (parent.internalId() < kFirstCategoryId) {
    const std::size_t group = parent.internalId() - 1;
    return static_cast<int>(groups_[group].Categories[static_cast<std::size_t>(parent.row())].Rows.size());
  }
  return 0;  // a train has no children
}

int AnalysisTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant AnalysisTreeModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // Group and category texts were converted once in SetTree; a train's caption is converted on
  // each request, so that no second copy of all captions is held.
  if (index.internalId() == 0) return group_texts_[row];
  if (index.internalId() < kFirstCategoryId) return category_texts_[index.internalId() - 1][row];
  return QtText(TrainCaption(index));
}

Qt::ItemFlags AnalysisTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Without the last flag, expanding everything would keep a persistent index for every train.
  const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return index.internalId() < kFirstCategoryId ? flags : flags | Qt::ItemNeverHasChildren;
}

AnalysisPanelWidget::AnalysisPanelWidget(QWidget* parent, HandlerRunner run)
    : QFrame(parent), run_(std::move(run)) {
  setGeometry(304, 80, 265, 385);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
  QPalette colours = palette();
  // The light blue of an active caption's gradient.
  colours.setColor(QPalette::Window, QColor(185, 209, 234));
  setPalette(colours);
  setToolTip(Text("按住左键可以拖动"));

  GroupBox6 = Named(new QGroupBox(Text("车次分析"), this), "GroupBox6");
  GroupBox6->setGeometry(8, 8, 249, 313);
  TreeView1 = Named(new QTreeView(GroupBox6), "TreeView1");
  tree_ = new AnalysisTreeModel(TreeView1);
  TreeView1->setModel(tree_);
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every node is one line of text: the view then lays out a tree of millions of nodes quickly.
  TreeView1->setUniformRowHeights(true);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* tree_layout = new QVBoxLayout(GroupBox6);
  tree_layout->setContentsMargins(2, 2, 2, 2);
  tree_layout->addWidget(TreeView1);

  CheckBox1 = Named(new QCheckBox(Text("全部展开"), this), "CheckBox1");
  CheckBox1->setGeometry(8, 328, 97, 17);
  Button4 = Named(new QPushButton(Text("关闭"), this), "Button4");
  Button4->setGeometry(104, 344, 75, 25);

  // A press chooses the node under the mouse before anything acts on it, the right button's menu
  // too.
  TreeView1->viewport()->installEventFilter(this);
  // Has to come after setModel, which gives the view a new selection model; a later setModel would
  // leave this connection on the old one.
  connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { emit NodeChanged(current); });
  // The position arrives in viewport coordinates, not those of the view, hence the mapping through
  // the viewport.
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { emit MenuRequested(TreeView1->viewport()->mapToGlobal(at)); });
  connect(TreeView1, &QTreeView::collapsed, this, [this] { run_([this] { ChooseVisibleTreeNode(); }); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { run_([this] { CheckBox1Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { run_([this] { Button4Click(); }); });

  hide();
}

void AnalysisPanelWidget::ShowTrains(std::shared_ptr<const TextRows> rows) {
  if (!rows) rows = std::make_shared<const TextRows>();
  // The reader borrows rows by reference, so rows may be moved into the model only after the
  // groups are built.
  std::vector<AnalysisGroup> groups = BuildAnalysisTreeModel(rows->RowCount(), [&rows](std::size_t row) {
    return AnalysisRow{rows->Cell(row, ShownColumnOf(kFirstShownCell)), rows->Cell(row, ShownColumnOf(kDepartureCell)),
                       rows->Cell(row, ShownColumnOf(kArrivalCell))};
  });
  tree_->SetTree(std::move(groups), std::move(rows));
  // The model reset has dropped the expanded state, so the check box is applied anew to each tree.
  ApplyTreeExpansion();
  TreeView1->scrollToTop();  // a new tree opens at its top, not where the old one was scrolled
}

void AnalysisPanelWidget::Clear() { tree_->Clear(); }

// Nothing for a group, a category or an invalid node, which keeps them apart from a train whose
// caption is empty.
std::optional<std::string> AnalysisPanelWidget::TrainOf(const QModelIndex& node) const {
  if (tree_->TrainRow(node) < 0) return std::nullopt;
  return std::string(tree_->TrainCaption(node));
}

// Goes by the selection, whereas TrainsUnderCurrentNode goes by the current node.
bool AnalysisPanelWidget::IsTrainChosen() const {
  const QModelIndexList chosen = TreeView1->selectionModel()->selectedIndexes();
  return !chosen.isEmpty() && NodeLevel(chosen.front()) == 2;
}

// Walks the branch depth first with its own stack. A train as current node gives just itself, a
// category without trains adds nothing.
std::vector<std::string> AnalysisPanelWidget::TrainsUnderCurrentNode() const {
  std::vector<std::string> trains;
  const QModelIndex node = TreeView1->currentIndex();
  if (!node.isValid()) return trains;
  std::vector<QModelIndex> pending{node};
  while (!pending.empty()) {
    const QModelIndex at = pending.back();
    pending.pop_back();
    if (tree_->TrainRow(at) >= 0) {
      trains.emplace_back(tree_->TrainCaption(at));
      continue;
    }
    // Pushed last to first, so that the first child is popped first and the trains come out in the
    // order of the tree.
    for (int child = tree_->rowCount(at) - 1; child >= 0; --child) pending.push_back(tree_->index(child, 0, at));
  }
  return trains;
}

void AnalysisPanelWidget::CheckBox1Click() { ApplyTreeExpansion(); }

void AnalysisPanelWidget::Button4Click() { hide(); }

void AnalysisPanelWidget::ApplyTreeExpansion() {
  if (CheckBox1->isChecked()) {
    TreeView1->expandAll();
  } else {
    TreeView1->collapseAll();
    // With every branch folded, a chosen train or category hands the choice to its group.
    ChooseVisibleTreeNode();
  }
}

void AnalysisPanelWidget::ChooseVisibleTreeNode() {
  const QModelIndex chosen = TreeView1->currentIndex();
  if (!chosen.isValid()) return;
  // A node hidden in a collapsed branch is no longer the tree's choice: as in the Windows tree, the
  // collapsed node that still shows takes it over, through the change signal.
  QModelIndex shown = chosen;
  // Runs up to the root without stopping early, so the topmost collapsed ancestor wins: if
  // category and group are both collapsed, shown is first the category, then the group.
  for (QModelIndex above = chosen.parent(); above.isValid(); above = above.parent()) {
    if (!TreeView1->isExpanded(above)) shown = above;
  }
  if (shown != chosen) TreeView1->setCurrentIndex(shown);
}

// Sees the mouse events of the tree before the tree does. A left press is passed on, and the tree
// itself then chooses a node that was not current; right button events stop here.
bool AnalysisPanelWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != TreeView1->viewport()) return QFrame::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return QFrame::eventFilter(watched, event);
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const bool right = mouse->button() == Qt::RightButton;
  if (type == QEvent::MouseButtonPress && (right || mouse->button() == Qt::LeftButton)) {
    const QModelIndex node = TreeView1->indexAt(mouse->position().toPoint());
    // The list may have moved to another train since this node was chosen: choosing the node
    // again brings its train back, although the tree's current node does not change.
    if (node.isValid() && node == TreeView1->currentIndex()) emit NodeChanged(node);
    if (right) {
      // The tree never gets this press, so the node must be chosen here; the change signal then
      // reports it. For the node that is already current, the line above has done so.
      if (node.isValid() && node != TreeView1->currentIndex()) TreeView1->setCurrentIndex(node);
      return true;  // the menu follows; no drag, no expanding
    }
  }
  // The right button does nothing else in the tree.
  return right || QFrame::eventFilter(watched, event);
}

bool AnalysisPanelWidget::event(QEvent* event) {
  // A child without a hint of its own passes the hint request up to here; the drag hint is not
  // meant for the tree or the buttons.
  if (event->type() == QEvent::ToolTip &&
      childAt(static_cast<QHelpEvent*>(event)->pos()) != nullptr) {
    // Accepting the request keeps it from going on to the panel, whose own hint would appear over
    // the child; a hint still showing is removed.
    QToolTip::hideText();
    event->accept();
    return true;
  }
  return QFrame::event(event);
}

void AnalysisPanelWidget::mousePressEvent(QMouseEvent* event) {
  // Presses that a child passed on (a group box frame, say) do not start a drag.
  if (childAt(event->position().toPoint()) != nullptr || parentWidget() == nullptr) {
    event->ignore();
    return;
  }
  dragging_ = true;
  // The grabbed point in panel coordinates; mouseMoveEvent keeps it under the mouse.
  grab_offset_ = event->position().toPoint();
  event->accept();
}

void AnalysisPanelWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  const QWidget* area = parentWidget();
  // Worked out from the global position, because the panel moves during the drag and positions
  // relative to it would shift along.
  const QPoint wanted = area->mapFromGlobal(event->globalPosition().toPoint()) - grab_offset_;
  // Keeps the panel inside its parent: at a parent width of 800 and a panel width of 265, x stays
  // within 0 to 535. In a parent smaller than the panel the upper bound would be negative, which
  // std::clamp does not allow, so it is held at 0.
  const int x = std::clamp(wanted.x(), 0, std::max(0, area->width() - width()));
  const int y = std::clamp(wanted.y(), 0, std::max(0, area->height() - height()));
  move(x, y);
  event->accept();
}

void AnalysisPanelWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A release whose press did not start a drag is left to the parent.
  if (!dragging_) {
    event->ignore();
    return;
  }
  dragging_ = false;
  event->accept();
}

}  // namespace morvane
