// The main window's ticket-watch commands: "有票提醒" on the ticket list and the analysis tree, the
// watch list from the menu bar, and an event's train brought back into the window.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/watch_list_window.h"
#include "platform/qt_text.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_facts.h"
#include "settings/settings_file.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

// The seat classes (all ticked) and the threshold, in a small dialog.
std::optional<std::pair<std::vector<std::size_t>, long>> AskWatchClasses(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Text("有票提醒"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(Text("提醒以下席别有票："), &dialog));
  std::vector<QCheckBox*> boxes;
  for (const SeatClass& seat_class : kSeatClasses) {
    auto* box = new QCheckBox(QtTextFromUtf8(seat_class.Caption), &dialog);
    box->setChecked(true);
    layout->addWidget(box);
    boxes.push_back(box);
  }
  auto* minimum = new QSpinBox(&dialog);
  minimum->setRange(1, 9999);
  minimum->setPrefix(Text("至少 "));
  minimum->setSuffix(Text(" 张"));
  layout->addWidget(minimum);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(Text("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::size_t> classes;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i]->isChecked()) classes.push_back(i);
  }
  if (classes.empty()) return std::nullopt;
  // Every class ticked is the same as none named: the file stays short.
  if (classes.size() == kSeatClasses.size()) classes.clear();
  return std::make_pair(classes, static_cast<long>(minimum->value()));
}

}  // namespace

WatchListWindow& TForm1::Watches() {
  if (!watch_list_) {
    watch_list_ = std::make_unique<WatchListWindow>(seams_.current_directory.Path() / kSettingsFileName,
                                                    services_.TicketServiceBase,
                                                    [this] { return seams_.clock.Today(); }, this);
    watch_list_->ShowStatus = [this](const QString& text) { status_.StatusBar1->showMessage(text, 30'000); };
    watch_list_->ShowTrain = [this](const WatchDefinition& watch, const std::string& code) {
      Run([&] { ShowWatchedTrain(watch, code); });
    };
    if (!watch_list_->DroppedAtStart().empty()) {
      QString keys;
      for (const std::string& key : watch_list_->DroppedAtStart()) keys += u' ' + QtText(key);
      seams_.dialogs.Warning(Text("无法读取的有票提醒已删除：") + keys);
    }
    if (const std::size_t refused = watch_list_->RefusedAtStart(); refused > 0) {
      seams_.dialogs.Warning(Text("有票提醒最多 %1 个：%2 中另有 %3 个提醒未启动，仍保留在文件中。")
                                 .arg(kMostWatches)
                                 .arg(QString::fromLatin1(kSettingsFileName))
                                 .arg(refused));
    }
  }
  return *watch_list_;
}

void TForm1::WatchListClick() {
  WatchListWindow& list = Watches();
  list.show();
  list.raise();
  list.activateWindow();
}

void TForm1::WatchTrainsClick(QObject* sender) {
  // The route and day of the last query that went out.
  if (!Query.Route) return;
  std::vector<std::string> trains;
  const auto add = [&](std::string_view caption) {
    const std::string code = TrainCodeOfCaption(caption);
    if (!code.empty() && std::find(trains.begin(), trains.end(), code) == trains.end()) trains.push_back(code);
  };
  if (sender == menus_.WatchTrain4) {
    // A train node, or a group's trains.
    for (const std::string& train : Panel1->TrainsUnderCurrentNode()) add(train);
  } else {
    const ReportListView& tickets = *ticket_list_->List();
    for (const std::size_t row : tickets.SelectedRows()) add(tickets.Caption(static_cast<int>(row)));
    if (trains.empty() && Query.SelectedTrainIndex != -1) add(tickets.Caption(Query.SelectedTrainIndex));
  }
  if (trains.empty()) return;

  // A day that has passed since the query is sold no more.
  if (Query.Route->Date < seams_.clock.Today()) return;
  WatchDefinition watch;
  static_cast<RouteAndDay&>(watch) = *Query.Route;
  watch.Trains = trains;
  const auto chosen = ChooseWatchClasses ? ChooseWatchClasses() : AskWatchClasses(this);
  if (!chosen) return;
  watch.SeatClasses = chosen->first;
  watch.MinimumSeats = chosen->second;
  if (!Watches().Add(watch)) {
    seams_.dialogs.Warning(Text("有票提醒最多 %1 个，请先在提醒列表中删除不用的提醒。").arg(kMostWatches));
    return;
  }
  WatchListClick();
}

void TForm1::ShowWatchedTrain(const WatchDefinition& watch, const std::string& train_code) {
  show();
  raise();
  activateWindow();
  const CivilDate today = seams_.clock.Today();
  for (int day = 0; day < kQueryDayCount; ++day) {
    if (AddDays(today, day) == watch.Date) query_bar_->SetDayItem(day + 1);
  }
  query_bar_->SetStations(QtText(watch.From), QtText(watch.To));
  Button1Click();
  ReportListView& tickets = *ticket_list_->List();
  for (int row = 0; row < tickets.RowCount(); ++row) {
    if (TrainCodeOfCaption(tickets.Caption(row)) == train_code) {
      tickets.SetRowSelected(row, true);
      tickets.SetCurrentRow(row);
      tickets.ScrollToRow(row);
      return;
    }
  }
}

}  // namespace morvane
