// Select-all and copy on the main window's three lists.

#include <QComboBox>

#include "widgets/result_list_box_widget.h"
#include "app/main_window.h"
#include "widgets/report_list_widget.h"

namespace morvane {

namespace {

// The hidden last columns of the ticket and fare lists are never copied.
constexpr std::size_t kTicketColumnsCopied = 15;
constexpr std::size_t kFareColumnsCopied = 12;
constexpr std::size_t kAgencyColumnsCopied = 4;

}  // namespace

void TForm1::N9Click() { lists_.ListView1->SelectAllRows(); }

// Every copy of this window is headed by whatever the date box shows at that moment.
void TForm1::N10Click() {
  CopySelectedRows(*lists_.ListView1, kTicketColumnsCopied, bar_.ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

void TForm1::N11Click() {
  CopySelectedRows(*lists_.ListView2, kFareColumnsCopied, bar_.ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

void TForm1::N12Click() { lists_.ListView3->SelectAllRows(); }

void TForm1::N13Click() {
  CopySelectedRows(*lists_.ListView3, kAgencyColumnsCopied, bar_.ComboBox1->currentText(), seams_.dialogs, seams_.clipboard);
}

}  // namespace morvane
