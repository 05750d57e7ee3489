#pragma once

// A report-style list: captioned columns, rows of a caption and sub-items in working text, grid
// lines and whole-row selection. The rows stay in one block of text behind a model, so that a
// million rows cost about the answer they came from and only the cells on screen become QStrings.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lists/row_order.h"
#include "lists/text_rows.h"

class QMenu;

namespace morvane {

struct ReportColumn {
  QString caption;
  int width;
};

// The columns of a list: captions (working text) from the list's own caption table, widths from
// the design; a column past the captions has none.
std::vector<ReportColumn> ColumnsOf(const std::vector<std::string>& captions, std::span<const int> widths);

// The columns a list reads a train's arrival day from: the mark goes beside the arrival time.
struct DayMarkColumns {
  int arrival;
  int departure;
  int duration;
};

class ReportListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The days after the departure day a marked arrival cell stands for (1 or more), as an int.
  static constexpr int kArrivalDayRole = Qt::UserRole + 1;

  ReportListModel(QStringList captions, QString hint, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Cell 0 of a row is its caption, cell i + 1 its sub-item i. The rows show in the order given.
  void SetRows(TextRows rows);
  // The rows in the order they were given, whatever order they show in.
  const TextRows& Rows() const { return *rows_; }
  // The number in Rows() of the row shown at row.
  std::size_t SourceRow(int row) const {
    return order_.empty() ? static_cast<std::size_t>(row) : order_[static_cast<std::size_t>(row)];
  }
  // Shows the rows in order (numbers in Rows(); empty: as given). Selections and the current row
  // stay with their rows. Gives, for each row number shown before, the row it shows at now.
  std::vector<int> SetOrder(std::vector<std::uint32_t> order);
  void SetDayMarkColumns(DayMarkColumns columns) { day_marks_ = columns; }
  const std::optional<DayMarkColumns>& DayMarks() const { return day_marks_; }
  // The rows as they are now, for a view that shows them alongside; a later SetRows leaves them be.
  std::shared_ptr<const TextRows> SharedRows() const { return rows_; }

 private:
  // The arrival day of the row shown at row, where it is a later day than the departure's.
  int ArrivalDay(int row) const;

  QStringList captions_;
  QString hint_;
  std::shared_ptr<const TextRows> rows_ = std::make_shared<const TextRows>();
  std::vector<std::uint32_t> order_;  // empty while the rows show as given
  std::optional<DayMarkColumns> day_marks_;
};

// "+1", "+2": the mark beside an arrival time; "次日到达", "第3日到达": its tooltip.
QString ArrivalDayMark(int days_later);
QString ArrivalDayHint(int days_later);

class ReportListView final : public QTableView {
  Q_OBJECT

 public:
  ReportListView(const std::vector<ReportColumn>& columns, bool multi_select, const QString& hint,
                 QWidget* parent);

  int RowCount() const;
  // Rows are numbered as they show. The empty text for a cell the row does not have; valid until
  // the rows are replaced.
  std::string_view Caption(int row) const;
  std::string_view SubItem(int row, int sub_item) const;
  // The rows in the order they were given, and the number there of the row shown at row.
  const TextRows& Rows() const { return model_->Rows(); }
  std::shared_ptr<const TextRows> SharedRows() const { return model_->SharedRows(); }
  std::size_t SourceRow(int row) const { return model_->SourceRow(row); }

  // Replaces every row, shown as given; neither call reports selection changes.
  void SetRows(TextRows rows);
  void Clear();

  // Clicks on a column's header sort by it (kinds: one for each column): a first click by the
  // column's values, a second in reverse, a third back to the order the rows were given in.
  void SetSortKinds(std::vector<SortKind> kinds);
  // What a click on the header of column does.
  void SortByColumn(int column);
  // The sorted column, -1 while the rows show as given; whether in reverse.
  int SortColumn() const { return sort_column_; }
  bool SortReversed() const { return sort_reversed_; }
  // A "+1" or "+2" painted beside the arrival time of a train that arrives on a later day.
  void SetDayMarkColumns(DayMarkColumns columns) { model_->SetDayMarkColumns(columns); }

  bool IsRowSelected(int row) const;
  // Reports the change through RowSelectionChanged, as a click would.
  void SetRowSelected(int row, bool selected);
  // Selects every row; each newly selected row is reported, in row order. Neither the focus nor
  // the scrolling changes.
  void SelectAllRows();
  // The selected rows in list order, whatever order they were selected in.
  std::vector<std::size_t> SelectedRows() const;
  // Moves the keyboard cursor to row without changing the selection.
  void SetCurrentRow(int row);
  // Scrolls row up or down until all of it shows.
  void ScrollToRow(int row);

  void SetPopupMenu(QMenu* menu) { popup_ = menu; }

  // Hot tracking: the row under the mouse is highlighted.
  void SetHotTracking(bool on);
  int HotRow() const { return hot_row_; }

 signals:
  // Once for every row whose selected state changed, whichever way and whoever caused it.
  void RowSelectionChanged(int row);
  // After a sort: for each row number shown before, the row it shows at now. The selection and
  // the current row moved with their rows without a RowSelectionChanged.
  void RowsReordered(const std::vector<int>& new_row_of_old_row);
  // After the list's width changed.
  void WidthChanged();
  // The copy key (Ctrl+C) in the list: the window runs the list's copy command, in place of the
  // view's own copy of the focused cell.
  void CopyKeyPressed();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the cell's text fits its column; where it does not, its tooltip shows it whole.
  bool CellShowsWhole(const QModelIndex& index) const;
  void ReportSelectionChange(const QItemSelection& selected, const QItemSelection& deselected);
  void SetHotRow(int row);
  void UpdateRow(int row);
  void ShowOrder(int column, bool reversed);

  ReportListModel* model_;
  std::vector<SortKind> sort_kinds_;
  int sort_column_ = -1;
  bool sort_reversed_ = false;
  QMenu* popup_ = nullptr;
  bool quiet_ = false;
  bool by_program_ = false;  // a selection the program makes reports only the rows that changed
  bool hot_tracking_ = false;
  int hot_row_ = -1;
};

}  // namespace morvane
