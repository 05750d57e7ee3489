#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTimer>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

#include "app/watch_list_window.h"
#include "queries/ticket_facts.h"
#include "main_window_fixture.h"
#include "settings/settings_file.h"

namespace morvane::test {
namespace {

class WatchWindowTest : public MainWindowTest {
 protected:
  // The list's cells, row by row.
  std::vector<std::vector<QString>> ListCells() const {
    std::vector<std::vector<QString>> rows;
    const QAbstractItemModel* model = List("ListView1")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      auto& cells = rows.emplace_back();
      for (int column = 0; column < model->columnCount(); ++column) cells.push_back(Cell("ListView1", row, column));
    }
    return rows;
  }

  // G7 sold out, or with second-class seats back.
  static std::string Page(bool seats_back) {
    return TicketPage("北京至上海", {{"K101(北京-上海)", "23:10", "07:05"},
                                     {seats_back ? "G7(北京南-上海虹桥),北京,上海,09:00,13:48,04:48,--,--,--,--,--,--,有,--,--,G7"
                                                 : "G7(北京南-上海虹桥)",
                                      "09:00", "13:48"}});
  }

  // A train line whose seat cells (硬座 … 无座, nine of them) are given.
  static TrainLine Train(const std::string& code, const std::string& seats, const std::string& departure = "09:00") {
    return {code + "(北京-上海),北京,上海," + departure + ",13:48,04:48," + seats + "," + code, departure, "13:48"};
  }

  // The dialog's watch through the real dialog: what it showed, and OK pressed.
  struct DialogSeen {
    QString subject;
    std::vector<std::pair<bool, bool>> classes;  // ticked, enabled
  };
  DialogSeen AcceptWatchDialog(QAction* command) {
    DialogSeen seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      const auto* subject = dialog->findChild<QLabel*>(U("WatchSubject"));
      if (subject != nullptr) seen.subject = subject->text();
      for (const SeatClass& seat_class : kSeatClasses) {
        const auto* box = dialog->findChild<QCheckBox*>(QString::fromLatin1(seat_class.Key.data(), seat_class.Key.size()));
        if (box != nullptr) seen.classes.emplace_back(box->isChecked(), box->isEnabled());
      }
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    command->trigger();
    return seen;
  }

  // The tree's menu asked for over node, as a right click there asks for it.
  // A right click as the window system delivers it: the press and release, then the menu request.
  void OpenTreeMenuOn(const QModelIndex& node) {
    QWidget* viewport = Tree()->viewport();
    const QPoint at = node.isValid() ? Tree()->visualRect(node).center() : QPoint(5, viewport->height() - 3);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    Find<QMenu>("PopupMenu4")->hide();
  }

  // Starts a watch of the chosen train through the list's popup command, all classes.
  TicketWatcher& WatchChosenTrain() {
    form_->ChooseWatchClasses = [] { return std::make_optional(std::make_pair(std::vector<std::size_t>{}, 1L)); };
    Action("WatchTrain1")->trigger();
    auto& watchers = form_->Watches().Watchers();
    EXPECT_EQ(watchers.size(), 1u);
    return *watchers.back();
  }
};

// A watch polls on its own: the list, the caption, the selection, the status panel and the
// window client's cookies stay the user's.
TEST_F(WatchWindowTest, APollChangesNothingTheUsersQueryOwns) {
  server_.Enqueue({MakeReply(Page(false), "200 OK", "Set-Cookie: user=1\r\n")});
  Query(1, U("北京"), U("上海"));
  ASSERT_EQ(List("ListView1")->RowCount(), 2);
  List("ListView1")->SetRowSelected(1, true);
  const auto cells = ListCells();
  const QString caption = Find<QGroupBox>("GroupBox2")->title();
  const QString status = Find<QLabel>("StatusPanel0")->text();

  server_.Enqueue({MakeReply(Page(true), "200 OK", "Set-Cookie: watch=2\r\n")});
  TicketWatcher& watcher = WatchChosenTrain();
  EXPECT_EQ(watcher.Watch().Trains, std::vector<std::string>{"G7"});
  EXPECT_EQ(watcher.Watch().Date, (CivilDate{2011, 5, 5}));
  EXPECT_EQ(Utf8FromAnsi(watcher.Watch().From), "北京");
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  EXPECT_NE(watcher.LastEvent().indexOf(U("G7")), -1) << watcher.LastEvent().toStdString();
  EXPECT_NE(watcher.LastEvent().indexOf(U("二等座 有")), -1) << watcher.LastEvent().toStdString();
  // The event shows in the status bar's message, not in the user's panel.
  EXPECT_NE(Find<QStatusBar>("StatusBar1")->currentMessage().indexOf(U("G7")), -1);

  EXPECT_EQ(ListCells(), cells);
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), caption);
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, 1);
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), status);

  // The user's next query carries the user's cookie, never the watch's.
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[2].find("user=1"), std::string::npos) << requests[2];
  EXPECT_EQ(requests[2].find("watch=2"), std::string::npos) << requests[2];
  EXPECT_EQ(requests[1].find("user=1"), std::string::npos) << requests[1];
}

// The tree's "有票提醒" watches the trains under the current node: a train node's own, or a
// group's or category's in the tree's order; a caption without a code ("1461") gives none.
TEST_F(WatchWindowTest, TheTreeWatchesTheTrainsUnderItsNode) {
  QueryWithAnswer(TicketPage("北京至上海", ThreeTrains()));
  ASSERT_EQ(List("ListView1")->RowCount(), 3);
  form_->ChooseWatchClasses = [] { return std::make_optional(std::make_pair(std::vector<std::size_t>{}, 1L)); };
  const struct {
    QModelIndex node;
    std::vector<std::string> trains;
  } cases[] = {
      {Node(0, 4, 0), {"K101"}},               // a train node
      {Node(1, 0), {"G7"}},                     // 上午发车
      {Node(0), {"G7", "K101"}},                // by class: high speed first
  };
  for (const auto& [node, trains] : cases) {
    server_.Enqueue({MakeReply(Page(false))});
    Tree()->setCurrentIndex(node);
    Action("WatchTrain4")->trigger();
    ASSERT_FALSE(form_->Watches().Watchers().empty());
    EXPECT_EQ(form_->Watches().Watchers().back()->Watch().Trains, trains) << node.data().toString().toStdString();
  }
}

// A watch survives a restart through init.ini; the init section stays as it was, and a watch
// that cannot be read is dropped with a message.
TEST_F(WatchWindowTest, WatchesAreKeptInTheSettingsFile) {
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(0, true);
  server_.Enqueue({MakeReply(Page(false))});
  TicketWatcher& watcher = WatchChosenTrain();
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  const std::string text = ReadTextFile(directory_ / kSettingsFileName).value_or("");
  EXPECT_TRUE(text.starts_with("[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n")) << text;
  EXPECT_NE(text.find("[watch]\r\nwatch1=2011-05-05|"), std::string::npos) << text;

  std::ofstream(directory_ / kSettingsFileName, std::ios::app) << "watch2=garbage\r\n";
  server_.Enqueue({MakeReply(Page(false))});
  CreateForm(server_.BaseUrl());
  EXPECT_EVENTUALLY_EQ(form_->Watches().Watchers().size(), 1u);
  EXPECT_EQ(form_->Watches().Watchers()[0]->Watch().Trains, std::vector<std::string>{"K101"});
  EXPECT_EVENTUALLY_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages().front().indexOf(U("watch2")), -1);
}

// A file with more watches than the list polls: the first kMostWatches poll, their first polls
// spread over a minute; the rest stay in the file, named in a message; a day far beyond the days
// on sale is dropped; a watch added at the limit is refused with a message.
TEST_F(WatchWindowTest, WatchesOverTheLimitStayInTheFileUnpolled) {
  const std::size_t stored = kMostWatches + 50;
  std::string file = "[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n[watch]\r\n";
  for (std::size_t i = 1; i <= stored; ++i) {
    file += "watch" + std::to_string(i) + "=2011-05-06|A|B|K" + std::to_string(i) + "||1|active\r\n";
  }
  file += "watch999=9999-12-19|A|B|K9||1|active\r\n";
  std::ofstream(directory_ / kSettingsFileName, std::ios::binary) << file;
  CreateForm(server_.BaseUrl());
  const auto& watchers = form_->Watches().Watchers();
  ASSERT_EQ(watchers.size(), kMostWatches);
  EXPECT_EVENTUALLY_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[0].indexOf(U("9999")), -1) << Messages()[0].toStdString();
  EXPECT_NE(Messages()[1].indexOf(U("最多 100 个")), -1) << Messages()[1].toStdString();
  EXPECT_NE(Messages()[1].indexOf(U("另有 50 个")), -1) << Messages()[1].toStdString();

  // Only the first asks at once; the last waits most of a minute.
  EXPECT_EVENTUALLY_EQ(watchers[0]->Polls(), 1);
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_TRUE(watchers[1]->NextPoll().isValid());
  EXPECT_GT(now.msecsTo(watchers.back()->NextPoll()), 50'000);
  EXPECT_LE(now.msecsTo(watchers.back()->NextPoll()), 60'000);

  // A change is written with every watch of the file, the unpolled ones too.
  WatchListWindow& list = form_->Watches();
  auto* table = list.findChild<QTableWidget*>(QStringLiteral("WatchTable"));
  table->selectRow(1);
  QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("WatchPause")), Qt::LeftButton);
  const std::string after = ReadTextFile(directory_ / kSettingsFileName).value_or("");
  EXPECT_NE(after.find("|K2||1|paused"), std::string::npos);
  EXPECT_NE(after.find("|K" + std::to_string(stored) + "||1|active"), std::string::npos) << after;
  EXPECT_EQ(after.find("9999-12-19"), std::string::npos);

  // The watches quiet, so that no poll takes the query's answer.
  for (const auto& watcher : watchers) watcher->Pause();
  const auto polling = [&] {
    return std::count_if(watchers.begin(), watchers.end(),
                         [](const auto& w) { return w->CurrentState() == TicketWatcher::State::kPolling; });
  };
  EXPECT_EVENTUALLY_EQ(polling(), 0);
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(0, true);
  form_->ChooseWatchClasses = [] { return std::make_optional(std::make_pair(std::vector<std::size_t>{}, 1L)); };
  Action("WatchTrain1")->trigger();
  EXPECT_EQ(watchers.size(), kMostWatches);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_NE(Messages()[2].indexOf(U("最多 100 个")), -1) << Messages()[2].toStdString();
}

// The watch list's buttons act on the chosen watch, and what they do is kept in init.ini.
TEST_F(WatchWindowTest, TheWatchListPausesResumesAndRemoves) {
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(1, true);
  server_.Enqueue({MakeReply(Page(false))});
  TicketWatcher& watcher = WatchChosenTrain();
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  WatchListWindow& list = form_->Watches();
  list.show();
  auto* table = list.findChild<QTableWidget*>(QStringLiteral("WatchTable"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 1);
  table->selectRow(0);
  const auto settings = [this] { return ReadTextFile(directory_ / kSettingsFileName).value_or(""); };

  QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("WatchPause")), Qt::LeftButton);
  EXPECT_EQ(watcher.CurrentState(), TicketWatcher::State::kPaused);
  EXPECT_FALSE(watcher.NextPoll().isValid());
  EXPECT_NE(settings().find("|paused"), std::string::npos) << settings();

  server_.Enqueue({MakeReply(Page(true))});
  QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("WatchResume")), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 2);
  EXPECT_NE(watcher.LastEvent().indexOf(U("G7")), -1) << watcher.LastEvent().toStdString();
  EXPECT_NE(settings().find("|active"), std::string::npos) << settings();

  QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("WatchRemove")), Qt::LeftButton);
  EXPECT_TRUE(form_->Watches().Watchers().empty());
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_EQ(settings().find("watch1="), std::string::npos) << settings();
  EXPECT_EQ(server_.Requests().size(), 3u);
}

// A right click chooses the node under the mouse, so the tree's watch takes that node's trains;
// beside the nodes it chooses nothing and the node chosen before stands.
TEST_F(WatchWindowTest, TheTreeWatchesTheNodeItsMenuWasOpenedOn) {
  QueryWithAnswer(TicketPage("北京至上海", ThreeTrains()));
  Find<QCheckBox>("CheckBox1")->setChecked(true);  // every node on screen
  form_->ChooseWatchClasses = [] { return std::make_optional(std::make_pair(std::vector<std::size_t>{}, 1L)); };
  const struct {
    QModelIndex current;
    QModelIndex menu_on;
    std::vector<std::string> trains;
  } cases[] = {
      {Node(0), Node(0, 4), {"K101"}},       // the group chosen, the menu on 快速
      {Node(0, 4, 0), Node(1, 0), {"G7"}},   // a train chosen, the menu on 上午发车
      {Node(0, 4), Node(0, 0, 0), {"G7"}},   // on a train node
      {Node(1, 0), QModelIndex(), {"G7"}},   // below the nodes
  };
  for (const auto& [current, menu_on, trains] : cases) {
    server_.Enqueue({MakeReply(Page(false))});
    Tree()->setCurrentIndex(current);
    OpenTreeMenuOn(menu_on);
    if (menu_on.isValid()) {
      EXPECT_EQ(Tree()->currentIndex().siblingAtColumn(0), menu_on.siblingAtColumn(0));
    }
    Action("WatchTrain4")->trigger();
    ASSERT_FALSE(form_->Watches().Watchers().empty());
    EXPECT_EQ(form_->Watches().Watchers().back()->Watch().Trains, trains) << menu_on.data().toString().toStdString();
  }
}

// The dialog names the trains, the route and the day, and ticks the classes the trains sell, the
// others off; the watch list opens over the middle of the main window.
TEST_F(WatchWindowTest, TheDialogNamesTheWatchAndTicksTheClassesSold) {
  QueryWithAnswer(TicketPage("北京至上海", {Train("G7", "--,--,--,--,--,无,无,--,--"),
                                             Train("K1", "无,--,无,--,--,--,--,--,无", "22:00")}));
  List("ListView1")->SetRowSelected(0, true);
  server_.Enqueue({MakeReply(Page(false))});
  const DialogSeen seen = AcceptWatchDialog(Action("WatchTrain1"));
  EXPECT_EQ(seen.subject, U("G7\n北京 → 上海  2011年05月05日"));
  const std::vector<std::pair<bool, bool>> g7_classes{{false, false}, {false, false}, {false, false},
                                                      {false, false}, {false, false}, {true, true},
                                                      {true, true},   {false, false}, {false, false}};
  EXPECT_EQ(seen.classes, g7_classes);
  ASSERT_EQ(form_->Watches().Watchers().size(), 1u);
  EXPECT_EQ(form_->Watches().Watchers()[0]->Watch().SeatClasses, (std::vector<std::size_t>{5, 6}));

  WatchListWindow& list = form_->Watches();
  ASSERT_TRUE(list.isVisible());
  EXPECT_TRUE(list.frameGeometry().contains(form_->frameGeometry().center()));
  EXPECT_GT(list.y(), form_->y() + 50);  // not over the window's top

  // Both trains: the classes either sells.
  List("ListView1")->SetRowSelected(1, true);
  server_.Enqueue({MakeReply(Page(false))});
  const DialogSeen both = AcceptWatchDialog(Action("WatchTrain1"));
  EXPECT_TRUE(both.subject.startsWith(U("G7, K1\n"))) << both.subject.toStdString();
  std::vector<bool> ticked;
  for (const auto& [on, enabled] : both.classes) ticked.push_back(on);
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, true, false, false, true, true, false, true}));
}

// Seats back on two trains in one poll: one notification for both; the list's state column shows
// the seats found.
TEST_F(WatchWindowTest, OnePollMakesOneNotification) {
  const auto page = [](const char* g7, const char* k1) {
    return TicketPage("北京至上海", {Train("G7", g7), Train("K1", k1, "22:00")});
  };
  QueryWithAnswer(page("--,--,--,--,--,无,无,--,--", "无,--,无,--,--,--,--,--,无"));
  List("ListView1")->SelectAllRows();
  server_.Enqueue({MakeReply(page("--,--,--,--,--,无,无,--,--", "无,--,无,--,--,--,--,--,无"))});
  form_->ChooseWatchClasses = [] { return std::make_optional(std::make_pair(std::vector<std::size_t>{}, 1L)); };
  Action("WatchTrain1")->trigger();
  TicketWatcher& watcher = *form_->Watches().Watchers().back();
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  auto* table = form_->Watches().findChild<QTableWidget*>(U("WatchTable"));
  EXPECT_EVENTUALLY_EQ(table->item(0, 5)->text(), U("监视中：2 趟列车，无票"));
  EXPECT_EQ(form_->Watches().NotificationsSent(), 0);

  server_.Enqueue({MakeReply(page("--,--,--,--,--,3,有,--,--", "无,--,12,--,--,--,--,--,无"))});
  form_->Watches().findChild<QTableWidget*>(U("WatchTable"))->selectRow(0);
  QTest::mouseClick(form_->Watches().findChild<QPushButton*>(U("WatchPause")), Qt::LeftButton);
  QTest::mouseClick(form_->Watches().findChild<QPushButton*>(U("WatchResume")), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 2);
  EXPECT_EQ(form_->Watches().NotificationsSent(), 1);
  EXPECT_NE(watcher.LastEvent().indexOf(U("有票提醒：G7 等 2 趟列车")), -1) << watcher.LastEvent().toStdString();
  EXPECT_NE(watcher.LastEvent().indexOf(U("K1 硬卧 12")), -1) << watcher.LastEvent().toStdString();
  EXPECT_EVENTUALLY_EQ(table->item(0, 5)->text(), U("监视中：2 趟列车，G7 一等座 3，二等座 有；K1 硬卧 12"));
}

// A close while watches poll asks first: they go on with the window in the tray (or the task
// bar), stop with the window, or the close is called off. The watches stay in init.ini each way.
TEST_F(WatchWindowTest, ACloseWithActiveWatchesAsksWhetherTheyGoOn) {
  const struct {
    int answer;
    bool closed;  // the window closed, its watches with it
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(1, true);
  bool first = true;
  for (const auto& [answer, closed] : cases) {
    // The watch's first poll, from the file after the first round.
    server_.Enqueue({MakeReply(Page(false))});
    if (first) {
      WatchChosenTrain();
      first = false;
    } else {
      CreateForm(server_.BaseUrl());
    }
    EXPECT_EVENTUALLY_EQ(form_->Watches().Watchers().size(), 1u);
    TicketWatcher& watcher = *form_->Watches().Watchers().front();
    EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
    seams_.dialogs.boxes.clear();
    seams_.dialogs.answer = answer;
    form_->close();
    ASSERT_EQ(Messages().size(), 1u) << answer;
    EXPECT_NE(Messages()[0].indexOf(U("在托盘中继续提醒")), -1) << Messages()[0].toStdString();
    EXPECT_EQ(form_->isVisible() && !form_->isMinimized(), answer >= 2 || answer == -1) << answer;
    EXPECT_EQ(!form_->isVisible() && !form_->TrayIcon() && !form_->isMinimized(), closed) << answer;
    if (answer == 0) {
      // To the tray where there is one, else to the task bar.
      EXPECT_TRUE(form_->TrayIcon() ? form_->TrayIcon()->isVisible() && !form_->isVisible() : form_->isMinimized());
      EXPECT_EQ(watcher.CurrentState(), TicketWatcher::State::kWaiting);
    }
    const std::string file = ReadTextFile(directory_ / kSettingsFileName).value_or("");
    EXPECT_NE(file.find("watch1=2011-05-05|"), std::string::npos) << answer << file;
  }
  // With every watch paused the window closes without a word.
  server_.Enqueue({MakeReply(Page(false))});
  CreateForm(server_.BaseUrl());
  EXPECT_EVENTUALLY_EQ(form_->Watches().Watchers().size(), 1u);
  for (const auto& watcher : form_->Watches().Watchers()) watcher->Pause();
  seams_.dialogs.boxes.clear();
  form_->close();
  EXPECT_TRUE(Messages().empty()) << (Messages().empty() ? std::string() : Messages()[0].toStdString());
  EXPECT_FALSE(form_->isVisible());
}

// Run by with_notification_daemon.sh, on a session bus of its own with dunst under Xvfb: the
// event's notification is read back from the daemon.
TEST_F(WatchWindowTest, AnEventReachesTheNotificationDaemon) {
  if (std::getenv("MORVANE_NOTIFICATION_DAEMON") == nullptr) GTEST_SKIP() << "no notification daemon of the test's own";
  server_.Enqueue({MakeReply(Page(false))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(1, true);
  server_.Enqueue({MakeReply(Page(true))});
  TicketWatcher& watcher = WatchChosenTrain();
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  EXPECT_EVENTUALLY_EQ(form_->Watches().LastNotificationShown(), true);

  // Its 查看 brings a minimised window back with the train's query.
  form_->showMinimized();
  EXPECT_EVENTUALLY_EQ(form_->isMinimized(), true);
  server_.Enqueue({MakeReply(Page(true))});
  QProcess::execute(U("dunstctl"), {U("action"), U("0")});
  EXPECT_EVENTUALLY_EQ(form_->isMinimized(), false);
  EXPECT_EVENTUALLY_EQ(server_.Requests().size(), 3u);

  QProcess history;
  QString shown;
  // dunst files a notification into its history once it has been shown and closed.
  static_cast<void>(QTest::qWaitFor([&] {
    QProcess::execute(U("dunstctl"), {U("close-all")});
    history.start(U("dunstctl"), {U("history")});
    history.waitForFinished(5000);
    shown = QString::fromUtf8(history.readAllStandardOutput());
    return shown.contains(U("有票提醒：G7"));
  }, 10000));
  EXPECT_TRUE(shown.contains(U("有票提醒：G7"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(U("二等座 有"))) << shown.toStdString();
  // It had no timeout: dunst would have closed it on its own.
  const QJsonArray notes = QJsonDocument::fromJson(shown.toUtf8())[U("data")][0].toArray();
  ASSERT_FALSE(notes.isEmpty()) << shown.toStdString();
  EXPECT_EQ(notes[0][U("timeout")][U("data")].toInt(-1), 0) << shown.toStdString();
}

}  // namespace
}  // namespace morvane::test
