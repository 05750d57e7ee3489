#pragma once

// A result list in its group box: the list, its popup menu with the select-all and copy commands
// (Ctrl+C copies as the menu's command does), and the column shares it keeps at every width.

#include <QGroupBox>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/clipboard.h"
#include "platform/dialogs.h"

class QAction;
class QMenu;

namespace morvane {

class ReportListView;
struct ReportColumn;

// The selected rows, in the order the list shows them, after the header line and the captions of the first
// column_count columns, onto the clipboard; "请选择复制内容！" when no row is selected.
void CopySelectedRows(const ReportListView& list, std::size_t column_count, const QString& header,
                      Dialogs& dialogs, Clipboard& clipboard);

class ResultListBoxWidget final : public QGroupBox {
  Q_OBJECT

 public:
  // The design names of the box, its list and the list's popup menu.
  struct Names {
    const char* box;
    const char* list;
    const char* menu;
  };
  // What the copy command copies: the first copied_columns columns, under the header line that
  // copy_header gives at that moment.
  struct Copy {
    std::size_t copied_columns;
    std::function<QString()> copy_header;
    Dialogs& dialogs;
    Clipboard& clipboard;
  };

  // shares: each column's per cent of the list's width.
  ResultListBoxWidget(QWidget* parent, Names names, const QString& caption,
                      const std::vector<ReportColumn>& columns, bool multi_select, const QString& hint,
                      std::vector<int> shares, Copy copy);

  ReportListView* List() const { return list_; }
  // The list's popup menu, for the window's own commands around the box's.
  QMenu* Menu() const { return menu_; }
  // "全选" and "复制" in the menu, where the window wants them; their choice is told by
  // SelectAllChosen and CopyChosen (Ctrl+C in the list too).
  void AddSelectAllItem(const char* name);
  void AddCopyItem(const char* name);

  void SelectAllRows();
  void CopySelectedRows();
  // The columns' widths as their shares of the list's width, the hidden columns 0.
  void ApplyColumnShares();

 signals:
  void SelectAllChosen();
  void CopyChosen();

 private:
  ReportListView* list_;
  QMenu* menu_;
  std::vector<int> shares_;
  Copy copy_;
};

}  // namespace morvane
