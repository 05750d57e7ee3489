#include "widgets/report_list_widget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/qt_text.h"

namespace morvane {

namespace {

// Row numbers touched by a selection change, ascending, each once.
std::vector<int> RowsOf(const QItemSelection& selection) {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Paints the hot row's background under its cells; selected rows keep their own highlight.
class HotRowDelegate final : public QStyledItemDelegate {
 public:
  explicit HotRowDelegate(const ReportListView* view) : QStyledItemDelegate(const_cast<ReportListView*>(view)), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() == view_->HotRow() && !(option.state & QStyle::State_Selected)) {
      QColor hot = option.palette.color(QPalette::Active, QPalette::Highlight);
      hot.setAlpha(48);
      painter->fillRect(option.rect, hot);
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  const ReportListView* view_;
};

// Cell text two pixels from the cell's edges, where the style keeps three: the ticket list's
// narrowest columns then show a three-character station name whole.
class CellMarginStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The style puts the text this far plus one pixel from each edge of the cell.
    if (metric == PM_FocusFrameHMargin) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One for every list; the application owns it.
QStyle* ReportListStyle() {
  static QPointer<CellMarginStyle> style;
  if (style.isNull()) {
    style = new CellMarginStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

}  // namespace

std::vector<ReportColumn> ColumnsOf(const std::vector<std::string>& captions, std::span<const int> widths) {
  std::vector<ReportColumn> columns;
  for (std::size_t column = 0; column < widths.size(); ++column) {
    columns.push_back({column < captions.size() ? QtText(captions[column]) : QString(), widths[column]});
  }
  return columns;
}

ReportListModel::ReportListModel(QStringList captions, QString hint, QObject* parent)
    : QAbstractTableModel(parent), captions_(std::move(captions)), hint_(std::move(hint)) {}

int ReportListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_->RowCount());
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::ToolTipRole) return hint_;
  if (role != Qt::DisplayRole) return {};
  // Converted on demand: only the visible cells are ever asked for.
  return QtText(rows_->Cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())));
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size()) return {};
  if (role == Qt::DisplayRole) return captions_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ReportListModel::SetRows(TextRows rows) {
  // A list holds at most what a row number can count.
  if (rows.RowCount() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("too many rows for one list");
  }
  beginResetModel();
  rows_ = std::make_shared<const TextRows>(std::move(rows));
  endResetModel();
}

ReportListView::ReportListView(const std::vector<ReportColumn>& columns, bool multi_select,
                               const QString& hint, QWidget* parent)
    : QTableView(parent) {
  setStyle(ReportListStyle());
  QStringList captions;
  for (const ReportColumn& column : columns) captions.push_back(column.caption);
  model_ = new ReportListModel(captions, hint, this);
  setModel(model_);

  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(multi_select ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setMouseTracking(true);
  setToolTip(hint);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);  // Tab leaves the list, as in every other control

  verticalHeader()->hide();
  // Fixed row heights keep scrolling through a long list cheap.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setMinimumSectionSize(0);
  for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
    setColumnWidth(column, columns[static_cast<std::size_t>(column)].width);
  }

  // The selection stays visible when the list loses the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ReportListView::ReportSelectionChange);
}

int ReportListView::RowCount() const { return model_->rowCount(); }

std::string_view ReportListView::Caption(int row) const { return SubItem(row, -1); }

std::string_view ReportListView::SubItem(int row, int sub_item) const {
  if (row < 0 || sub_item < -1) return {};
  return Rows().Cell(static_cast<std::size_t>(row), static_cast<std::size_t>(sub_item + 1));
}

void ReportListView::SetRows(TextRows rows) {
  hot_row_ = -1;
  quiet_ = true;
  model_->SetRows(std::move(rows));
  quiet_ = false;
}

void ReportListView::Clear() { SetRows(TextRows()); }

bool ReportListView::IsRowSelected(int row) const {
  return selectionModel()->isRowSelected(row, QModelIndex());
}

void ReportListView::SetRowSelected(int row, bool selected) {
  if (row < 0 || row >= RowCount()) return;
  const QItemSelectionModel::SelectionFlags command =
      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
  by_program_ = true;
  selectionModel()->select(model_->index(row, 0), command);
  by_program_ = false;
}

void ReportListView::SelectAllRows() {
  if (RowCount() == 0) return;
  const QItemSelection all(model_->index(0, 0), model_->index(RowCount() - 1, model_->columnCount() - 1));
  by_program_ = true;
  selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  by_program_ = false;
}

std::vector<std::size_t> ReportListView::SelectedRows() const {
  std::vector<std::size_t> rows;
  for (int row = 0; row < RowCount(); ++row) {
    if (IsRowSelected(row)) rows.push_back(static_cast<std::size_t>(row));
  }
  return rows;
}

void ReportListView::SetCurrentRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  // A new current row would scroll itself into view; scrolling is ScrollToRow's to decide.
  const bool auto_scroll = hasAutoScroll();
  setAutoScroll(false);
  selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
  setAutoScroll(auto_scroll);
}

void ReportListView::ScrollToRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  const QModelIndex index = model_->index(row, 0);
  const QRect rect = visualRect(index);
  const bool partly_visible = rect.bottom() >= 0 && rect.top() < viewport()->height();
  if (!partly_visible) scrollTo(index, QAbstractItemView::EnsureVisible);
}

void ReportListView::SetHotTracking(bool on) {
  hot_tracking_ = on;
  if (on) {
    viewport()->setMouseTracking(true);
    setItemDelegate(new HotRowDelegate(this));
  }
  SetHotRow(-1);
}

bool ReportListView::viewportEvent(QEvent* event) {
  if (hot_tracking_) {
    switch (event->type()) {
      case QEvent::MouseMove:
        SetHotRow(rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y()));
        break;
      case QEvent::Leave:
        SetHotRow(-1);
        break;
      default:
        break;
    }
  }
  return QTableView::viewportEvent(event);
}

void ReportListView::SetHotRow(int row) {
  if (row == hot_row_) return;
  UpdateRow(hot_row_);
  hot_row_ = row;
  UpdateRow(hot_row_);
}

void ReportListView::UpdateRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void ReportListView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) emit WidthChanged();
}

void ReportListView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit CopyKeyPressed();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void ReportListView::contextMenuEvent(QContextMenuEvent* event) {
  if (popup_ == nullptr) return;
  popup_->popup(event->globalPos());
  event->accept();
}

void ReportListView::ReportSelectionChange(const QItemSelection& selected, const QItemSelection& deselected) {
  if (quiet_) return;
  const std::vector<int> lost = RowsOf(deselected);
  const std::vector<int> gained = RowsOf(selected);
  // Rows that lost their selection first, so that the last report is a newly selected row.
  for (int row : lost) emit RowSelectionChanged(row);
  for (int row : gained) emit RowSelectionChanged(row);
  // A click or a cursor key on a row that was selected among others keeps it and only drops the
  // others: the row the user chose is reported last, so that it is the one the commands act on.
  if (!by_program_ && gained.empty() && !lost.empty()) {
    const int chosen = currentIndex().row();
    if (chosen >= 0 && IsRowSelected(chosen)) emit RowSelectionChanged(chosen);
  }
}

}  // namespace morvane
