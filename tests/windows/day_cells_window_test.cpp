// The day cells above the ticket list: "多日余票" asks every day on sale of the route, paced, into
// the cells; a cell chosen shows its day in the list; Esc keeps the days done; the cells stay for
// the route and go with another.

#include <QGroupBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

#include "demo_service/demo_service.h"
#include "main_window_fixture.h"
#include "widgets/day_cells_widget.h"

namespace morvane::test {
namespace {

// A page of the day: with_seats trains with second-class seats, and six sold out.
std::string DayPage(int day, int with_seats) {
  std::vector<TrainLine> trains;
  for (int train = 0; train < with_seats + 6; ++train) {
    trains.push_back({NumberedTrain(static_cast<std::size_t>(train), "(北京-上海)")});
  }
  std::string page = TicketPage("北京至上海 第" + std::to_string(day) + "天", trains);
  // Every seat cell "s0".."s8" as the fixture writes them: the seated trains have second class.
  std::size_t at = 0;
  int row = 0;
  while ((at = page.find(",s0,s1,s2,s3,s4,s5,s6,s7,s8", at)) != std::string::npos) {
    const bool seated = row++ < with_seats;
    const std::string seats = seated ? ",--,--,--,--,--,无,有,--,--" : ",--,--,--,--,--,无,无,--,--";
    page.replace(at, 27, seats);
    at += seats.size();
  }
  return page;
}

std::string BodyOf(const std::string& request) {
  const std::size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}

class DayCellsWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    form_->DayCellsNow = [this] { return now_; };
    Find<QComboBox>("ComboBox2")->setEditText(U("北京"));
    Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  }

  // Day i has i trains with seats, day 2's answer is a failure status.
  void EnqueueFifteenDays() {
    for (int day = 0; day < 15; ++day) {
      server_.Enqueue({day == 2 ? MakeReply("busy", "500 Internal Server Error") : MakeReply(DayPage(day, day))});
    }
  }

  DayCellsWidget* Strip() const { return Find<DayCellsWidget>("DayCells"); }
  DayCellButton* CellAt(int index) const { return Strip()->Cell(index); }
  void RunDays() { Action("DayCellsQuery")->trigger(); }

  // Runs tick at every turn of the event loop while the run waits.
  void EveryTick(std::function<void()> tick) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start(0);
  }

  std::chrono::system_clock::time_point now_{std::chrono::seconds(1'304'560'800)};  // 2011-05-05 10:00 in China
  QTimer timer_;
};

TEST_F(DayCellsWindowTest, EveryDayOnSaleIsAskedOnceIntoItsCellAndAFailedDaySaysWhy) {
  EXPECT_FALSE(Strip()->isVisible());  // until first filled
  EnqueueFifteenDays();
  RunDays();

  // Fifteen requests, the days in order, and nothing more.
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 15u);
  for (int day = 0; day < 15; ++day) {
    const std::string asked = "nmonth3=05&nmonth3_new_value=TRUE&nday3=" + TwoDigits(5 + day) + "&";
    EXPECT_NE(BodyOf(requests[static_cast<std::size_t>(day)]).find(asked), std::string::npos) << day;
  }
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(Strip()->isVisible());
  EXPECT_FALSE(Find<QProgressBar>("RequestProgress")->isVisible());

  struct Expected {
    int day;
    DaySeatLevel level;
    const char* name;
  };
  const Expected expected[] = {
      {0, DaySeatLevel::kNone, "5月5日 周四，0 趟有票"},
      {1, DaySeatLevel::kFew, "5月6日 周五，1 趟有票"},
      {2, DaySeatLevel::kUnknown, "5月7日 周六，查询失败"},
      {5, DaySeatLevel::kFew, "5月10日 周二，5 趟有票"},
      {6, DaySeatLevel::kMany, "5月11日 周三，6 趟有票"},
      {14, DaySeatLevel::kMany, "5月19日 周四，14 趟有票"},
  };
  for (const Expected& row : expected) {
    EXPECT_EQ(CellAt(row.day)->Level(), row.level) << row.day;
    EXPECT_EQ(CellAt(row.day)->accessibleName(), U(row.name));
  }
  // The failed day's tooltip says what happened, in Chinese, with the service's own words.
  const QString failed = CellAt(2)->toolTip();
  EXPECT_TRUE(failed.startsWith(U("5月7日 周六：获取数据失败！\n查询服务答复出错。"))) << failed.toStdString();
  EXPECT_TRUE(failed.contains(U("500"))) << failed.toStdString();
  EXPECT_TRUE(CellAt(6)->toolTip().contains(U("12 趟列车中 6 趟有票\n蓝：半数及以上车次有票\n10:00 查询")))
      << CellAt(6)->toolTip().toStdString();
  // The ticket list was not touched.
  EXPECT_EQ(List("ListView1")->RowCount(), 0);

  // Other classes counted from the answers kept, without a request: no train sells a sleeper.
  Action("DayCellsClass10")->trigger();
  EXPECT_EQ(Action("DayCellsClass10")->text(), U("卧铺"));
  EXPECT_EQ(CellAt(6)->Level(), DaySeatLevel::kNone);
  EXPECT_TRUE(CellAt(6)->toolTip().contains(U("12 趟列车，0 趟售硬卧、软卧、高级软卧，其中 0 趟有票")));
  Action("DayCellsClass7")->trigger();  // 二等座
  EXPECT_EQ(CellAt(6)->Level(), DaySeatLevel::kMany);
  EXPECT_EQ(server_.Requests().size(), 15u);
}

TEST_F(DayCellsWindowTest, NoDayAnsweringIsSaidOnceAsTheTicketQuerySaysIt) {
  CreateForm("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
  Find<QComboBox>("ComboBox2")->setEditText(U("北京"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  RunDays();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith(U("获取数据失败！\n无法连接查询服务"))) << Messages()[0].toStdString();
  for (int day = 0; day < 15; ++day) EXPECT_EQ(CellAt(day)->accessibleName().endsWith(U("查询失败")), true) << day;
}

TEST_F(DayCellsWindowTest, AChosenDayShowsInTheListFromItsAnswerOfTheMinuteOrIsAskedAgain) {
  EnqueueFifteenDays();
  RunDays();
  ASSERT_EQ(server_.Requests().size(), 15u);

  // Within the minute: the kept answer, no request.
  QTest::mouseClick(CellAt(4), Qt::LeftButton);
  EXPECT_EQ(server_.Requests().size(), 15u);
  EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), 5);
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("北京至上海 第4天"));
  EXPECT_EQ(List("ListView1")->RowCount(), 10);
  EXPECT_TRUE(CellAt(4)->Marked());
  // The analysis panel opens below the days, not over them.
  QWidget* panel = Find<QWidget>("Panel1");
  ASSERT_TRUE(panel->isVisible());
  EXPECT_GT(panel->y(), Strip()->mapTo(panel->parentWidget(), QPoint(0, Strip()->height() - 1)).y());
  ASSERT_TRUE(form_->QueryState().Route);
  EXPECT_EQ(form_->QueryState().Route->Date, (CivilDate{2011, 5, 9}));

  // A minute later the day is asked again, as the query button asks; by the keyboard this time.
  now_ += std::chrono::minutes(1);
  server_.Enqueue({MakeReply(DayPage(50, 1))});
  CellAt(4)->setFocus();
  QTest::keyClick(CellAt(4), Qt::Key_Right);
  EXPECT_TRUE(CellAt(5)->hasFocus());
  QTest::keyClick(CellAt(5), Qt::Key_Return);
  ASSERT_EQ(server_.Requests().size(), 16u);
  EXPECT_NE(BodyOf(server_.Requests()[15]).find("nday3=10&"), std::string::npos);
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("北京至上海 第50天"));
  EXPECT_EQ(List("ListView1")->RowCount(), 7);
  // The cell shows the new answer, and only it is marked.
  EXPECT_EQ(CellAt(5)->accessibleName(), U("5月10日 周二，1 趟有票（列表中显示的日期）"));
  EXPECT_TRUE(CellAt(5)->Marked());
  EXPECT_FALSE(CellAt(4)->Marked());
  EXPECT_TRUE(seams_.dialogs.boxes.empty());

  // Tab reaches the current cell between the query bar and the list, and only that one.
  Find<QPushButton>("Button2")->setFocus();
  QTest::keyClick(Find<QPushButton>("Button2"), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), CellAt(5));
  QTest::keyClick(CellAt(5), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), List("ListView1"));
}

TEST_F(DayCellsWindowTest, ADayNoLongerOnSaleIsNotAskedAndSaysSo) {
  EnqueueFifteenDays();
  RunDays();
  seams_.clock.today = CivilDate{2011, 5, 6};  // midnight has passed since
  QTest::mouseClick(CellAt(0), Qt::LeftButton);
  EXPECT_EQ(Messages(), std::vector<QString>{U("这一天已不在售票期内，请重新查询多日余票。")});
  EXPECT_EQ(server_.Requests().size(), 15u);
  // The next run starts over from the new today.
  EnqueueFifteenDays();
  RunDays();
  EXPECT_EQ(form_->DayCells().Cells().front().Date, (CivilDate{2011, 5, 6}));
  EXPECT_EQ(server_.Requests().size(), 30u);
}

TEST_F(DayCellsWindowTest, EscGivesTheRunUpAndKeepsTheDaysDone) {
  for (int day = 0; day < 3; ++day) server_.Enqueue({MakeReply(DayPage(day, 7))});
  ScriptedReply never{MakeReply("never")};
  never.held = true;
  server_.Enqueue(never);
  // While the fourth day waits: the three days done show, and the bar says 3 of 15.
  QProgressBar* progress = Find<QProgressBar>("RequestProgress");
  bool seen_while_waiting = false;
  EveryTick([&] {
    if (server_.Waiting() != 1 || progress->value() != 3) return;
    seen_while_waiting = progress->isVisible() && progress->maximum() == 15 && CellAt(2)->Level() == DaySeatLevel::kMany &&
                         CellAt(3)->Level() == DaySeatLevel::kUnknown;
    QTest::keyClick(form_.get(), Qt::Key_Escape);
  });
  RunDays();
  timer_.stop();
  QObject::disconnect(&timer_, nullptr, nullptr, nullptr);

  EXPECT_TRUE(seen_while_waiting);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(server_.Requests().size(), 4u);
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), U("查询已取消"));
  for (int day = 0; day < 3; ++day) EXPECT_EQ(CellAt(day)->Level(), DaySeatLevel::kMany) << day;
  EXPECT_EQ(form_->DayCells().Cells()[2].Count.WithSeats, 7u);
  for (int day = 3; day < 15; ++day) EXPECT_TRUE(CellAt(day)->accessibleName().endsWith(U("未查询"))) << day;

  // A second run of the route asks every day again; the days it does not reach keep theirs.
  server_.Enqueue({MakeReply(DayPage(0, 0))});
  server_.Enqueue(never);
  EveryTick([this] {
    if (server_.Waiting() == 1) QTest::keyClick(form_.get(), Qt::Key_Escape);
  });
  RunDays();
  timer_.stop();
  EXPECT_EQ(CellAt(0)->Level(), DaySeatLevel::kNone);
  EXPECT_EQ(CellAt(1)->Level(), DaySeatLevel::kMany);
  EXPECT_EQ(CellAt(2)->Level(), DaySeatLevel::kMany);
}

TEST_F(DayCellsWindowTest, TheCellsStayForAQueryOfTheRouteAndGoWithAnotherRoute) {
  EnqueueFifteenDays();
  RunDays();
  // The same route on the failed day: its cell takes the answer and is marked.
  server_.Enqueue({MakeReply(DayPage(2, 3))});
  Query(3, U("北京"), U("上海"));
  EXPECT_TRUE(Strip()->isVisible());
  EXPECT_EQ(CellAt(2)->accessibleName(), U("5月7日 周六，3 趟有票（列表中显示的日期）"));
  EXPECT_EQ(CellAt(14)->accessibleName(), U("5月19日 周四，14 趟有票"));

  // Given by pinyin, the route is the same.
  server_.Enqueue({MakeReply(DayPage(3, 0))});
  Query(4, U("beijing"), U("shanghai"));
  EXPECT_TRUE(Strip()->isVisible());
  EXPECT_TRUE(CellAt(3)->Marked());
  EXPECT_FALSE(CellAt(2)->Marked());

  server_.Enqueue({MakeReply(TicketPage("北京至广州", ThreeTrains()))});
  Query(1, U("北京"), U("广州"));
  EXPECT_FALSE(Strip()->isVisible());
  EXPECT_TRUE(form_->DayCells().Empty());
  EXPECT_EQ(server_.Requests().size(), 18u);
}

TEST_F(DayCellsWindowTest, TheDemoServiceFillsEveryDayAtItsSaleOpening) {
  // The service's clock at the window's today, 08:00: the last day has just gone on sale.
  demo::DemoService demo(demo::ServiceClock(demo::MinuteOf(CivilDate{2011, 5, 5}, 8 * 60), 0));
  demo.Start("127.0.0.1", 0);
  CreateForm(demo.BaseUrl());
  Find<QComboBox>("ComboBox2")->setEditText(U("北京"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  RunDays();
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  ASSERT_EQ(form_->DayCells().Cells().size(), 15u);
  for (const DayCell& cell : form_->DayCells().Cells()) {
    EXPECT_EQ(cell.State, DayCellState::kAnswered) << IsoDate(cell.Date);
    EXPECT_GT(cell.Count.Trains, 40u) << IsoDate(cell.Date);
  }
  // Days far ahead have seats on more trains than today.
  EXPECT_GE(form_->DayCells().Cells().back().Count.WithSeats, form_->DayCells().Cells().front().Count.WithSeats);
  demo.Stop();
}

}  // namespace
}  // namespace morvane::test
