// The sales-agency query of the main window: the province and city boxes, and the query by city
// or by the station of a menu item.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/agency_query.h"
#include "queries/service_requests.h"
#include "widgets/report_list_widget.h"

namespace morvane {

void TForm1::ComboBox4Change() {
  if (!FormReady) return;
  const int province = agency_.ComboBox4->currentIndex();
  if (province <= 0) return;
  agency_.Edit1->setText(Text("地址中包含"));
  agency_.ComboBox5->clear();
  agency_.ComboBox5->addItem(Text("请选择城市名称"));
  for (const std::string& city : CitiesOfProvince(static_cast<std::size_t>(province - 1))) {
    agency_.ComboBox5->addItem(QtText(city));
  }
  agency_.ComboBox5->setCurrentIndex(0);
}

void TForm1::N6Click(QObject* sender) {
  std::string city;
  std::string filter;
  if (const auto* item = qobject_cast<QAction*>(sender); item != nullptr) {
    if (Query.SelectedTrainIndex == -1) return;
    city = CityOfStationItem(WorkTextOf(ShownCaption(item->text())));
  } else {
    if (agency_.ComboBox5->currentIndex() == 0) {
      seams_.dialogs.Warning(Text("请选择城市！！"));
      agency_.ComboBox5->setFocus();
      return;
    }
    city = WorkTextOf(agency_.ComboBox5->currentText());  // empty before any province was chosen
    filter = AgencyFilterOf(WorkTextOf(agency_.Edit1->text()));
  }
  const auto province = ProvinceOfCity(city);
  if (!province) {
    seams_.dialogs.Warning(Text("没有该市代售点信息！"));
    return;
  }

  // A failed exchange goes on to the general error report; list and caption stay as they were.
  const std::optional<std::string> answer =
      PostAgencyQuery(WaitingPost(), services_.TicketServiceBase, *province, city);
  if (!answer) {
    seams_.dialogs.Warning(Text("获取代售点信息失败！"));
    return;
  }

  const BusyCursorScope busy(seams_.busy_cursor);
  // Once, so that the cursor shows before the cut; input waits for the handler to end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  lists_.ListView3->Clear();
  lists_.GroupBox4->setTitle(Text("代售点"));
  const std::vector<AgencyRow> rows = ParseAgencyAnswer(*answer, filter);
  lists_.ListView3->SetRows(TextRows::Of(rows));
  lists_.GroupBox4->setTitle(QtText(AgencyCaption(rows.size())));
}


void TForm1::Edit1MouseDown() {
  if (TrimBlanks(WorkTextOf(agency_.Edit1->text())) == WorkTextOf(Text("地址中包含"))) agency_.Edit1->clear();
}

}  // namespace morvane
