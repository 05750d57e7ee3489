// The window's watch for a day that is not on sale yet: made through the dialog's day box, shown
// as 未开售 with its opening, no request until then, kept through a restart.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <fstream>

#include "app/watch_list_window.h"
#include "demo_service/demo_service.h"
#include "demo_service/service_clock.h"
#include "main_window_fixture.h"
#include "settings/settings_file.h"

namespace morvane::test {
namespace {

constexpr int kSpeed = 1200;

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// The instant of a time of day in China (UTC+8 since 1991).
TimePoint InChina(CivilDate day, int hour, int minute) {
  return std::chrono::sys_days{std::chrono::year{day.Year} / day.Month / day.Day} + std::chrono::hours{hour - 8} +
         std::chrono::minutes{minute};
}

class PreSaleWatchWindowTest : public MainWindowTest {
 protected:
  // The watch list's 状态 cell of a row.
  QString StateCell(int row) {
    auto* table = form_->Watches().findChild<QTableWidget*>(U("WatchTable"));
    EXPECT_NE(table, nullptr);
    const QTableWidgetItem* item = table == nullptr ? nullptr : table->item(row, 5);
    return item == nullptr ? QString() : item->text();
  }

  // "有票提醒" on the chosen train through the real dialog, with the day box's item day_item chosen;
  // the day box's texts.
  QStringList WatchOnDay(int day_item) {
    QStringList items;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* days = dialog->findChild<QComboBox*>(U("WatchDay"));
      ASSERT_NE(days, nullptr);
      for (int i = 0; i < days->count(); ++i) items << days->itemText(i);
      days->setFocus();
      for (int i = 0; i < day_item; ++i) QTest::keyClick(days, Qt::Key_Down);
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    Action("WatchTrain1")->trigger();
    return items;
  }
};

// The demo service and the window's clock at 07:00 in China, both 1200 times faster; the newest
// day (today + 14) goes on sale at 08:00. A watch made on the last day the service sells now,
// moved in the dialog to the day after it, waits: 未开售 with the opening, no poll; at the
// opening plus its jitter it polls, and the service, open by then, lists the trains.
TEST_F(PreSaleWatchWindowTest, AWatchForTheDayAfterTheLastOnSaleStartsAtTheOpening) {
  const CivilDate today{2031, 5, 1};
  const TimePoint start = InChina(today, 7, 0);
  const auto began = std::chrono::steady_clock::now();
  seams_.clock.now = [start, began] {
    return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                       (std::chrono::steady_clock::now() - began) * kSpeed);
  };
  demo::DemoService service(demo::ServiceClock(demo::MinuteOf(today, 7 * 60), kSpeed, 8 * 60));
  service.Start("127.0.0.1", 0);
  CreateForm(service.BaseUrl());
  form_->WatchSaleRecheck = 10ms;

  // Before 08:00 the service sells up to 05-14: the day box's item 14.
  Query(14, U("北京"), U("上海"));
  ASSERT_GT(List("ListView1")->RowCount(), 0) << Messages().size();
  List("ListView1")->SetRowSelected(0, true);
  const QStringList days = WatchOnDay(1);
  ASSERT_GE(days.size(), 2);
  EXPECT_EQ(days[0], U("2031年05月14日"));
  EXPECT_EQ(days[1], U("2031年05月15日（05月01日 08:00 起售）"));
  EXPECT_EQ(days.back(), U("2031年06月30日（06月16日 08:00 起售）")) << "up to 60 days ahead";

  ASSERT_EQ(form_->Watches().Watchers().size(), 1u);
  TicketWatcher& watcher = *form_->Watches().Watchers()[0];
  EXPECT_EQ(watcher.Watch().Date, (CivilDate{2031, 5, 15}));
  EXPECT_EVENTUALLY_EQ(watcher.CurrentState(), TicketWatcher::State::kNotOnSale);
  ASSERT_LT(seams_.clock.Now(), InChina(today, 8, 0)) << "the machine was too slow to make the watch before the opening";
  EXPECT_EVENTUALLY_EQ(StateCell(0), U("未开售：05月01日 08:00 起售"));
  EXPECT_EQ(watcher.Polls(), 0);

  // The first poll, once the clock has passed the opening plus the least jitter.
  const TimePoint opening = InChina(today, 8, 0);
  EXPECT_EVENTUALLY_EQ_WITHIN(watcher.Polls() > 0 || watcher.CurrentState() == TicketWatcher::State::kPolling, true,
                              20'000);
  EXPECT_GE(seams_.clock.Now(), opening + 5s);
  EXPECT_EVENTUALLY_EQ(watcher.Polls(), 1);
  EXPECT_TRUE(watcher.LastResult().contains(U("趟列车"))) << watcher.LastResult().toStdString();
  EXPECT_TRUE(StateCell(0).startsWith(U("监视中："))) << StateCell(0).toStdString();
}

// A watch of a day beyond the days on sale survives a restart and waits again, asking nothing; a
// watch of the newest day that the service still refuses after the opening (the station's sale
// opens later) says 未开售 and polls on at its usual pace.
TEST_F(PreSaleWatchWindowTest, AStoredWatchWaitsAgainAndARefusedDayIsPolledOn) {
  // The window's clock stands at noon on 2011-05-05: 05-19 opened at 08:00, 05-25 opens on 05-11.
  std::ofstream(directory_ / kSettingsFileName, std::ios::app)
      << "[watch]\r\nwatch1=2011-05-19|北京|上海|G7||1|active\r\nwatch2=2011-05-25|北京|上海|G7||1|active\r\n";
  for (int i = 0; i < 3; ++i) server_.Enqueue({MakeReply("no")});
  CreateForm(server_.BaseUrl());
  form_->WatchListClick();
  const auto& watchers = form_->Watches().Watchers();
  ASSERT_EQ(watchers.size(), 2u);
  EXPECT_EVENTUALLY_EQ(watchers[0]->Polls(), 1);
  EXPECT_EVENTUALLY_EQ(StateCell(0), U("未开售：起售时间（05月05日 08:00）已到，服务仍未出售该日，继续查询"));
  EXPECT_EQ(watchers[0]->CurrentState(), TicketWatcher::State::kWaiting);
  // The second's first poll would come half a minute on; it waits for its opening instead.
  EXPECT_EVENTUALLY_EQ(StateCell(1), U("未开售：05月11日 08:00 起售"));
  EXPECT_EQ(watchers[1]->CurrentState(), TicketWatcher::State::kNotOnSale);
  EXPECT_EQ(server_.Requests().size(), 1u) << "the day not on sale asked nothing";
  // Polled on without a back-off: the next poll about a minute on.
  const qint64 next = QDateTime::currentDateTime().secsTo(watchers[0]->NextPoll());
  EXPECT_GE(next, 50);
  EXPECT_LE(next, 66);
  // Still kept as they were.
  const std::string text = ReadTextFile(directory_ / kSettingsFileName).value_or("");
  EXPECT_NE(text.find("watch2=2011-05-25|"), std::string::npos) << text;
}

}  // namespace
}  // namespace morvane::test
