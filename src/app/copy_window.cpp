// Select-all and copy on the main window's three lists.

#include <QComboBox>

#include "app/list_commands_window.h"
#include "app/main_window.h"
#include "widgets/report_list_widget.h"

namespace morvane {

namespace {

// The hidden last columns of the ticket and fare lists are never copied.
constexpr std::size_t kTicketColumnsCopied = 15;
constexpr std::size_t kFareColumnsCopied = 12;
constexpr std::size_t kAgencyColumnsCopied = 4;

}  // namespace

void TForm1::N9Click() { ListView1->SelectAllRows(); }

// Every copy of this window is headed by whatever the date box shows at that moment.
void TForm1::N10Click() {
  CopySelectedRows(*ListView1, kTicketColumnsCopied, ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

void TForm1::N11Click() {
  CopySelectedRows(*ListView2, kFareColumnsCopied, ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

void TForm1::N12Click() { ListView3->SelectAllRows(); }

void TForm1::N13Click() {
  CopySelectedRows(*ListView3, kAgencyColumnsCopied, ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

}  // namespace morvane
