#include "widgets/result_list_box_widget.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "lists/main_window_layout.h"
#include "lists/row_copy.h"
#include "platform/qt_text.h"
#include "widgets/report_list_widget.h"

namespace morvane {

void CopySelectedRows(const ReportListView& list, std::size_t column_count, const QString& header,
                      Dialogs& dialogs, Clipboard& clipboard) {
  std::vector<std::size_t> rows = list.SelectedRows();
  if (rows.empty()) {
    dialogs.Warning(Text("请选择复制内容！"));
    return;
  }
  // The captions as the columns show them at this moment.
  std::vector<std::string> captions;
  for (std::size_t column = 0; column < column_count; ++column) {
    captions.push_back(WorkTextOf(
        list.model()->headerData(static_cast<int>(column), Qt::Horizontal, Qt::DisplayRole).toString()));
  }
  // In the order the rows show, read where they were given.
  for (std::size_t& row : rows) row = list.SourceRow(static_cast<int>(row));
  clipboard.SetText(QString::fromStdU16String(
      ClipboardTextOf(BuildCopyText(WorkTextOf(header), captions, column_count, list.Rows(), rows))));
}

ResultListBoxWidget::ResultListBoxWidget(QWidget* parent, Names names, const QString& caption,
                                         const std::vector<ReportColumn>& columns, bool multi_select,
                                         const QString& hint, std::vector<int> shares, Copy copy)
    : QGroupBox(caption, parent),
      list_(Named(new ReportListView(columns, multi_select, hint, this), names.list)),
      menu_(Named(new QMenu(this), names.menu)),
      shares_(std::move(shares)),
      copy_(std::move(copy)) {
  setObjectName(QString::fromLatin1(names.box));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(list_);
  list_->SetPopupMenu(menu_);
  // The list may get its width only after the window's size change has been handled (at the
  // first showing, where no window manager sends a second one): its shares follow it then.
  connect(list_, &ReportListView::WidthChanged, this, &ResultListBoxWidget::ApplyColumnShares);
  connect(list_, &ReportListView::CopyKeyPressed, this, &ResultListBoxWidget::CopyChosen);
}

void ResultListBoxWidget::AddSelectAllItem(const char* name) {
  connect(Named(menu_->addAction(Text("全选")), name), &QAction::triggered, this,
          &ResultListBoxWidget::SelectAllChosen);
}

void ResultListBoxWidget::AddCopyItem(const char* name) {
  connect(Named(menu_->addAction(Text("复制")), name), &QAction::triggered, this,
          &ResultListBoxWidget::CopyChosen);
}

void ResultListBoxWidget::SelectAllRows() { list_->SelectAllRows(); }

void ResultListBoxWidget::CopySelectedRows() {
  morvane::CopySelectedRows(*list_, copy_.copied_columns, copy_.copy_header(), copy_.dialogs,
                            copy_.clipboard);
}

void ResultListBoxWidget::ApplyColumnShares() {
  // The list's outer width, frame included; the hidden columns get 0 again.
  const std::vector<int> widths = ShareWidths(list_->width(), shares_);
  for (std::size_t column = 0; column < widths.size(); ++column) {
    list_->setColumnWidth(static_cast<int>(column), widths[column]);
  }
}

}  // namespace morvane
