// Sorting the ticket and agency lists by a click on a column's header, and the marks of trains
// that arrive on a later day.

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTreeView>

#include "demo_service/demo_service.h"
#include "main_window_fixture.h"
#include "queries/ticket_facts.h"
#include "support/gbk.h"

namespace morvane::test {
namespace {

// A train as the list shows it: caption, departure, arrival, travel time and the nine seat cells.
struct Train {
  std::string caption;
  std::string departure;
  std::string arrival;
  std::string duration;
  std::string hard_seat;
};

std::string PageOf(const std::vector<Train>& trains) {
  // Padded in front: an answer shorter than 700 bytes holds no rows.
  std::string page = "<html>" + std::string(700, ' ') +
      "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='c';\n      "
      "parent.mygrid.clearAll();\n";
  int id = 0;
  for (const Train& t : trains) {
    page += "parent.mygrid.addRow(\"" + std::to_string(++id) + "," + t.caption + ",北京,上海," + t.departure + "," +
            t.arrival + "," + t.duration + "," + t.hard_seat + ",--,--,--,--,--,--,--,--\");\n";
  }
  return page + "</script>";
}

// K1 leaves last and arrives two days later; D5 takes the shortest time; G10 and G2 order
// differently as text and as numbers.
std::vector<Train> FourTrains() {
  return {{"K1(北京-上海)", "23:10", "13:50", "38:40", "有"},
          {"G10", "09:00", "18:04", "9:04", "无"},
          {"G2", "7:05", "23:55", "16:50", "12"},
          {"D5", "12:00", "13:30", "1:30", "3"}};
}

class TicketListOrderTest : public MainWindowTest {
 protected:
  ReportListView* Tickets() const { return List("ListView1"); }

  void ClickHeader(ReportListView* list, int column) const {
    QHeaderView* header = list->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
  }

  QStringList Captions(const char* list = "ListView1") const {
    QStringList captions;
    for (int row = 0; row < List(list)->RowCount(); ++row) captions << Cell(list, row, 0);
    return captions;
  }

  int RowOf(const QString& caption) const { return static_cast<int>(Captions().indexOf(caption)); }

  QString SelectedTrain() const {
    const int row = form_->QueryState().SelectedTrainIndex;
    return row < 0 ? QString() : Cell("ListView1", row, 0);
  }
};

struct SortCase {
  int column;
  const char* first;   // captions after one click, joined by blanks
  const char* second;  // after the second
};

TEST_F(TicketListOrderTest, ClicksSortByTheColumnsKindReverseAndReturnToTheServicesOrder) {
  QueryWithAnswer(PageOf(FourTrains()));
  const QString given = U("K1(北京-上海) G10 G2 D5");
  const SortCase cases[] = {
      {0, "D5 G2 G10 K1(北京-上海)", "K1(北京-上海) G10 G2 D5"},  // text, numbers by value
      {3, "G2 G10 D5 K1(北京-上海)", "K1(北京-上海) D5 G10 G2"},  // departure times
      {4, "D5 G10 G2 K1(北京-上海)", "K1(北京-上海) G2 G10 D5"},  // arrival times, K1's two days later
      {5, "D5 G10 G2 K1(北京-上海)", "K1(北京-上海) G2 G10 D5"},  // "9:04" before "16:50" before "38:40"
      {6, "K1(北京-上海) G2 D5 G10", "D5 G2 K1(北京-上海) G10"},  // 有, 12, 3, 无; 无 last both ways
  };
  QHeaderView* header = Tickets()->horizontalHeader();
  for (const SortCase& c : cases) {
    ClickHeader(Tickets(), c.column);
    EXPECT_EQ(Captions().join(u' '), U(c.first)) << c.column;
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), c.column);
    const Qt::SortOrder first_way = c.column == 6 ? Qt::DescendingOrder : Qt::AscendingOrder;
    EXPECT_EQ(header->sortIndicatorOrder(), first_way) << c.column;

    ClickHeader(Tickets(), c.column);
    EXPECT_EQ(Captions().join(u' '), U(c.second)) << c.column;
    EXPECT_NE(header->sortIndicatorOrder(), first_way) << c.column;

    ClickHeader(Tickets(), c.column);
    EXPECT_EQ(Captions().join(u' '), given) << c.column;
    EXPECT_FALSE(header->isSortIndicatorShown()) << c.column;
  }
  // Every cell moves with its row: the hidden train code too.
  ClickHeader(Tickets(), 5);
  EXPECT_EQ(Cell("ListView1", 3, 5), U("38:40"));
  EXPECT_EQ(Cell("ListView1", 3, 15), U("K1"));
}

// Trains that do not sell the class or have none left, and trains whose times do not read, stay
// below the others whichever way the column is sorted.
TEST_F(TicketListOrderTest, NoSeatsAndUnreadableTimesStayLastInEitherDirection) {
  QueryWithAnswer(PageOf({{"K1", "23:10", "13:50", "38:40", "--"},
                          {"G10", "09:00", "18:04", "9:04", "无"},
                          {"G2", "7:05", "23:55", "16:50", "12"},
                          {"D5", "--", "13:30", "1:30", "3"},  // no departure, so no day of arrival
                          {"G4", "08:00", "10:00", "2:00", "有"}}));
  const SortCase cases[] = {
      {6, "G4 G2 D5 G10 K1", "D5 G2 G4 G10 K1"},
      {3, "G2 G4 G10 K1 D5", "K1 G10 G4 G2 D5"},
      {4, "G4 G10 G2 K1 D5", "K1 G2 G10 G4 D5"},  // K1 arrives two days later
  };
  for (const SortCase& c : cases) {
    ClickHeader(Tickets(), c.column);
    EXPECT_EQ(Captions().join(u' '), U(c.first)) << c.column;
    ClickHeader(Tickets(), c.column);
    EXPECT_EQ(Captions().join(u' '), U(c.second)) << c.column;
    ClickHeader(Tickets(), c.column);
  }
}

TEST_F(TicketListOrderTest, SelectedTrainSelectionAndCursorStayOnTheirTrain) {
  QueryWithAnswer(PageOf(FourTrains()));
  ReportListView* list = Tickets();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  ASSERT_EQ(SelectedTrain(), U("G10"));
  const QString status = Find<QLabel>("StatusPanel0")->text();
  const QString timetable = Action("N30")->text();

  for (const int column : {5, 5, 5, 6, 3}) {
    ClickHeader(list, column);
    const int row = RowOf(U("G10"));
    EXPECT_EQ(form_->QueryState().SelectedTrainIndex, row) << column;
    EXPECT_EQ(list->SelectedRows(), std::vector<std::size_t>{static_cast<std::size_t>(row)}) << column;
    EXPECT_EQ(list->currentIndex().row(), row) << column;
    EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), status);
    EXPECT_EQ(Action("N30")->text(), timetable);
  }
  // Sorted by departure: G2 07:05, G10 09:00, D5 12:00; the cursor goes on in the order shown.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(SelectedTrain(), U("D5"));
}

TEST_F(TicketListOrderTest, SelectAllAndCopyFollowTheShownOrder) {
  QueryWithAnswer(PageOf(FourTrains()));
  ClickHeader(Tickets(), 5);
  Action("N9")->trigger();
  // The last row as shown is the one the commands act on.
  EXPECT_EQ(SelectedTrain(), U("K1(北京-上海)"));
  Action("N10")->trigger();
  QStringList trains;
  const QStringList lines = seams_.clipboard.text.split(U("\r\n"));
  ASSERT_EQ(lines.size(), 7);
  for (int line = 3; line < lines.size(); ++line) trains << lines[line].section(u'\t', 0, 0);
  EXPECT_EQ(trains.join(u' '), U("D5 G10 G2 K1(北京-上海)"));
  // Rows keep their cells and their format: only their order changed.
  EXPECT_EQ(lines[3], U("D5\t北京\t上海\t12:00\t13:30\t1:30\t3\t--\t--\t--\t--\t--\t--\t--\t--"));
}

TEST_F(TicketListOrderTest, TreeChoiceSelectsTheTrainWhereItShows) {
  std::vector<Train> trains = FourTrains();
  trains.push_back({"G10", "06:00", "07:00", "1:00", "1"});  // a second row with G10's caption
  QueryWithAnswer(PageOf(trains));
  ClickHeader(Tickets(), 5);  // G10 (1:00) first, then D5, G10 (9:04), ...
  ASSERT_EQ(Captions().join(u' '), U("G10 D5 G10 G2 K1(北京-上海)"));

  // 按等级分类 > 高铁 > the first G10.
  Tree()->setCurrentIndex(Node(0, 0, 0));
  ASSERT_EQ(Tree()->model()->data(Tree()->currentIndex()).toString(), U("G10"));
  EXPECT_EQ(Tickets()->SelectedRows(), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, 0);  // the topmost as shown
  EXPECT_EQ(Cell("ListView1", 0, 5), U("1:00"));
}

TEST_F(TicketListOrderTest, ANewAnswerShowsTheServicesOrder) {
  QueryWithAnswer(PageOf(FourTrains()));
  ClickHeader(Tickets(), 0);
  ASSERT_TRUE(Tickets()->horizontalHeader()->isSortIndicatorShown());
  QueryWithAnswer(PageOf(FourTrains()));
  EXPECT_EQ(Captions().join(u' '), U("K1(北京-上海) G10 G2 D5"));
  EXPECT_FALSE(Tickets()->horizontalHeader()->isSortIndicatorShown());
  // A first click sorts again from the start.
  ClickHeader(Tickets(), 0);
  EXPECT_EQ(Captions().join(u' '), U("D5 G2 G10 K1(北京-上海)"));
}

TEST_F(TicketListOrderTest, AgencyListSortsAsTextAndCopiesInTheShownOrder) {
  ReportListView* agencies = List("ListView3");
  agencies->SetRows(TextRows::Of({{Gbk("郑州站"), "a", "8:00", "10"},
                                  {Gbk("长沙站"), "b", "9:00", "9"},
                                  {Gbk("上海站"), "c", "7:00", "12"}}));
  ClickHeader(agencies, 3);  // window counts by value
  EXPECT_EQ(Captions("ListView3").join(u' '), U("长沙站 郑州站 上海站"));
  ClickHeader(agencies, 0);  // names in the code page's order, which follows the reading
  EXPECT_EQ(Captions("ListView3").join(u' '), U("长沙站 上海站 郑州站"));
  agencies->SetRowSelected(0, true);
  agencies->SetRowSelected(2, true);
  Action("N13")->trigger();
  const QStringList lines = seams_.clipboard.text.split(U("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[3], U("长沙站\tb\t9:00\t9"));
  EXPECT_EQ(lines[4], U("郑州站\ta\t8:00\t10"));
}

// Red pixels in a cell: the mark's colour, which the cell text (black) never has.
int MarkPixels(ReportListView* list, int row, int column) {
  const QImage image = list->viewport()->grab(list->visualRect(list->model()->index(row, column))).toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60) ++count;
    }
  }
  return count;
}

TEST_F(TicketListOrderTest, ArrivalsOnALaterDayAreMarkedBesideTheTime) {
  QueryWithAnswer(PageOf({{"K1", "03:09", "08:59", "29:50", "1"},
                          {"K2", "01:32", "16:52", "39:20", "1"},
                          {"K3", "22:00", "23:59", "1:59", "1"},
                          {"K4", "22:00", "00:00", "2:00", "1"},
                          {"K5", "08:00", "20:00", "60:00", "1"},
                          {"K6", "--", "08:00", "29:50", "1"}}));
  const struct {
    int days_later;  // 0: no mark
    const char* hint;
  } expected[] = {{1, "次日到达"}, {1, "次日到达"}, {0, ""}, {1, "次日到达"}, {2, "第3日到达"}, {0, ""}};
  const QAbstractItemModel* model = Tickets()->model();
  for (int row = 0; row < 6; ++row) {
    const QModelIndex arrival = model->index(row, 4);
    const QVariant days_later = model->data(arrival, ReportListModel::kArrivalDayRole);
    EXPECT_EQ(days_later.isValid() ? days_later.toInt() : 0, expected[row].days_later) << row;
    const QString hint = expected[row].days_later > 0 ? U(expected[row].hint) : U("单击右键弹出菜单，选择操作");
    EXPECT_EQ(model->data(arrival, Qt::ToolTipRole).toString(), hint) << row;
    EXPECT_FALSE(model->data(model->index(row, 3), ReportListModel::kArrivalDayRole).isValid()) << row;
    // Painted, and only where marked.
    EXPECT_EQ(MarkPixels(Tickets(), row, 4) > 0, expected[row].days_later > 0) << row;
  }
  EXPECT_EQ(Cell("ListView1", 0, 4), U("08:59"));  // the cell's text stays as the service wrote it
  // Marks stay with their trains through a sort.
  ClickHeader(Tickets(), 0);
  EXPECT_EQ(model->data(model->index(4, 4), ReportListModel::kArrivalDayRole).toInt(), 2);
  EXPECT_EQ(Cell("ListView1", 4, 0), U("K5"));
}

TEST_F(TicketListOrderTest, DemoServicesOvernightTrainsAreMarkedAndSameDayOnesAreNot) {
  // The service sells by its clock: it stands at the window's today.
  demo::DemoService demo(demo::ServiceClock(demo::MinuteOf(CivilDate{2011, 5, 5}, 8 * 60), 0));
  demo.Start("127.0.0.1", 0);
  CreateForm(demo.BaseUrl());
  Query(1, U("北京"), U("广州"));
  ASSERT_GT(Tickets()->RowCount(), 0);
  const QAbstractItemModel* model = Tickets()->model();
  int marked = 0;
  int unmarked = 0;
  for (int row = 0; row < Tickets()->RowCount(); ++row) {
    const int days_later =
        ArrivalDayOffset(Tickets()->SubItem(row, 2), Tickets()->SubItem(row, 4)).value_or(0);
    const QVariant mark = model->data(model->index(row, 4), ReportListModel::kArrivalDayRole);
    EXPECT_EQ(mark.isValid() ? mark.toInt() : 0, days_later) << row;
    (days_later > 0 ? marked : unmarked) += 1;
  }
  EXPECT_GT(marked, 0);
  EXPECT_GT(unmarked, 0);
  demo.Stop();
}

}  // namespace
}  // namespace morvane::test
