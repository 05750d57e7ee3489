// Select-all and copy on the main window's three lists.

#include "app/main_window.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

void TForm1::N9Click() { ticket_list_->SelectAllRows(); }
void TForm1::N10Click() { ticket_list_->CopySelectedRows(); }
void TForm1::N11Click() { fare_list_->CopySelectedRows(); }
void TForm1::N12Click() { agency_list_->SelectAllRows(); }
void TForm1::N13Click() { agency_list_->CopySelectedRows(); }

}  // namespace morvane
