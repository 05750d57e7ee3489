// The main window's site links, map searches, usage note and connection test.

#include <QAction>

#include "app/main_window.h"
#include "lists/links.h"
#include "platform/qt_text.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

QString Address(const std::string& base, const char* path) { return QString::fromStdString(base + path); }

}  // namespace

void TForm1::N17Click() { seams_.browser.Open(Address(services_.KuxunTicketsBase, "/")); }
void TForm1::N18Click() { seams_.browser.Open(Address(services_.TrainTicketNetBase, "/")); }
void TForm1::N19Click() { seams_.browser.Open(Address(services_.TrainNetBase, "/")); }
void TForm1::N20Click() { seams_.browser.Open(Address(services_.RailTimetableNetBase, "/")); }
void TForm1::N581Click() { seams_.browser.Open(Address(services_.Tickets58Base, "/huochepiao/")); }
void TForm1::N21Click() { seams_.browser.Open(Address(services_.CustomerServiceBase, "/mormhweb/kyfw/ypcx/")); }
void TForm1::N22Click() { seams_.browser.Open(Address(services_.JipinTimetableBase, "/down.htm")); }
void TForm1::N23Click() { seams_.browser.Open(Address(services_.CustomerServiceBase, "/")); }
void TForm1::N24Click() { seams_.browser.Open(QString::fromStdString(services_.DownloadPageAddress)); }

void TForm1::SearchMap(const std::string& base, const char* path_and_key) {
  // The address of the topmost selected agency, as the list shows them.
  const ReportListView& agencies = *agency_list_->List();
  const std::vector<std::size_t> selected = agencies.SelectedRows();
  if (selected.empty()) return;
  const std::string address(agencies.SubItem(static_cast<int>(selected.front()), 0));
  seams_.browser.Open(QString::fromStdString(MapSearchAddress(base, path_and_key, address)));
}

void TForm1::Google1Click() { SearchMap(services_.GoogleMapsBase, "/maps?q="); }
void TForm1::N15Click() { SearchMap(services_.BaiduMapsBase, "/m?word="); }

void TForm1::N33Click() {
  seams_.dialogs.Warning(QString::fromStdString(
      UsageNoteText(HostOf(services_.CustomerServiceBase), HostOf(services_.TimetableServiceBase))));
}

void TForm1::N3Click() {
  if (seams_.connected_state.IsInternetDisconnected()) {
    seams_.dialogs.Information(Text("未连接到Internet，请检查网络！！"));
  } else {
    seams_.dialogs.Information(Text("已连接到Internet！！"));
  }
}

}  // namespace morvane
