// The query button of the main window against a scripted service and the in-process demo.

#include <QGroupBox>
#include <QLabel>
#include <QTreeView>

#include "demo_service/demo_service.h"
#include "main_window_fixture.h"

namespace morvane::test {
namespace {

// Gives what follows the first blank line of a raw request; the 4 skips the two CRLF pairs
// themselves. A request whose head never ends gives an empty string, so a body comparison then
// fails instead of throwing.
std::string BodyOf(const std::string& request) {
  const std::size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Pins down the whole effect of one successful query: the exact bytes sent, the rows, the state
// kept for later commands, the panel and the menu captions.
TEST_F(MainWindowTest, QueryPostsTheFormAndFillsTheTicketList) {
  QueryWithAnswer(TicketPage("北京至上海 05月05日", ThreeTrains()));

  ASSERT_EQ(server_.Requests().size(), 1u);
  const std::string request = server_.Requests()[0];
  // rfind with position 0 can match at index 0 alone, so this is a starts-with test; the header
  // lines after the request line stay unchecked.
  EXPECT_EQ(request.rfind("POST /TrainQuery/iframeLeftTicketByStation.jsp HTTP/1.0\r\n", 0), 0u);
  // The whole body is compared, so the order of the fields counts too. Station names travel as
  // percent-encoded UTF-8, three bytes a character: 北京 becomes %E5%8C%97%E4%BA%AC.
  EXPECT_EQ(BodyOf(request),
            "lx=0&nmonth3=05&nmonth3_new_value=TRUE&nday3=05&nday3_new_value=FALSE&startStation_ticketLeft="
            "%E5%8C%97%E4%BA%AC&startStation_ticketLeft_new_value=TRUE&arriveStation_ticketLeft=%E4%B8%8A%E6%"
            "B5%B7&arriveStation_ticketLeft_new_value=TRUE&trainCode=&trainCode_new_value=TRUE&rFlag=1&name_c"
            "kball=value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");

  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("北京至上海 05月05日"));
  ASSERT_EQ(List("ListView1")->RowCount(), 3);
  QStringList first_row;
  // Column 15 is the train code, cut from the caption in column 0 before its bracket: K101(北京-上海)
  // gives K101.
  for (int column = 0; column < 16; ++column) first_row << Cell("ListView1", 0, column);
  EXPECT_EQ(first_row.join(u'|'),
            U("K101(北京-上海)|北京|上海|23:10|07:05|09:00|s0|s1|s2|s3|s4|s5|s6|s7|s8|K101"));
  EXPECT_EQ(Cell("ListView1", 1, 15), U("G7"));
  EXPECT_EQ(Cell("ListView1", 2, 15), QString());  // a caption without "(" has no code

  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  // One begin and a depth back at 0 show that the busy cursor was set once for the query and taken
  // off again.
  EXPECT_EQ(seams_.busy_cursor.begun, 1);
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
  // The route and day as they went out, the stations as names, for the commands that follow.
  ASSERT_TRUE(form_->QueryState().Route.has_value());
  EXPECT_EQ(form_->QueryState().Route->Date, (CivilDate{2011, 5, 5}));
  // The kept names are compared in the encoding AnsiFromUtf8 gives, unlike the request above,
  // which carries UTF-8.
  EXPECT_EQ(form_->QueryState().Route->From, AnsiFromUtf8("北京"));
  EXPECT_EQ(form_->QueryState().Route->To, AnsiFromUtf8("上海"));
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, -1);

  QWidget* panel = Find<QWidget>("Panel1");
  EXPECT_TRUE(panel->isVisible());
  // Centred on the outer width, unless that covers the times (they end where the seats begin).
  const ReportListView* tickets = List("ListView1");
  // Column 6 is the first seat column, so its left edge is where the times end. The position is
  // mapped from the table's viewport to the panel's parent, because pos() below counts in the
  // parent's coordinates.
  const int times_end = tickets->viewport()->mapTo(panel->parentWidget(), QPoint(tickets->columnViewportPosition(6), 0)).x();
  // The larger x wins. With a frame 1000 wide the centred x is (1000 - 265) / 2 = 367; if the
  // times end at 400, the panel starts at 401 instead.
  EXPECT_EQ(panel->pos(), QPoint(std::max((form_->frameGeometry().width() - 265) / 2, times_end + 1),
                                 Find<QWidget>("GroupBox2")->y()));
  for (const char* name : {"N6", "N7", "N26", "N27", "N29"}) EXPECT_TRUE(Action(name)->isEnabled()) << name;
  EXPECT_EQ(Action("N6")->text(), U("北京 代售点"));
  EXPECT_EQ(Action("N27")->text(), U("上海 代售点"));
}

TEST_F(MainWindowTest, StationTextsAreSentTrimmedButNameTheMenusWithTheirBlanks) {
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  // Item 1 of the day box is today, so item 15 lies 14 days on: from 05-05 that is 05-19, the
  // nday3=19 expected below.
  Query(15, U("  北京 "), U("上海\t"));
  ASSERT_EQ(server_.Requests().size(), 1u);
  const std::string body = BodyOf(server_.Requests()[0]);
  EXPECT_NE(body.find("nmonth3=05&nmonth3_new_value=TRUE&nday3=19&"), std::string::npos);
  EXPECT_NE(body.find("startStation_ticketLeft=%E5%8C%97%E4%BA%AC&"), std::string::npos);
  EXPECT_NE(body.find("arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7&"), std::string::npos);
  // The caption is the untrimmed text plus " 代售点". The blank typed after 北京 and the one before 代售点
  // both stay, hence two in a row.
  EXPECT_EQ(Action("N6")->text(), U("  北京  代售点"));
  EXPECT_EQ(Action("N26")->text(), U("  北京  代售点"));
  EXPECT_EQ(Action("N7")->text(), U("上海\t 代售点"));
  EXPECT_EQ(Action("N27")->text(), U("上海\t 代售点"));
}

TEST_F(MainWindowTest, QueryDayIsTakenFromTheClockWhenTheButtonIsPressed) {
  // The clock moves after the window has filled its day box. The day sent must follow the new
  // date, 31, and not the 05-05 that the list was made with.
  seams_.clock.today = CivilDate{2011, 5, 31};  // midnight passed since the list was made
  QueryWithAnswer(TicketPage("c", {}));
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_NE(BodyOf(server_.Requests()[0]).find("nmonth3=05&nmonth3_new_value=TRUE&nday3=31&"), std::string::npos);
}

TEST_F(MainWindowTest, EnterInAStationBoxStartsTheQuery) {
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  Find<QComboBox>("ComboBox1")->setCurrentIndex(2);
  Find<QComboBox>("ComboBox2")->setEditText(U("长沙"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  Find<QWidget>("ComboBox3")->setFocus();
  // The key goes to whichever widget holds the focus, since an editable combo box passes its focus
  // on to the line edit inside it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
  EXPECT_EQ(Find<QComboBox>("ComboBox3")->count(), 294);  // Enter adds no item
}

// One incomplete input with the warning it must raise and the box that must get the focus. The
// name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct InputCase {
  const char* name;
  int day_item;
  const char* from;
  const char* to;
  const char* message;
  const char* focus;
};

class InputCheckTest : public MainWindowTest, public ::testing::WithParamInterface<InputCase> {};

// The checks run in the order day, departure, arrival and stop at the first that fails:
// NothingAtAll lacks all three, yet just the day is reported. Blanks count as missing, as
// BlankDeparture shows.
TEST_P(InputCheckTest, ReportsTheFirstMissingInputAndFocusesIt) {
  const InputCase& input = GetParam();
  Query(input.day_item, U(input.from), U(input.to));

  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Warning);
  EXPECT_EQ(seams_.dialogs.boxes[0].title, QString());
  EXPECT_EQ(seams_.dialogs.boxes[0].text, U(input.message));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  // For an editable combo box the focus may be reported on its inner line edit, whose parent is
  // the box, so either widget is accepted.
  EXPECT_TRUE(focus == Find<QWidget>(input.focus) || focus->parentWidget() == Find<QWidget>(input.focus));
  EXPECT_TRUE(server_.Requests().empty());
  // Nothing went out, so no route is kept for the commands on the rows.
  EXPECT_FALSE(form_->QueryState().Route.has_value());
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Button1, InputCheckTest,
    ::testing::Values(InputCase{"NoDay", 0, "北京", "上海", "请选择查询日期！", "ComboBox1"},
                      InputCase{"NothingAtAll", 0, "", "", "请选择查询日期！", "ComboBox1"},
                      InputCase{"NoDeparture", 1, "", "上海", "请填写发站！！", "ComboBox2"},
                      InputCase{"BlankDeparture", 1, "   ", "上海", "请填写发站！！", "ComboBox2"},
                      InputCase{"NoArrival", 3, "北京", " ", "请填写到站！！", "ComboBox3"}),
    [](const auto& info) { return std::string(info.param.name); });

// One way for an exchange to go wrong: the reply the server plays and the sentence the user must
// read for it.
struct FailureCase {
  const char* name;
  ScriptedReply reply;
  const char* happened;  // the message's second line
};

class FailedQueryTest : public MainWindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedQueryTest, ReportsTheFailureAndLeavesTheListsEmpty) {
  // A successful query and a selected row come first, so that the empty list and the index of -1
  // checked later prove a reset and not just an untouched start.
  QueryWithAnswer(TicketPage("第一次", ThreeTrains()));
  ASSERT_EQ(List("ListView1")->RowCount(), 3);
  List("ListView1")->SetRowSelected(1, true);

  server_.Enqueue(GetParam().reply);
  Query(1, U("北京"), U("上海"));

  ASSERT_EQ(Messages().size(), 1u);
  // Just the first two lines are compared; a further line with technical detail may follow and
  // differs from case to case.
  EXPECT_EQ(Messages()[0].split(u'\n').mid(0, 2), QStringList({U("获取数据失败！"), U(GetParam().happened)}));
  EXPECT_EQ(seams_.dialogs.boxes[0].title, QString());
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
  EXPECT_EQ(List("ListView1")->RowCount(), 0);
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, -1);
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), QString());
  // Nothing on screen describes the rows that are gone.
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("余票信息"));
  EXPECT_FALSE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_EQ(Tree()->model()->rowCount(), 0);
  for (const char* name : {"N6", "N7", "N26", "N27", "N29"}) EXPECT_FALSE(Action(name)->isEnabled()) << name;
  EXPECT_EQ(Action("N6")->text(), U("发站 代售点"));
  EXPECT_EQ(Action("N27")->text(), U("到站 代售点"));

  // The window goes on: the next query works.
  QueryWithAnswer(TicketPage("第三次", ThreeTrains()));
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
  // Still the one message from the failure: the query that worked added none.
  EXPECT_EQ(Messages().size(), 1u);
}

// A chunk size is hexadecimal: the 400 used below promises 1024 bytes, but the 6 of <html> are all
// that come, so the body ends 1018 bytes short.
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// Expected when the body is the bare word no, also with blanks and line ends around it.
constexpr const char* kRefused = "查询服务拒绝了这次查询。";
constexpr const char* kBroken = "与查询服务的通信失败。";
constexpr const char* kOtherPage = "答复不是查询服务的页面：services.ini 中的地址可能指向了别的网站。";

// Five of the nine cases end in kBroken, whether the answer is missing, cut short, malformed or
// redirected to another protocol; the others got an answer that could be read and judged.
INSTANTIATE_TEST_SUITE_P(
    Button1, FailedQueryTest,
    ::testing::Values(FailureCase{"Refused", {MakeReply("no")}, kRefused},
                      FailureCase{"RefusedWithBlanks", {MakeReply("  \r\nno \r\n")}, kRefused},
                      FailureCase{"StatusFailure", {MakeReply("oops", "500 Internal Server Error")}, "查询服务答复出错。"},
                      FailureCase{"ClosedWithoutAnswer", {std::string()}, kBroken},
                      // A chunked answer cut inside a chunk is a failure, not an empty result.
                      FailureCase{"CloseInAChunk", {kChunkedHead + "400\r\n<html>"}, kBroken},
                      FailureCase{"ResetInAChunk", {kChunkedHead + "400\r\n<html>", true, {}, false, false, true}, kBroken},
                      FailureCase{"ChunkSizeNotHexadecimal", {kChunkedHead + "zz\r\n<html>\r\n0\r\n\r\n"}, kBroken},
                      FailureCase{"RedirectToFtp", {MakeReply("", "302 Found", "Location: ftp://127.0.0.1:1/\r\n")}, kBroken},
                      FailureCase{"NotAServicePage", {MakeReply("<html>维护中</html>")}, kOtherPage}),
    [](const auto& info) { return std::string(info.param.name); });

// A body that never ends: the answer-size cap ends it, and the window goes on.
TEST_F(MainWindowTest, EndlessAnswerIsCutByTheSizeCap) {
  FormPostClientOptions limits;
  // 1 << 20 is 1048576, the number the message must quote. The limits are a constructor argument,
  // so the window is built here directly.
  limits.max_body_bytes = 1 << 20;
  form_ = std::make_unique<TForm1>(seams_.Seams(), nullptr, limits);
  form_->show();
  // The head gives no Content-Length, so nothing in it tells the client where the body ends.
  server_.Enqueue({"HTTP/1.0 200 OK\r\n\r\n", true, {}, false, true});
  Query(1, U("北京"), U("上海"));
  EXPECT_EQ(Messages(), std::vector<QString>{U("获取数据失败！\n与查询服务的通信失败。\nAnswer body larger than 1048576 bytes")});
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
}

TEST_F(MainWindowTest, RefusedConnectionIsAFailedExchange) {
  // Nothing listens on this port, so the connection itself fails and no reply is scripted.
  const int port = UnusedLoopbackPort();
  CreateForm("http://127.0.0.1:" + std::to_string(port));
  Query(1, U("北京"), U("上海"));
  ASSERT_EQ(Messages().size(), 1u);
  // In the user's words first; curl's own text after.
  const QStringList lines = Messages()[0].split(u'\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], U("获取数据失败！"));
  EXPECT_EQ(lines[1], U("无法连接查询服务：服务没有运行，或 services.ini 中的地址有误。"));
  // Only the port is looked for, because the wording of the library's own text may change between
  // its releases.
  EXPECT_TRUE(lines[2].contains(QString::number(port))) << lines[2].toStdString();
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
}

TEST_F(MainWindowTest, ShortAnswerNamesTheResultBoxAndShowsNoTrains) {
  QueryWithAnswer(TicketPage("第一次", ThreeTrains()));
  // The panel must be showing first, or finding it hidden after the short answer would prove
  // nothing.
  ASSERT_TRUE(Find<QWidget>("Panel1")->isVisible());

  const std::string short_page = TicketPage("北京至上海", ThreeTrains(), 0);
  // A precondition of the test: the page must stay below 700 bytes to count as short. It is built
  // from three trains, yet none may be listed.
  ASSERT_LT(short_page.size(), 700u);
  QueryWithAnswer(short_page);

  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("北京至上海,列车余票信息暂无"));
  EXPECT_EQ(List("ListView1")->RowCount(), 0);
  EXPECT_FALSE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_EQ(Tree()->model()->rowCount(), 0);
  EXPECT_FALSE(Action("N29")->isEnabled());
  EXPECT_FALSE(Action("N6")->isEnabled());
}

TEST_F(MainWindowTest, ShortAnswerBeforeAnyTrainsLeavesThePanelHidden) {
  QueryWithAnswer(TicketPage("x", {}, 0));
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("x,列车余票信息暂无"));
  EXPECT_FALSE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_EQ(Tree()->model()->rowCount(), 0);
}

// The counterpart of the short answer: here the page has its usual length and merely no trains, so
// the panel, the tree's three top rows and N29 are available.
TEST_F(MainWindowTest, AnswerWithoutTrainsStillShowsTheEmptyTree) {
  QueryWithAnswer(TicketPage("无车", {}));
  EXPECT_EQ(List("ListView1")->RowCount(), 0);
  EXPECT_TRUE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_EQ(Tree()->model()->rowCount(), 3);
  EXPECT_TRUE(Action("N29")->isEnabled());
}

TEST_F(MainWindowTest, FiftyThousandRowsFillAndSelectAll) {
  std::vector<TrainLine> trains(50000);
  for (std::size_t i = 0; i < trains.size(); ++i) trains[i].caption = NumberedTrain(i, "(甲-乙)");
  QueryWithAnswer(TicketPage("many", trains));
  ReportListView* list = List("ListView1");
  ASSERT_EQ(list->RowCount(), 50000);
  EXPECT_EQ(Cell("ListView1", 49999, 15), U("K49999"));
  // With many rows selected the state holds a single index, here that of the last row, and the
  // caption of N30 follows it.
  list->selectAll();
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, 49999);
  EXPECT_EQ(Action("N30")->text(), U("K49999 列车时刻查询"));
}

TEST_F(MainWindowTest, QueryAgainstTheDemoServiceFillsEveryColumn) {
  // The service sells by its clock: it stands at the window's today.
  demo::DemoService demo(demo::ServiceClock(demo::MinuteOf(CivilDate{2011, 5, 5}, 8 * 60), 0));
  // Port 0 lets the system pick a free port, so the address can be read only after the start.
  demo.Start("127.0.0.1", 0);
  CreateForm(demo.BaseUrl());
  Query(1, U("长沙"), U("上海"));

  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_FALSE(Find<QGroupBox>("GroupBox2")->title().isEmpty());
  ReportListView* list = List("ListView1");
  // Without at least one row the loop below would check nothing and still pass.
  ASSERT_GT(list->RowCount(), 0);
  for (int row = 0; row < list->RowCount(); ++row) {
    const QString caption = Cell("ListView1", row, 0);
    // left() with a negative length returns the whole string, so a caption without a bracket is
    // mapped to length 0 and an empty code.
    EXPECT_EQ(Cell("ListView1", row, 15), caption.left(caption.indexOf(u'(') < 0 ? 0 : caption.indexOf(u'(')));
    EXPECT_FALSE(caption.contains(u'^'));
    for (int column = 1; column < 15; ++column) EXPECT_FALSE(Cell("ListView1", row, column).isEmpty());
  }
  // The window belongs to the fixture and outlives this local service, so no query may follow.
  demo.Stop();
}

}  // namespace
}  // namespace morvane::test
