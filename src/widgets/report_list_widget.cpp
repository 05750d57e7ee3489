#include "widgets/report_list_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QResizeEvent>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/qt_text.h"
#include "queries/ticket_facts.h"

namespace morvane {

namespace {

// Row numbers touched by a selection change, ascending, each once.
std::vector<int> RowsOf(const QItemSelection& selection) {
  // A row can turn up in several ranges, since ranges cover cells and may differ in columns.
  // Ranges 4 to 5 and 2 to 4 first give 4, 5, 2, 3, 4 and come out as 2, 3, 4, 5.
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Paints the hot row's background under its cells (selected rows keep their own highlight), and
// an arrival's later day as a small raised mark right of the time.
class ReportCellDelegate final : public QStyledItemDelegate {
 public:
  // The view becomes the delegate's parent and so deletes it; the cast is there because a QObject
  // parent can't be const.
  explicit ReportCellDelegate(const ReportListView* view) : QStyledItemDelegate(const_cast<ReportListView*>(view)), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() == view_->HotRow() && !(option.state & QStyle::State_Selected)) {
      QColor hot = option.palette.color(QPalette::Active, QPalette::Highlight);
      hot.setAlpha(48);
      // Filled before the base class paints, so that the cell's text lands on top of the
      // translucent tint.
      painter->fillRect(option.rect, hot);
    }
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant days_later = index.data(ReportListModel::kArrivalDayRole);
    if (days_later.isValid()) PaintDayMark(painter, option, index, days_later.toInt());
  }

 private:
  void PaintDayMark(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    int days_later) const {
    QStyleOptionViewItem cell = option;
    // Loads the index's text and font into the copy, so that the measurements below match what the
    // base class has just drawn.
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect text_area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The text's inset inside its area, by the same rule as in CellMarginStyle: with that style's
    // margin of 1 it comes to two pixels.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;

    QFont small = cell.font;
    // Three quarters of the cell's font, but at least 7 pixels: 12 gives 9, while 8 would give 6
    // and is raised to 7. QFontInfo supplies the pixel size because QFont itself returns -1 when
    // its size was set in points.
    small.setPixelSize(std::max(7, QFontInfo(cell.font).pixelSize() * 3 / 4));
    const QFontMetrics small_metrics(small);
    const QString mark = ArrivalDayMark(days_later);
    const int mark_width = small_metrics.horizontalAdvance(mark);
    // Right after the time where the cell has room, else against the cell's right edge.
    const int text_end = text_area.left() + margin + cell.fontMetrics.horizontalAdvance(cell.text);
    // With the text ending at 50 and the cell's right edge at 60, a mark 6 wide starts at 51. One
    // 14 wide starts at 46 and overlaps the end of the time rather than being cut off.
    const int left = std::min(text_end + 1, cell.rect.right() - mark_width);
    const QRect mark_area(left, cell.rect.top(), mark_width + 1, small_metrics.height());

    // The painter is shared with the cells painted next, so the clip, font and pen set here have
    // to be undone.
    painter->save();
    painter->setClipRect(cell.rect);
    painter->setFont(small);
    painter->setPen((cell.state & QStyle::State_Selected) ? cell.palette.color(QPalette::HighlightedText)
                                                           : QColor(0xC0, 0x20, 0x20));
    painter->drawText(mark_area, Qt::AlignLeft | Qt::AlignTop, mark);
    painter->restore();
  }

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
  // QWidget::setStyle takes no ownership, so the style needs an owner that outlives the lists. The
  // QPointer turns null when the application deletes the style, and a later call then builds a new
  // one instead of returning a dangling pointer.
  static QPointer<CellMarginStyle> style;
  if (style.isNull()) {
    style = new CellMarginStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

}  // namespace

// The widths decide how many columns there are. With three widths and two captions the third
// column gets an empty caption; captions beyond the last width are dropped.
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
  // A valid parent means a cell, and cells in a table model have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_->RowCount());
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // Stays false while no day-mark columns are set, which also keeps ArrivalDay from being called
  // without them.
  const bool arrival = day_marks_ && index.column() == day_marks_->arrival;
  switch (role) {
    case Qt::DisplayRole:
      // Converted on demand: only the visible cells are ever asked for.
      return QtText(rows_->Cell(SourceRow(index.row()), static_cast<std::size_t>(index.column())));
    case Qt::ToolTipRole:
      if (arrival) {
        if (const int days_later = ArrivalDay(index.row()); days_later > 0) return ArrivalDayHint(days_later);
      }
      return hint_;
    case kArrivalDayRole:
      if (arrival) {
        if (const int days_later = ArrivalDay(index.row()); days_later > 0) return days_later;
      }
      // An invalid value tells the delegate to draw no mark; arrivals on the same day end up here
      // too.
      return {};
    default:
      return {};
  }
}

// Needs day_marks_ to be set, as it is dereferenced unchecked. An offset that can't be worked out
// counts as 0, the same as an arrival on the day of departure.
int ReportListModel::ArrivalDay(int row) const {
  const std::size_t source = SourceRow(row);
  const auto cell = [&](int column) { return rows_->Cell(source, static_cast<std::size_t>(column)); };
  return ArrivalDayOffset(cell(day_marks_->departure), cell(day_marks_->duration)).value_or(0);
}

// order[r] is the source row to show at row r, and an empty order means the rows as given. For a
// non-empty order, it must hold each source row once. From the given order, {2, 0, 1} puts source
// row 2 on top, so new_row_of_source becomes {1, 2, 0}, and that is also the result: old row 0 is
// now row 1. The result is indexed by the row shown before the call.
std::vector<int> ReportListModel::SetOrder(std::vector<std::uint32_t> order) {
  const int count = rowCount();
  // Where each row number of Rows() shows, before and after.
  std::vector<int> new_row_of_source(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) {
    new_row_of_source[order.empty() ? static_cast<std::size_t>(row) : order[static_cast<std::size_t>(row)]] = row;
  }
  std::vector<int> new_row_of_old_row(static_cast<std::size_t>(count));
  // SourceRow still answers by the old order here, so this loop has to finish before order_ is
  // replaced.
  for (int row = 0; row < count; ++row) new_row_of_old_row[static_cast<std::size_t>(row)] = new_row_of_source[SourceRow(row)];

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Fetched after the signal, because the selection model saves its ranges as persistent indexes
  // while handling it. Remapping those is what lets the selection follow its rows to their new
  // places.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    after.push_back(this->index(new_row_of_old_row[static_cast<std::size_t>(index.row())], index.column()));
  }
  order_ = std::move(order);
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return new_row_of_old_row;
}

QString ArrivalDayMark(int days_later) { return u'+' + QString::number(days_later); }

QString ArrivalDayHint(int days_later) {
  if (days_later == 1) return Text("次日到达");
  // The day of departure counts as the first, so an arrival two days later is on day 3.
  return Text("第") + QString::number(days_later + 1) + Text("日到达");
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
  // The size check above comes before the reset starts, so rejected rows leave the model as it
  // was.
  beginResetModel();
  // The pointer is replaced rather than the rows behind it, so another holder of the old pointer
  // keeps the old rows unchanged.
  rows_ = std::make_shared<const TextRows>(std::move(rows));
  // The old order indexes the old rows and could point past the end of the new ones, so it goes
  // within the same reset.
  order_.clear();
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

  setItemDelegate(new ReportCellDelegate(this));
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });

  verticalHeader()->hide();
  // Fixed row heights keep scrolling through a long list cheap.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->viewport()->installEventFilter(this);  // the tooltip of a caption cut short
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

// Sub-items count from the second column: -1 is the caption in cell 0, and sub-item 2 is cell 3. A
// row out of range, or a sub-item below -1, gives an empty text.
std::string_view ReportListView::SubItem(int row, int sub_item) const {
  if (row < 0 || row >= RowCount() || sub_item < -1) return {};
  return Rows().Cell(SourceRow(row), static_cast<std::size_t>(sub_item + 1));
}

void ReportListView::SetRows(TextRows rows) {
  // Assigned directly instead of through SetHotRow, as the reset repaints the whole list and the
  // old row number means nothing among the new rows.
  hot_row_ = -1;
  quiet_ = true;
  model_->SetRows(std::move(rows));
  quiet_ = false;
  // Every new set of rows shows as given.
  sort_column_ = -1;
  sort_reversed_ = false;
  horizontalHeader()->setSortIndicatorShown(false);
}

void ReportListView::SetSortKinds(std::vector<SortKind> kinds) {
  sort_kinds_ = std::move(kinds);
  horizontalHeader()->setSectionsClickable(true);
}

// Successive clicks on one column go through three states: sorted, reversed, and back to the rows
// as given. A click on another column starts again at sorted. Columns beyond the list of kinds
// ignore clicks.
void ReportListView::SortByColumn(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= sort_kinds_.size()) return;
  if (column != sort_column_) {
    ShowOrder(column, false);
  } else if (!sort_reversed_) {
    ShowOrder(column, true);
  } else {
    ShowOrder(-1, false);
  }
}

void ReportListView::ShowOrder(int column, bool reversed) {
  std::vector<std::uint32_t> order;
  if (column >= 0) {
    // Arrival times by the day they fall on, where the list knows it.
    std::optional<ArrivalDayCells> arrival_day;
    if (const std::optional<DayMarkColumns> marks = model_->DayMarks(); marks && marks->arrival == column) {
      arrival_day = ArrivalDayCells{static_cast<std::size_t>(marks->departure), static_cast<std::size_t>(marks->duration)};
    }
    order = SortedRowOrder(Rows(), static_cast<std::size_t>(column), sort_kinds_[static_cast<std::size_t>(column)], reversed,
                           arrival_day);
  }
  sort_column_ = column;
  sort_reversed_ = reversed;
  // The arrow points the way the values grow; seats sort from the most down.
  const bool descending = (column >= 0 && sort_kinds_[static_cast<std::size_t>(column)] == SortKind::Seats) != reversed;
  horizontalHeader()->setSortIndicatorShown(column >= 0);
  horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);

  hot_row_ = -1;
  quiet_ = true;
  const std::vector<int> moved = model_->SetOrder(std::move(order));
  quiet_ = false;
  // The chosen row moved with the sort: it stays in sight, where the keyboard cursor is on it,
  // else the topmost selected row.
  int chosen = currentIndex().row();
  if (chosen < 0 || !IsRowSelected(chosen)) {
    chosen = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
      chosen = chosen < 0 ? range.top() : std::min(chosen, range.top());
    }
  }
  ScrollToRow(chosen);
  emit RowsReordered(moved);
}

void ReportListView::Clear() { SetRows(TextRows()); }

bool ReportListView::IsRowSelected(int row) const {
  return selectionModel()->isRowSelected(row, QModelIndex());
}

void ReportListView::SetRowSelected(int row, bool selected) {
  if (row < 0 || row >= RowCount()) return;
  const QItemSelectionModel::SelectionFlags command =
      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
  // Tells ReportSelectionChange, which runs inside select(), that no user chose a row, so it won't
  // report the current row as the chosen one.
  by_program_ = true;
  selectionModel()->select(model_->index(row, 0), command);
  by_program_ = false;
}

void ReportListView::SelectAllRows() {
  if (RowCount() == 0) return;
  // One range for the whole list makes one selection change, though ReportSelectionChange still
  // signals each newly selected row.
  const QItemSelection all(model_->index(0, 0), model_->index(RowCount() - 1, model_->columnCount() - 1));
  by_program_ = true;
  selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  by_program_ = false;
}

// Gives the rows as shown, in ascending order; they need SourceRow before they can index Rows().
// It asks about every row, so the cost grows with the list and not with the selection.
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
  // NoUpdate moves the current row and leaves the selection alone.
  selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
  setAutoScroll(auto_scroll);
}

void ReportListView::ScrollToRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  const QRect rect = visualRect(model_->index(row, 0));
  if (rect.top() >= 0 && rect.bottom() < viewport()->height()) return;
  // Up or down only: the columns stay where the user scrolled them.
  const int across = horizontalScrollBar()->value();
  scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
  horizontalScrollBar()->setValue(across);
}

void ReportListView::SetHotTracking(bool on) {
  hot_tracking_ = on;
  if (on) viewport()->setMouseTracking(true);
  SetHotRow(-1);
}

bool ReportListView::CellShowsWhole(const QModelIndex& index) const {
  // Measured as the list sizes a column to its content: the delegate's hint and the grid line.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width() + (showGrid() ? 1 : 0);
  return needed <= columnWidth(index.column());
}

bool ReportListView::eventFilter(QObject* watched, QEvent* event) {
  QHeaderView* header = horizontalHeader();
  if (watched == header->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int column = header->logicalIndexAt(help->pos());
    // A caption that the column cuts short shows whole in its tooltip.
    if (column >= 0 && header->sectionSizeHint(column) > header->sectionSize(column)) {
      const QString caption = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
      QToolTip::showText(help->globalPos(), caption, header->viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

bool ReportListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A cell that its column cuts short shows whole in its tooltip, above the cell's own hint.
    if (index.isValid() && !CellShowsWhole(index)) {
      QString tip = index.data(Qt::DisplayRole).toString();
      if (index.data(ReportListModel::kArrivalDayRole).isValid()) {
        tip += u'\n' + index.data(Qt::ToolTipRole).toString();
      }
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
      return true;
    }
  }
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
  // update() only schedules the painting. By the time this row is drawn hot_row_ has moved on, and
  // the row loses its tint.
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
  // A change in height alone isn't signalled.
  if (event->size().width() != event->oldSize().width()) emit WidthChanged();
}

void ReportListView::keyPressEvent(QKeyEvent* event) {
  // Handled before the base class, whose own copy command would put just the current cell's text
  // on the clipboard.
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
    // The current row can itself be the one just deselected, as after a Ctrl+click; it has then
    // been reported among the lost rows and isn't the user's choice.
    if (chosen >= 0 && IsRowSelected(chosen)) emit RowSelectionChanged(chosen);
  }
}

}  // namespace morvane
