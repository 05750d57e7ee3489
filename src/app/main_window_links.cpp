// The main window's site links, map searches, usage note and connection test.

#include <QAction>

#include "app/main_window.h"
#include "lists/links.h"
#include "platform/qt_text.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

// Opens web pages for the menu's link items and map searches, and shows the usage note and the
// result of a connection test. Each page address is a base from services_ joined as plain text to
// a fixed path. An empty base counts as not set: ShowLinkStates disables its item by way of a
// table, and OpenSite checks again before the browser is called. The browser, the message boxes
// and the connection state are all reached through seams_.
QString Address(const std::string& base, const char* path) { return QString::fromStdString(base + path); }

// The menu items that open a site or page, the key of services.ini that gives each its address,
// and the form of a value, for the hint of an item whose address is not set.
struct LinkItem {
  // The action's object name, by which ShowLinkStates finds it. The click handlers do not read
  // this table but name their base themselves, so an item moved to another setting needs both
  // places changed.
  const char* item;
  const char* key;
  // A pointer to member, so the table can be constexpr while the value is read from services_ each
  // time the states are shown.
  std::string ServiceSettings::*address;
  const char* example;
};

constexpr const char* kSiteExample = "https://www.example.cn";

// N21 and N23 share one key and so are enabled or disabled together. The example for N24 is a
// whole page address because its handler adds no path.
constexpr LinkItem kLinkItems[] = {
    {"N17", "KuxunTicketsBase", &ServiceSettings::KuxunTicketsBase, kSiteExample},
    {"N18", "TrainTicketNetBase", &ServiceSettings::TrainTicketNetBase, kSiteExample},
    {"N19", "TrainNetBase", &ServiceSettings::TrainNetBase, kSiteExample},
    {"N20", "RailTimetableNetBase", &ServiceSettings::RailTimetableNetBase, kSiteExample},
    {"N581", "Tickets58Base", &ServiceSettings::Tickets58Base, kSiteExample},
    {"N21", "CustomerServiceBase", &ServiceSettings::CustomerServiceBase, kSiteExample},
    {"N22", "JipinTimetableBase", &ServiceSettings::JipinTimetableBase, kSiteExample},
    {"N23", "CustomerServiceBase", &ServiceSettings::CustomerServiceBase, kSiteExample},
    {"N24", "DownloadPageAddress", &ServiceSettings::DownloadPageAddress, "https://www.example.cn/download/"},
};

}  // namespace

void TForm1::ShowLinkStates() {
  const std::string file = (seams_.current_directory.Path() / kServiceSettingsFileName).string();
  for (const LinkItem& link : kLinkItems) {
    auto* action = findChild<QAction*>(QString::fromLatin1(link.item));
    if (action == nullptr) continue;  // the window tests hold every item of the table
    const bool set = !(services_.*link.address).empty();
    action->setEnabled(set);
    action->setToolTip(set ? QString()
                           : QtTextFromUtf8(UnsetLinkHint(file, link.key, link.example)));
  }
}

void TForm1::OpenSite(const std::string& base, const char* path) {
  // Without this check an empty base would hand the browser a bare path such as "/down.htm".
  if (!base.empty()) seams_.browser.Open(Address(base, path));
}

void TForm1::N17Click() { OpenSite(services_.KuxunTicketsBase, "/"); }
void TForm1::N18Click() { OpenSite(services_.TrainTicketNetBase, "/"); }
void TForm1::N19Click() { OpenSite(services_.TrainNetBase, "/"); }
void TForm1::N20Click() { OpenSite(services_.RailTimetableNetBase, "/"); }
void TForm1::N581Click() { OpenSite(services_.Tickets58Base, "/huochepiao/"); }
void TForm1::N21Click() { OpenSite(services_.CustomerServiceBase, "/mormhweb/kyfw/ypcx/"); }
void TForm1::N22Click() { OpenSite(services_.JipinTimetableBase, "/down.htm"); }
void TForm1::N23Click() { OpenSite(services_.CustomerServiceBase, "/"); }
void TForm1::N24Click() { OpenSite(services_.DownloadPageAddress, ""); }

void TForm1::SearchMap(const std::string& base, const char* path_and_key) {
  // The address of the topmost selected agency, as the list shows them.
  const ReportListView& agencies = *agency_list_->List();
  const std::vector<std::size_t> selected = agencies.SelectedRows();
  // With no agency selected the command ends without a message.
  if (selected.empty()) return;
  const std::string address(agencies.SubItem(static_cast<int>(selected.front()), 0));
  seams_.browser.Open(QString::fromStdString(MapSearchAddress(base, path_and_key, address)));
}

void TForm1::Google1Click() { SearchMap(services_.GoogleMapsBase, "/maps?q="); }
void TForm1::N15Click() { SearchMap(services_.BaiduMapsBase, "/m?word="); }

// FormShow also runs this on a first run, so it cannot count on a menu click.
void TForm1::N33Click() {
  const std::string customer_host = HostOf(services_.CustomerServiceBase);
  const std::string timetable_host = HostOf(services_.TimetableServiceBase);
  seams_.dialogs.Warning(QString::fromStdString(UsageNoteText(
      {customer_host, timetable_host, services_.TicketServiceBase, services_.TimetableServiceBase, services_.SaleOpens,
       services_.MinimumChangeMinutes.value_or(kDefaultMinimumChangeMinutes)})));
}

void TForm1::N3Click() {
  // Asks only for the connection state; no request goes to the ticket service here.
  if (seams_.connected_state.IsInternetDisconnected()) {
    seams_.dialogs.Information(Text("未连接到Internet，请检查网络！！"));
  } else {
    seams_.dialogs.Information(Text("已连接到Internet！！"));
  }
}

}  // namespace morvane
