#pragma once

// The copy command every result list shares.

#include <QString>
#include <cstddef>

#include "platform/clipboard.h"
#include "platform/dialogs.h"

namespace morvane {

class ReportListView;

// The selected rows, in the order the list shows them, after the header line and the captions of the first
// column_count columns, onto the clipboard; "请选择复制内容！" when no row is selected.
void CopySelectedRows(const ReportListView& list, std::size_t column_count, const QString& header, Dialogs& dialogs,
                      Clipboard& clipboard);

}  // namespace morvane
