#include "widgets/result_list_box_widget.h"

#include "lists/row_copy.h"
#include "platform/qt_text.h"
#include "widgets/report_list_widget.h"

namespace morvane {

void CopySelectedRows(const ReportListView& list, std::size_t column_count, const QString& header, Dialogs& dialogs,
                      Clipboard& clipboard) {
  std::vector<std::size_t> rows = list.SelectedRows();
  if (rows.empty()) {
    dialogs.Warning(Text("请选择复制内容！"));
    return;
  }
  // The captions as the columns show them at this moment.
  std::vector<std::string> captions;
  for (std::size_t column = 0; column < column_count; ++column) {
    captions.push_back(
        WorkTextOf(list.model()->headerData(static_cast<int>(column), Qt::Horizontal, Qt::DisplayRole).toString()));
  }
  // In the order the rows show, read where they were given.
  for (std::size_t& row : rows) row = list.SourceRow(static_cast<int>(row));
  clipboard.SetText(QString::fromStdU16String(
      ClipboardTextOf(BuildCopyText(WorkTextOf(header), captions, column_count, list.Rows(), rows))));
}

}  // namespace morvane
