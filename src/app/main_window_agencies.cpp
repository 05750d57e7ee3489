// The sales-agency query of the main window: the province and city boxes, and the query by city
// or by the station of a menu item.

#include <QAction>
#include <QCoreApplication>

#include "app/main_window.h"
#include "platform/qt_text.h"
#include "queries/agency_query.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "widgets/agency_box_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

void TForm1::ComboBox4Change() {
  if (!FormReady) return;
  agency_box_->ShowCitiesOfChosenProvince();
}

void TForm1::N6Click(QObject* sender) {
  std::string city;
  std::string filter;
  if (const auto* item = qobject_cast<QAction*>(sender); item != nullptr) {
    if (Query.SelectedTrainIndex == -1) return;
    city = CityOfStationItem(WorkTextOf(ShownCaption(item->text())));
  } else {
    if (agency_box_->ShowsCityPrompt()) {
      seams_.dialogs.Warning(Text("请选择城市！！"));
      agency_box_->FocusCity();
      return;
    }
    city = agency_box_->City();  // empty before any province was chosen
    filter = AgencyFilterOf(agency_box_->Filter());
  }
  const auto province = ProvinceOfCity(city);
  if (!province) {
    seams_.dialogs.Warning(Text("没有该市代售点信息！"));
    return;
  }

  // On a failure the list and caption stay as they were.
  auto posted = PostAgencies(WaitingPost(), services_.TicketServiceBase, AgencyPlace{*province, city});
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) {
    if (failure->Kind != QueryFailureKind::kCancelled) {
      seams_.dialogs.Warning(QtTextFromUtf8(QueryFailureMessage("获取代售点信息失败！", *failure)));
    }
    return;
  }
  const std::string& answer = std::get<AgencyAnswer>(posted).Text;

  const BusyCursorScope busy(seams_.busy_cursor);
  // Once, so that the cursor shows before the cut; input waits for the handler to end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  agency_list_->List()->Clear();
  agency_list_->setTitle(Text("代售点"));
  const std::vector<AgencyRow> rows = ParseAgencyAnswer(answer, filter);
  agency_list_->List()->SetRows(TextRows::Of(rows));
  agency_list_->setTitle(QtText(AgencyCaption(rows.size())));
}

void TForm1::Edit1MouseDown() { agency_box_->ClearFilterPrompt(); }

}  // namespace morvane
