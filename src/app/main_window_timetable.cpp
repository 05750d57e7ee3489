// The timetable window as the main window opens it: for the chosen train (N30, N32) or as the
// user left it (N31).

#include "app/main_window.h"
#include "app/timetable_window.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

TForm2& TForm1::EnsureForm2() {
  if (!Form2) Form2 = std::make_unique<TForm2>(seams_, waiter_, services_.TimetableServiceBase, client_limits_, this);
  return *Form2;
}

void TForm1::N30Click() {
  if (Query.SelectedTrainIndex == -1) return;
  TForm2& timetable = EnsureForm2();
  timetable.SetTrainCode(QtText(TrainCodeOfCaption(ticket_list_->List()->Caption(Query.SelectedTrainIndex))));
  // Queried before it shows, so its messages stand over this window.
  timetable.Button2Click();
  timetable.exec();
}

void TForm1::N31Click() { EnsureForm2().exec(); }

}  // namespace morvane
