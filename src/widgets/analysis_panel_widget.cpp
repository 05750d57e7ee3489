#include "widgets/analysis_panel_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "platform/qt_text.h"

namespace morvane {

int NodeLevel(const QModelIndex& node) {
  int level = 0;
  for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) ++level;
  return level;
}

AnalysisTreeModel::AnalysisTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void AnalysisTreeModel::SetTree(std::vector<AnalysisGroup> groups, std::shared_ptr<const TextRows> rows) {
  beginResetModel();
  groups_ = std::move(groups);
  rows_ = rows ? std::move(rows) : std::make_shared<const TextRows>();
  group_texts_.clear();
  category_texts_.clear();
  first_category_id_.clear();
  quintptr next_id = kFirstCategoryId;
  for (const AnalysisGroup& group : groups_) {
    group_texts_.push_back(QtText(group.Text));
    std::vector<QString>& texts = category_texts_.emplace_back();
    for (const AnalysisCategory& category : group.Categories) texts.push_back(QtText(category.Text));
    first_category_id_.push_back(next_id);
    next_id += group.Categories.size();
  }
  endResetModel();
}

void AnalysisTreeModel::Clear() { SetTree({}, nullptr); }

const AnalysisCategory* AnalysisTreeModel::CategoryOfId(quintptr id) const {
  if (id < kFirstCategoryId) return nullptr;
  for (std::size_t group = groups_.size(); group-- > 0;) {
    if (id >= first_category_id_[group]) {
      const std::size_t category = id - first_category_id_[group];
      const std::vector<AnalysisCategory>& categories = groups_[group].Categories;
      return category < categories.size() ? &categories[category] : nullptr;
    }
  }
  return nullptr;
}

const AnalysisCategory* AnalysisTreeModel::CategoryOf(const QModelIndex& node) const {
  return node.isValid() && node.model() == this ? CategoryOfId(node.internalId()) : nullptr;
}

int AnalysisTreeModel::TrainRow(const QModelIndex& node) const {
  const AnalysisCategory* category = CategoryOf(node);
  if (category == nullptr || node.row() < 0 || static_cast<std::size_t>(node.row()) >= category->Rows.size()) {
    return -1;
  }
  return static_cast<int>(category->Rows[static_cast<std::size_t>(node.row())]);
}

std::string_view AnalysisTreeModel::TrainCaption(const QModelIndex& node) const {
  const int row = TrainRow(node);
  return row < 0 ? std::string_view() : rows_->Cell(static_cast<std::size_t>(row), 0);
}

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

QModelIndex AnalysisTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  const quintptr id = child.internalId();
  if (id < kFirstCategoryId) return createIndex(static_cast<int>(id - 1), 0, quintptr{0});
  for (std::size_t group = groups_.size(); group-- > 0;) {
    if (id >= first_category_id_[group]) {
      return createIndex(static_cast<int>(id - first_category_id_[group]), 0, quintptr{1} + group);
    }
  }
  return {};
}

int AnalysisTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size());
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

AnalysisPanelWidget::AnalysisPanelWidget(QWidget* parent) : QFrame(parent) {}

bool AnalysisPanelWidget::event(QEvent* event) {
  // A child without a hint of its own passes the hint request up to here; the drag hint is not
  // meant for the tree or the buttons.
  if (event->type() == QEvent::ToolTip &&
      childAt(static_cast<QHelpEvent*>(event)->pos()) != nullptr) {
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
  grab_offset_ = event->position().toPoint();
  event->accept();
}

void AnalysisPanelWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  const QWidget* area = parentWidget();
  const QPoint wanted = area->mapFromGlobal(event->globalPosition().toPoint()) - grab_offset_;
  const int x = std::clamp(wanted.x(), 0, std::max(0, area->width() - width()));
  const int y = std::clamp(wanted.y(), 0, std::max(0, area->height() - height()));
  move(x, y);
  event->accept();
}

void AnalysisPanelWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  dragging_ = false;
  event->accept();
}

}  // namespace morvane
