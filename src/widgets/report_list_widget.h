#pragma once

// A report-style list: captioned columns, rows of a caption and sub-items in working text, grid
// lines and whole-row selection. The rows stay in one block of text behind a model, so that a
// million rows cost about the answer they came from and only the cells on screen become QStrings.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

class ReportListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  ReportListModel(QStringList captions, QString hint, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Cell 0 of a row is its caption, cell i + 1 its sub-item i.
  void SetRows(TextRows rows);
  const TextRows& Rows() const { return *rows_; }
  // The rows as they are now, for a view that shows them alongside; a later SetRows leaves them be.
  std::shared_ptr<const TextRows> SharedRows() const { return rows_; }

 private:
  QStringList captions_;
  QString hint_;
  std::shared_ptr<const TextRows> rows_ = std::make_shared<const TextRows>();
};

class ReportListView final : public QTableView {
  Q_OBJECT

 public:
  ReportListView(const std::vector<ReportColumn>& columns, bool multi_select, const QString& hint,
                 QWidget* parent);

  int RowCount() const;
  // The empty text for a cell the row does not have; valid until the rows are replaced.
  std::string_view Caption(int row) const;
  std::string_view SubItem(int row, int sub_item) const;
  const TextRows& Rows() const { return model_->Rows(); }
  std::shared_ptr<const TextRows> SharedRows() const { return model_->SharedRows(); }

  // Replaces every row; neither call reports selection changes.
  void SetRows(TextRows rows);
  void Clear();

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
  // Scrolls row into view unless some of it shows already.
  void ScrollToRow(int row);

  void SetPopupMenu(QMenu* menu) { popup_ = menu; }

  // Hot tracking: the row under the mouse is highlighted.
  void SetHotTracking(bool on);
  int HotRow() const { return hot_row_; }

 signals:
  // Once for every row whose selected state changed, whichever way and whoever caused it.
  void RowSelectionChanged(int row);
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

 private:
  void ReportSelectionChange(const QItemSelection& selected, const QItemSelection& deselected);
  void SetHotRow(int row);
  void UpdateRow(int row);

  ReportListModel* model_;
  QMenu* popup_ = nullptr;
  bool quiet_ = false;
  bool by_program_ = false;  // a selection the program makes reports only the rows that changed
  bool hot_tracking_ = false;
  int hot_row_ = -1;
};

}  // namespace morvane
