// The main window's ticket-watch commands: "有票提醒" on the ticket list and the analysis tree, the
// watch list from the menu bar, and an event's train brought back into the window.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <algorithm>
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
#include "queries/query_dates.h"
#include "settings/settings_file.h"
#include "watch/sale_opening.h"
#include "watch/ticket_watch.h"
#include "watch/watch_settings.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

struct WatchChoice {
  std::vector<std::size_t> Classes;
  long MinimumSeats = 1;
  CivilDate Day;
};

// A day the watch may be for, as the dialog's day box offers it.
struct WatchDayItem {
  CivilDate Day;
  QString Label;
};

// The seat classes, the threshold and the day, in a small dialog that names what is watched. The
// classes the trains sell come ticked; the others stay off, since they never have seats. The day
// is the query's unless a later one is chosen, also one not on sale yet (the watch waits for it).
std::optional<WatchChoice> AskWatchClasses(QWidget* parent, const std::function<QString(CivilDate)>& subject,
                                           const std::vector<bool>& sold, const std::vector<WatchDayItem>& days) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("WatchDialog"));
  dialog.setWindowTitle(Text("有票提醒"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* named = Named(new QLabel(subject(days.front().Day), &dialog), "WatchSubject");
  named->setTextFormat(Qt::PlainText);
  layout->addWidget(named);
  auto* day_label = new QLabel(Text("乘车日期(&D)："), &dialog);
  auto* day_box = Named(new QComboBox(&dialog), "WatchDay");
  for (const WatchDayItem& item : days) day_box->addItem(item.Label);
  day_box->setMaxVisibleItems(16);
  // The labels of days not on sale are long; the box shows them whole, its arrow beside them.
  int widest = 0;
  for (const WatchDayItem& item : days) widest = std::max(widest, day_box->fontMetrics().horizontalAdvance(item.Label));
  day_box->setMinimumWidth(widest + 3 * day_box->fontMetrics().height());
  day_box->setAccessibleName(Text("乘车日期"));
  day_box->setAccessibleDescription(Text("提醒的乘车日期；尚未开售的日期在起售时开始查询"));
  day_label->setBuddy(day_box);
  QObject::connect(day_box, &QComboBox::currentIndexChanged, named, [&, named](int index) {
    if (index >= 0) named->setText(subject(days[static_cast<std::size_t>(index)].Day));
  });
  layout->addWidget(day_label);
  layout->addWidget(day_box);
  layout->addWidget(new QLabel(Text("提醒以下席别有票："), &dialog));
  std::vector<QCheckBox*> boxes;
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    auto* box = new QCheckBox(QtTextFromUtf8(kSeatClasses[i].Caption), &dialog);
    box->setObjectName(QString::fromLatin1(kSeatClasses[i].Key.data(), static_cast<int>(kSeatClasses[i].Key.size())));
    box->setChecked(sold[i]);
    box->setEnabled(sold[i]);
    if (!sold[i]) box->setToolTip(Text("所选列车不售此席别"));
    layout->addWidget(box);
    boxes.push_back(box);
  }
  auto* minimum = Named(new QSpinBox(&dialog), "WatchMinimum");
  minimum->setRange(1, 9999);
  minimum->setPrefix(Text("至少 "));
  minimum->setSuffix(Text(" 张"));
  minimum->setAccessibleName(Text("最少余票张数"));
  minimum->setAccessibleDescription(Text("所选席别的余票至少有这么多张时才提醒"));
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
  return WatchChoice{classes, static_cast<long>(minimum->value()),
                     days[static_cast<std::size_t>(std::max(day_box->currentIndex(), 0))].Day};
}

// The query's day and the days after it that a watch can wait for, those not on sale yet with
// their opening: "2011年05月20日（05月06日 08:00 起售）".
std::vector<WatchDayItem> WatchDays(CivilDate query_day, CivilDate today, std::chrono::system_clock::time_point now,
                                    int sale_opens) {
  std::vector<WatchDayItem> days;
  for (CivilDate day = query_day; !(AddDays(today, kLatestWatchDayAhead) < day); day = AddDays(day, 1)) {
    QString label = QtText(FormatQueryDate(day));
    if (now < SaleOpensAt(day, sale_opens)) label += Text("（%1 起售）").arg(QtTextFromUtf8(SaleOpeningText(day, sale_opens)));
    days.push_back({day, label});
  }
  return days;
}

// "G1, G7  北京 → 上海  2011年05月05日": what the dialog's watch is for.
QString WatchSubject(const WatchDefinition& watch) {
  QStringList codes;
  for (const std::string& train : watch.Trains) codes << QtText(train);
  return codes.join(Text(", ")) + Text("\n%1 → %2  %3").arg(QtText(watch.From), QtText(watch.To),
                                                               QtText(FormatQueryDate(watch.Date)));
}

// For each seat class, whether one of the trains (codes, working text) sells it in the list's answer.
std::vector<bool> ClassesSold(const ReportListView& tickets, const std::vector<std::string>& codes) {
  std::vector<bool> sold(kSeatClasses.size(), false);
  for (int row = 0; row < tickets.RowCount(); ++row) {
    const std::string code = TrainCodeOfCaption(tickets.Caption(row));
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
    for (std::size_t i = 0; i < sold.size(); ++i) {
      const auto cell = static_cast<std::size_t>(ShownColumnOf(kFirstSeatCell + static_cast<int>(i)));
      if (SeatClassSold(tickets.Rows().Cell(tickets.SourceRow(row), cell))) sold[i] = true;
    }
  }
  // Trains the list no longer shows: every class may be chosen.
  if (std::none_of(sold.begin(), sold.end(), [](bool on) { return on; })) sold.assign(sold.size(), true);
  return sold;
}

}  // namespace

WatchListWindow& TForm1::Watches() {
  if (!watch_list_) {
    TicketWatcher::Time time{[this] { return seams_.clock.Today(); }, [this] { return seams_.clock.Now(); },
                             services_.SaleOpens};
    if (WatchSaleRecheck) time.recheck = *WatchSaleRecheck;
    watch_list_ = std::make_unique<WatchListWindow>(seams_.current_directory.Path() / kSettingsFileName,
                                                    services_.TicketServiceBase, std::move(time), this);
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
  if (!list.isVisible()) {
    // Over the middle of the main window, where the user looks, kept on the main window's screen.
    QRect place(QPoint(), list.size());
    place.moveCenter(frameGeometry().center());
    if (const QScreen* screen = this->screen()) {
      const QRect room = screen->availableGeometry();
      place.moveLeft(std::max(room.left(), std::min(place.left(), room.right() - place.width())));
      place.moveTop(std::max(room.top(), std::min(place.top(), room.bottom() - place.height())));
    }
    list.move(place.topLeft());
  }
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
    // The node chosen (a right click chooses the node under the mouse): a train, or a category's or
    // group's trains.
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
  std::optional<WatchChoice> chosen;
  if (ChooseWatchClasses) {
    if (const auto classes = ChooseWatchClasses()) chosen = WatchChoice{classes->first, classes->second, watch.Date};
  } else {
    const auto subject = [&watch](CivilDate day) {
      WatchDefinition on_day = watch;
      on_day.Date = day;
      return WatchSubject(on_day);
    };
    chosen = AskWatchClasses(this, subject, ClassesSold(*ticket_list_->List(), trains),
                             WatchDays(watch.Date, seams_.clock.Today(), seams_.clock.Now(), services_.SaleOpens));
  }
  if (!chosen) return;
  watch.SeatClasses = chosen->Classes;
  watch.MinimumSeats = chosen->MinimumSeats;
  watch.Date = chosen->Day;
  if (!Watches().Add(watch)) {
    seams_.dialogs.Warning(Text("有票提醒最多 %1 个，请先在提醒列表中删除不用的提醒。").arg(kMostWatches));
    return;
  }
  WatchListClick();
}

void TForm1::ShowWatchedTrain(const WatchDefinition& watch, const std::string& train_code) {
  // From the task bar or the tray as well: a minimised window opens again, keeping its size.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
  if (tray_) tray_->hide();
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

namespace morvane {

bool TForm1::KeepWatchingOnClose() {
  if (!watch_list_ || !watch_list_->AnyWatchActive()) return false;
  const int answer = seams_.dialogs.Ask(
      Text("有票提醒仍在进行。关闭窗口将停止提醒（提醒保存在 %1 中，下次启动时继续）。")
          .arg(QString::fromLatin1(kSettingsFileName)),
      {Text("在托盘中继续提醒"), Text("停止提醒并退出"), Text("取消")});
  if (answer == 1) return false;
  if (answer != 0) return true;  // cancelled: the window stays as it is
  watch_list_->hide();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // A desktop without a tray keeps the window in its task bar.
    showMinimized();
    return true;
  }
  if (!tray_) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setObjectName(QStringLiteral("TrayIcon"));
    tray_->setToolTip(Text("Morvane 有票提醒"));
    auto* menu = new QMenu(this);
    const auto back = [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      raise();
      activateWindow();
      tray_->hide();
    };
    connect(menu->addAction(Text("显示主窗口")), &QAction::triggered, this, back);
    connect(menu->addAction(Text("有票提醒")), &QAction::triggered, this, [this] { Run([this] { WatchListClick(); }); });
    connect(menu->addAction(Text("退出")), &QAction::triggered, this, [this] {
      leaving_ = true;
      close();
      QCoreApplication::quit();
    });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [back](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) back();
    });
  }
  tray_->show();
  hide();
  return true;
}

}  // namespace morvane
