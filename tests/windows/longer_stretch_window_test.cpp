// "查找更长区间" on the ticket list: the train's stops from the timetable, the stretches around the
// chosen one asked in turn, the result in its own window, whose command queries the stretch
// chosen there in the main list.

#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include "app/longer_stretch_window.h"
#include "main_window_fixture.h"

namespace morvane::test {
namespace {

// One train K9 from `from` to `to`, its nine seat cells as given (UTF-8).
std::string StretchPage(const std::string& from, const std::string& to, const std::string& seats) {
  std::string page = "<html><script>\n" + std::string(700, ' ') +
                     "parent.document.getElementById(\"gridbox_caption\").innerHTML='" + from + "至" + to +
                     " 余票信息';\n      parent.mygrid.clearAll();\n";
  page += "parent.mygrid.addRow(\"1,K9(北京-上海)," + from + "," + to + ",09:00,12:00,03:00," + seats + "\");\n";
  return page + "</script>";
}

std::string Timetable() {
  std::string page = "<html><table><thead><tr><th>x</th></tr></thead>\n";
  const char* stops[][3] = {{"北京", "--", "08:00"}, {"天津", "08:40", "08:45"}, {"济南", "10:00", "10:05"},
                            {"南京", "12:00", "12:05"}, {"上海", "14:00", "--"}};
  int number = 0;
  for (const auto& stop : stops) {
    page += "<tr>\n<td>K9</td>\n<td>" + std::to_string(++number) + "</td>\n<td>" + stop[0] + "</td>\n<td>" +
            stop[1] + "</td>\n<td>" + stop[2] + "</td>\n<td>5分</td>\n<td>1:00</td>\n<td>100</td>\n</tr>\n";
  }
  return page + "</TABLE>";
}

constexpr const char* kSoldOut = "无,--,无,无,--,--,--,--,无";
constexpr const char* kHardSeats = "5,--,无,无,--,--,--,--,无";

class LongerStretchWindowTest : public MainWindowTest {
 protected:
  // The list answers 天津 to 南京 with K9 sold out; its row is chosen with the mouse.
  void ChooseSoldOutTrain() {
    server_.Enqueue({MakeReply(StretchPage("天津", "南京", kSoldOut))});
    Query(1, U("天津"), U("南京"));
    ReportListView* list = List("ListView1");
    ASSERT_EQ(list->RowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 1)).center());
    ASSERT_EQ(form_->QueryState().SelectedTrainIndex, 0);
  }
};

TEST_F(LongerStretchWindowTest, ShowsTheNearestStretchWithSeatsAndQueriesIt) {
  ChooseSoldOutTrain();
  server_.Enqueue({MakeReply(Timetable())});
  server_.Enqueue({MakeReply(StretchPage("北京", "南京", kSoldOut))});
  server_.Enqueue({MakeReply(StretchPage("天津", "上海", kHardSeats))});
  // The status bar's progress shows while the stretches are asked.
  bool progress_seen = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    progress_seen = progress_seen || Find<QProgressBar>("RequestProgress")->isVisible();
  });
  look.start(0);
  Action("LongerStretch1")->trigger();
  look.stop();
  EXPECT_TRUE(progress_seen);
  EXPECT_EQ(server_.Requests().size(), 4u);  // the list, the timetable, two stretches
  EXPECT_TRUE(Messages().empty());

  LongerStretchWindow* window = form_->StretchWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  QTreeWidget* list = window->List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(5), U("无票"));
  EXPECT_EQ(list->topLevelItem(1)->text(0), U("天津—上海"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), U("在 天津 上车，在 上海 下车（比 南京 晚一站）"));
  EXPECT_EQ(list->topLevelItem(1)->text(3), U("09:00"));
  EXPECT_EQ(list->topLevelItem(1)->text(5), U("硬座 5"));
  EXPECT_EQ(list->currentItem(), list->topLevelItem(1));

  // The command: the stretch's stations in the query bar, its query run, the train chosen.
  server_.Enqueue({MakeReply(StretchPage("天津", "上海", kHardSeats))});
  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(server_.Requests().size(), 5u);
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), U("天津"));
  EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentText(), U("上海"));
  EXPECT_EQ(List("ListView1")->SelectedRows(), std::vector<std::size_t>{0});
  // The same day and stations as the stretch asked in the search.
  const auto body = [](const std::string& request) { return request.substr(request.find("\r\n\r\n")); };
  EXPECT_EQ(body(server_.Requests()[4]), body(server_.Requests()[3]));
}

// From the tree only a train node is searched: a group's node asks nothing.
TEST_F(LongerStretchWindowTest, FromTheTreeOnlyForATrainNode) {
  ChooseSoldOutTrain();
  const QAbstractItemModel* model = Tree()->model();
  const QModelIndex group = model->index(0, 0);
  Tree()->setCurrentIndex(group);
  Action("LongerStretch4")->trigger();
  EXPECT_EQ(server_.Requests().size(), 1u);

  const QModelIndexList trains =
      model->match(model->index(0, 0, group), Qt::DisplayRole, U("K9(北京-上海)"), 1, Qt::MatchRecursive);
  ASSERT_EQ(trains.size(), 1);
  Tree()->setCurrentIndex(trains.front());
  server_.Enqueue({MakeReply(Timetable())});
  server_.Enqueue({MakeReply(StretchPage("北京", "南京", kHardSeats))});
  Action("LongerStretch4")->trigger();
  EXPECT_EQ(server_.Requests().size(), 3u);
  ASSERT_NE(form_->StretchWindow(), nullptr);
  EXPECT_EQ(form_->StretchWindow()->List()->topLevelItemCount(), 1);
}

// Esc while a stretch is asked gives the run up quietly: no window, no message.
TEST_F(LongerStretchWindowTest, EscGivesTheRunUp) {
  ChooseSoldOutTrain();
  server_.Enqueue({MakeReply(Timetable())});
  ScriptedReply held{MakeReply(StretchPage("北京", "南京", kSoldOut))};
  held.held = true;
  server_.Enqueue(held);
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (server_.Waiting() == 1) {
      press.stop();
      QTest::keyClick(form_.get(), Qt::Key_Escape);
    }
  });
  press.start(0);
  Action("LongerStretch1")->trigger();
  press.stop();
  EXPECT_TRUE(server_.AwaitAbandoned(1));
  EXPECT_EQ(form_->StretchWindow(), nullptr);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(form_->isVisible());
}

// A timetable that fails is told in the window's words; a train that does not stop at the
// chosen stations cannot be searched.
TEST_F(LongerStretchWindowTest, TellsATimetableThatFailed) {
  ChooseSoldOutTrain();
  server_.Enqueue({MakeReply("busy", "503 Service Unavailable")});
  Action("LongerStretch1")->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith(U("获取数据失败！"))) << Messages()[0].toStdString();
  EXPECT_EQ(form_->StretchWindow(), nullptr);
}

}  // namespace
}  // namespace morvane::test
