// The remaining-ticket query command of the main window.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/main_window.h"
#include "platform/disabled_control.h"
#include "platform/freed_memory.h"
#include "platform/qt_text.h"
#include "queries/query_dates.h"
#include "queries/remaining_ticket_query.h"
#include "queries/route_and_day.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "web/text_primitives.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

// Caption and sub-items of a list row: cells 2 to 16 as the service wrote them, then the train code.
// The parser gives every row at least 18 cells.
RemainingTicketCells ListRowOf(RemainingTicketCells cells) {
  return cells.subspan(kFirstShownCell, kTrainCodeCell + 1 - kFirstShownCell);
}

}  // namespace

void TForm1::Button1Click() {
  SetAnswerCommands(Text("发站 代售点"), Text("到站 代售点"), false);
  Query.SelectedTrainIndex = -1;
  ticket_list_->List()->Clear();
  fare_list_->List()->Clear();
  status_.StatusPanel0->clear();
  // Nothing on screen may describe rows that are gone, whatever this query's outcome.
  ticket_list_->setTitle(Text("余票信息"));
  Panel1->Clear();
  Panel1->hide();

  const int day_item = query_bar_->DayItem();
  if (day_item <= 0) {
    seams_.dialogs.Warning(Text("请选择查询日期！"));
    query_bar_->FocusDay();
    return;
  }
  // Today is read now, not when the list was made: a query after midnight goes out a day later.
  RouteAndDay route{AddDays(seams_.clock.Today(), day_item - 1), TrimBlanks(WorkTextOf(query_bar_->FromStation())),
                    TrimBlanks(WorkTextOf(query_bar_->ToStation()))};
  std::vector<std::string> unlisted;
  if (!ReadQueryStations(route, unlisted)) return;
  const auto warn_with_unlisted = [&](std::string message) {
    const std::string note = UnlistedStationsNote(unlisted);
    if (!note.empty()) message.append(message.empty() ? "" : "\n").append(note);
    seams_.dialogs.Warning(QtTextFromUtf8(message));
  };
  Query.Route = std::move(route);

  DisabledControl disabled(query_bar_->QueryButton());
  // A day chosen among the day cells brings its answer of this minute along.
  auto posted = day_answer_ && day_answer_->Date == Query.Route->Date
                    ? std::move(day_answer_->Result)
                    : PostTickets(WaitingPost(), services_.TicketServiceBase, *Query.Route);
  day_answer_.reset();
  disabled.Enable();
  NoteTicketQuery(posted);
  // Once this handler has ended and the answer's buffers are gone.
  QTimer::singleShot(0, this, [] { ReturnFreedMemoryToSystem(); });
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) {
    // A query the user gave up ends quietly; the status bar says so.
    if (failure->Kind == QueryFailureKind::kCancelled) return;
    warn_with_unlisted(QueryFailureMessage("获取数据失败！", *failure));
    return;
  }
  std::string& answer = std::get<TicketAnswer>(posted).Text;

  // Rows go straight from the answer's buffer into the list's own rows.
  TextRows rows;
  const RemainingTicketScan scan =
      ScanRemainingTicketAnswer(answer, [&rows](RemainingTicketCells cells) { rows.AddRow(ListRowOf(cells)); });
  ticket_list_->setTitle(LiteralCaption(QtText(scan.Caption)));
  if (rows.RowCount() == 0 && !unlisted.empty()) warn_with_unlisted("没有查到列车。");
  if (!scan.RowsParsed) return;
  ticket_list_->List()->SetRows(std::move(rows));

  Panel1->ShowTrains(ticket_list_->List()->SharedRows());
  PlaceAnalysisPanel();
  Panel1->show();

  // The station texts as they stand in the boxes, blanks included.
  const QString agencies = Text(" 代售点");
  SetAnswerCommands(LiteralCaption(query_bar_->FromStation()) + agencies,
                    LiteralCaption(query_bar_->ToStation()) + agencies, true);
}

bool TForm1::ReadQueryStations(RouteAndDay& route, std::vector<std::string>& unlisted) {
  if (route.From.empty()) {
    seams_.dialogs.Warning(Text("请填写发站！！"));
    query_bar_->FocusFrom();
    return false;
  }
  if (route.To.empty()) {
    seams_.dialogs.Warning(Text("请填写到站！！"));
    query_bar_->FocusTo();
    return false;
  }
  // Each box's text read as its completion reads it: pinyin of one station becomes that station,
  // text that fits several is asked about, a name the list lacks still goes out.
  for (const bool from : {true, false}) {
    std::string& station = from ? route.From : route.To;
    const char* box = from ? "发站" : "到站";
    StationCheck check = CheckStationName(station, box);
    if (!check.Station) {
      seams_.dialogs.Warning(QtTextFromUtf8(SeveralStationsMessage(box, Utf8FromAnsi(station), check.Candidates)));
      from ? query_bar_->FocusFrom() : query_bar_->FocusTo();
      return false;
    }
    if (check.Note) {
      const QString name = QtText(*check.Station);
      query_bar_->SetStations(from ? name : query_bar_->FromStation(), from ? query_bar_->ToStation() : name);
    }
    if (check.Unlisted) unlisted.push_back(Utf8FromAnsi(*check.Station));
    station = std::move(*check.Station);
  }
  return true;
}

void TForm1::SetAnswerCommands(const QString& from_item, const QString& to_item, bool enabled) {
  // The agency items of the list's menu and of the tree's, and the analysis item.
  for (QAction* item : {menus_.N6, menus_.N26}) {
    item->setText(from_item);
    item->setEnabled(enabled);
  }
  for (QAction* item : {menus_.N7, menus_.N27}) {
    item->setText(to_item);
    item->setEnabled(enabled);
  }
  menus_.N29->setEnabled(enabled);
}

void TForm1::ListView1SelectItem(int row) {
  Query.SelectedTrainIndex = row;
  const std::string_view caption = ticket_list_->List()->Caption(row);
  status_.StatusPanel0->setText(QtText(caption));
  menus_.N30->setText(LiteralCaption(QtText(TrainCodeOfCaption(caption))) + Text(" 列车时刻查询"));
}

}  // namespace morvane
