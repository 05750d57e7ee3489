#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

#include "app/watch_list_window.h"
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
}

}  // namespace
}  // namespace morvane::test
