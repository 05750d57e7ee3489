// The fare and sales-agency commands of the main window against a scripted service.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <sstream>

#include "demo_service/demo_service.h"
#include "main_window_fixture.h"
#include "query/query_cli.h"

namespace morvane::test {
namespace {

// Gives what follows the blank line that ends the headers; the 4 skips "\r\n\r\n" itself. A
// request whose headers never end gives an empty string, so a search in it fails the expectation
// instead of matching a header.
std::string BodyOf(const std::string& request) {
  const std::size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Without a line end, find gives npos and substr returns the whole request.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// A fare page whose cells 3 to 12 are c3 ... c12 (the closing quote turns into a comma in cell 13).
std::string FarePage(const std::string& prefix = "c") {
  // Split at commas and counted from zero, this opening fills pieces 0 to 2 (up to 1, then "K,
  // then x), so the first comma of the loop starts piece 3.
  std::string page = "<script>parent.mygrid.addRow(1,\"K,x";
  for (int cell = 3; cell <= 12; ++cell) {
    page += ',';
    page += prefix;
    page += std::to_string(cell);
  }
  page += ",end\",1);</script><!-- 票价 -->";
  return page;
}

// One sales agency as the service sends it. Of "123456789Road 1^L1" the window lists "Road 1", yet
// its filter also sees the nine bytes before and the link after.
struct Agency {
  std::string name;
  std::string address_cell;  // nine bytes, the address, "^", a link
};

// An agency page in the service's XML form.
std::string AgencyPage(const std::vector<Agency>& agencies) {
  // The texts go into the XML as they are, without escaping. Row id, H and W cells carry the
  // agency's position from 1, so the second agency gets H2 and W2 and a mixed-up row shows.
  std::string page = "<script>var s=\"<?xml version='1.0' ?><rows>";
  int id = 0;
  for (const Agency& agency : agencies) {
    const std::string n = std::to_string(++id);
    page += "<row id='" + n + "'><cell>" + n + "</cell><cell>" + agency.name + "</cell><cell>" + agency.address_cell +
            "</cell><cell>H" + n + "</cell><cell>W" + n + "</cell></row>";
  }
  page += "</rows>\";\n  parent.mygrid.parse(s,\"xml\");</script>";
  return page;
}

// The two differ in name, road and link but share the nine leading bytes, so a filter can be
// written to match one, both or neither.
std::vector<Agency> TwoAgencies() {
  return {{"N1", "123456789Road 1^L1"}, {"N2", "123456789Road 2^L2"}};
}

// Helpers for the fare and agency tests. Replies are queued before the action that asks for them,
// and the results are checked right after it. QueryAndSelect uses up one request, which is why the
// fare request that follows it is Requests()[1].
class FareAgencyTest : public MainWindowTest {
 protected:
  // A remaining-ticket query between the given station texts, then a click on row.
  void QueryAndSelect(int row, const QString& from = U("北京"), const QString& to = U("上海")) {
    server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
    Query(1, from, to);
    // A fatal assertion in a helper leaves the helper, not the test that called it, so the test
    // goes on and may fail again further down.
    ASSERT_EQ(List("ListView1")->RowCount(), 3);
    ReportListView* list = List("ListView1");
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself. A real click also runs the list's own selection handling, which sets the train the
    // commands act on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 1)).center());
    ASSERT_EQ(form_->QueryState().SelectedTrainIndex, row);
  }

  // Reads the first cells of a row from column 0. Joined with a separator, an empty last cell
  // still shows as a trailing separator.
  QStringList Row(const char* list, int row, int columns) const {
    QStringList cells;
    for (int column = 0; column < columns; ++column) cells << Cell(list, row, column);
    return cells;
  }

  // Chooses province item k in the open list of ComboBox4 with the keyboard, as a user would.
  void ChooseProvince(int item) {
    // Goes through the popup because QComboBox emits activated for a user's choice and not for
    // setCurrentIndex.
    auto* provinces = Find<QComboBox>("ComboBox4");
    provinces->setFocus();
    provinces->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // The keys must reach the widget that handles them inside the popup; the popup itself is the
    // fallback when nothing in it has the focus.
    QWidget* list = popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    // At most one of the two loops presses keys: from item 0 to item 5 it is five times Down, from
    // 5 back to 0 five times Up. When the item is already current neither does, and Return alone
    // confirms it.
    for (int at = provinces->currentIndex(); at < item; ++at) QTest::keyClick(list, Qt::Key_Down);
    for (int at = provinces->currentIndex(); at > item; --at) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(provinces->currentIndex(), item);
  }

  // The order matters: choosing a province refills the cities and resets the filter box, so a city
  // or filter set before it would be lost.
  void QueryCity(int province, int city, const QString& filter) {
    ChooseProvince(province);
    Find<QComboBox>("ComboBox5")->setCurrentIndex(city);
    Find<QLineEdit>("Edit1")->setText(filter);
    QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  }

  QString AgencyCaption() const { return Find<QGroupBox>("GroupBox4")->title(); }
};

// Fares.

TEST_F(FareAgencyTest, FareRowRepeatsTheHardSeatFareAsNoSeat) {
  QueryAndSelect(1);  // G7(北京南-上海虹桥)
  server_.Enqueue({MakeReply(FarePage())});
  Action("N1")->trigger();

  // One ticket query and one fare query.
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(RequestLine(server_.Requests()[1]), "POST /TrainQuery/iframeTicketPriceByStation.jsp HTTP/1.0");
  // The stations are the ones typed, in percent-encoded UTF-8, not the train's own 北京南 and 上海虹桥.
  // The train code is the part of its name before the bracket.
  EXPECT_EQ(BodyOf(server_.Requests()[1]),
            "condition=&nmonth2=05&nmonth2_new_value=TRUE&nday2=05&nday2_new_value=FALSE&startStation_ticketPrice="
            "%E5%8C%97%E4%BA%AC&startStation_ticketPrice_new_value=TRUE&arriveStation_ticketPrice=%E4%B8%8A%E6%B5%B7"
            "&arriveStation_ticketPrice_new_value=TRUE&trainCode=G7&trainCode_new_value=TRUE&rFlag=1&name_ckball="
            "value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
  ASSERT_EQ(List("ListView2")->RowCount(), 1);
  // Column 0 is the train, columns 1 to 10 are c3 to c12, and column 11 repeats c5 from column 3.
  // Column 12 is empty, hence the separator at the end.
  EXPECT_EQ(Row("ListView2", 0, 13).join(u'|'), U("G7(北京南-上海虹桥)|c3|c4|c5|c6|c7|c8|c9|c10|c11|c12|c5|"));
  EXPECT_TRUE(Action("N1")->isEnabled());
  EXPECT_TRUE(Messages().empty());

  // Another train replaces the row.
  QTest::mouseClick(List("ListView1")->viewport(), Qt::LeftButton, Qt::NoModifier,
                    List("ListView1")->visualRect(List("ListView1")->model()->index(0, 1)).center());
  // The other prefix tells the new answer's cells from those of the row before.
  server_.Enqueue({MakeReply(FarePage("d"))});
  Action("N1")->trigger();
  ASSERT_EQ(List("ListView2")->RowCount(), 1);
  EXPECT_EQ(Cell("ListView2", 0, 0), U("K101(北京-上海)"));
  EXPECT_EQ(Cell("ListView2", 0, 11), U("d5"));
  EXPECT_NE(BodyOf(server_.Requests()[2]).find("&trainCode=K101&"), std::string::npos);
}

// One way of narrowing a full selection to a single row, and the row that must come out of it.
struct ChoiceAfterSelectAllCase {
  const char* name;
  int clicked;  // the row clicked after select-all, or -1 for the Down key from row 0
  int chosen;   // the row the commands then act on
};

class ChoiceAfterSelectAllTest : public FareAgencyTest,
                                 public ::testing::WithParamInterface<ChoiceAfterSelectAllCase> {};

// After select-all, a click on one row (or a cursor key) keeps that row and drops the others:
// the train the commands act on is the row the user chose, not the last one dropped.
TEST_P(ChoiceAfterSelectAllTest, FareQueryAsksForTheChosenRow) {
  // Starts on row 0, from where the Down key is expected to lead to row 1.
  QueryAndSelect(0);
  ReportListView* list = List("ListView1");
  Action("N9")->trigger();
  if (GetParam().clicked >= 0) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(GetParam().clicked, 1)).center());
  } else {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
  }
  const int chosen = GetParam().chosen;
  // The list's selection, the form's state and the status panel must all name the same row; the
  // request below then shows that the fare command follows them.
  ASSERT_EQ(list->SelectedRows(), std::vector<std::size_t>{static_cast<std::size_t>(chosen)});
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, chosen);
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), Cell("ListView1", chosen, 0));

  server_.Enqueue({MakeReply(FarePage())});
  Action("N1")->trigger();
  ASSERT_EQ(server_.Requests().size(), 2u);
  // Sub-item 14 is the train code, which the last test reads through Cell as column 15: sub-items
  // are counted without the first column.
  EXPECT_NE(BodyOf(server_.Requests()[1]).find("&trainCode=" + std::string(list->SubItem(chosen, 14)) + "&"), std::string::npos)
      << BodyOf(server_.Requests()[1]);
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ChoiceAfterSelectAllTest,
                         ::testing::Values(ChoiceAfterSelectAllCase{"ClickFirst", 0, 0},
                                           ChoiceAfterSelectAllCase{"ClickMiddle", 1, 1},
                                           ChoiceAfterSelectAllCase{"ClickLast", 2, 2},
                                           ChoiceAfterSelectAllCase{"DownKey", -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FareAgencyTest, TreeItemAsksOnlyForAChosenTrainNode) {
  QueryAndSelect(0);
  server_.Enqueue({MakeReply(FarePage())});
  Action("N1")->trigger();
  ASSERT_EQ(List("ListView2")->RowCount(), 1);

  QTreeView* tree = Tree();
  // Clearing the selection of a Qt view leaves its current index alone, so the next step checks a
  // tree with no selected node.
  tree->clearSelection();
  Action("N25")->trigger();  // no node: nothing at all, the row stays
  tree->setCurrentIndex(Node(0, 4));  // the category 快速
  Action("N25")->trigger();
  // The row and the two requests are those from before the two triggers: neither an empty
  // selection nor a category reached the service.
  EXPECT_EQ(List("ListView2")->RowCount(), 1);
  EXPECT_EQ(server_.Requests().size(), 2u);

  tree->setCurrentIndex(Node(0, 4, 0));  // the train K101
  // Queued only now, as the triggers above must not use up a reply. Its t cells prove that the row
  // comes from this request.
  server_.Enqueue({MakeReply(FarePage("t"))});
  Action("N25")->trigger();
  ASSERT_EQ(server_.Requests().size(), 3u);
  EXPECT_EQ(Cell("ListView2", 0, 1), U("t3"));
}

TEST_F(FareAgencyTest, WithoutASelectedTrainTheListIsOnlyEmptied) {
  QueryAndSelect(0);
  // The same page for the same route: even an identical answer drops the chosen train.
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  Query(1, U("北京"), U("上海"));  // forgets the selected train
  Action("N1")->trigger();
  // Both are ticket queries; a fare request would make three.
  EXPECT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(List("ListView2")->RowCount(), 0);
  EXPECT_TRUE(Messages().empty());
}

// A reply that must fail the fare query, and the message box it must lead to.
struct FareFailureCase {
  const char* name;
  ScriptedReply reply;
  RecordingDialogs::Kind kind;
  const char* title;
  const char* text;
};

class FareFailureTest : public FareAgencyTest, public ::testing::WithParamInterface<FareFailureCase> {};

TEST_P(FareFailureTest, LeavesTheListEmptyAndTheItemEnabled) {
  // A fare query that works comes first, so that the list has a row to lose.
  QueryAndSelect(1);
  server_.Enqueue({MakeReply(FarePage())});
  Action("N1")->trigger();
  ASSERT_EQ(List("ListView2")->RowCount(), 1);

  server_.Enqueue(GetParam().reply);
  Action("N1")->trigger();
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, GetParam().kind);
  EXPECT_EQ(seams_.dialogs.boxes[0].title, U(GetParam().title));
  EXPECT_EQ(seams_.dialogs.boxes[0].text, U(GetParam().text));
  // The old row must not stay beside a failed query, where it could pass for the new train's
  // fares. The agency list below behaves the other way and keeps its rows.
  EXPECT_EQ(List("ListView2")->RowCount(), 0);
  EXPECT_TRUE(Action("N1")->isEnabled());
  // Back at zero, each busy cursor that was set has been taken off again on the failure path too.
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
}

// The refusal is recognised with blanks and line ends around "no". In the last case the answer has
// a success status but just five comma-separated pieces, far short of the thirteen that reach c12
// in FarePage.
INSTANTIATE_TEST_SUITE_P(
    N1, FareFailureTest,
    ::testing::Values(
        FareFailureCase{"RefusedWithBlanks", {MakeReply(" \r\n no\t\r\n")}, RecordingDialogs::Kind::Warning, "",
                        "获取数据失败！\n查询服务拒绝了这次查询。"},
        // A failed exchange says what happened, then the server's status line.
        FareFailureCase{"StatusFailure", {MakeReply("x", "500 Internal Server Error")}, RecordingDialogs::Kind::Warning,
                        "", "获取数据失败！\n查询服务答复出错。\nHTTP/1.0 500 Internal Server Error"},
        FareFailureCase{"TooFewCells", {MakeReply("addRow(1,2,3,4,5<!-- -->")}, RecordingDialogs::Kind::Warning, "",
                        "获取数据失败！\n答复不是查询服务的页面：services.ini 中的地址可能指向了别的网站。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FareAgencyTest, TrainCodeFromTheAnswerCannotAddFormFields) {
  // The code is the text before the bracket, here K1&rFlag=2. Sent as it is, it would end the
  // trainCode field and add a second rFlag beside the form's own rFlag=1.
  server_.Enqueue({MakeReply(TicketPage("c", {{"K1&rFlag=2(甲-乙)"}}))});
  Query(1, U("北京"), U("上海"));
  List("ListView1")->SetRowSelected(0, true);
  server_.Enqueue({MakeReply(FarePage())});
  Action("N1")->trigger();
  ASSERT_EQ(server_.Requests().size(), 2u);
  // The & and = arrive as %26 and %3D, so the whole code stays inside one field.
  EXPECT_NE(BodyOf(server_.Requests()[1]).find("&trainCode=K1%26rFlag%3D2&"), std::string::npos);
}

// Sales agencies.

TEST_F(FareAgencyTest, ChoosingAProvinceFillsItsCitiesAndResetsTheFilter) {
  // Typed first, so that the reset to the prompt text can be seen.
  Find<QLineEdit>("Edit1")->setText(U("解放路"));
  ChooseProvince(5);  // 河北
  auto* cities = Find<QComboBox>("ComboBox5");
  // The prompt and eleven cities.
  ASSERT_EQ(cities->count(), 12);
  EXPECT_EQ(cities->itemText(0), U("请选择城市名称"));
  EXPECT_EQ(cities->itemText(1), U("石家庄"));
  EXPECT_EQ(cities->itemText(3), U("秦皇岛"));  // stored after a blank
  EXPECT_EQ(cities->itemText(11), U("沧州"));
  EXPECT_EQ(cities->currentIndex(), 0);
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), U("地址中包含"));

  // The prompt changes nothing.
  cities->setCurrentIndex(2);
  // A city and a filter are set again so that choosing item 0, the province prompt, has something
  // it could wrongly clear.
  Find<QLineEdit>("Edit1")->setText(U("解放路"));
  ChooseProvince(0);
  EXPECT_EQ(cities->count(), 12);
  EXPECT_EQ(cities->currentIndex(), 2);
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), U("解放路"));
}

TEST_F(FareAgencyTest, QueryButtonNeedsACity) {
  // Two different refusals: with no province the city text is empty and counts as unknown, while
  // after a province is chosen the city box stands on its prompt and the user is asked to choose.
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);  // no province yet: the city is empty
  ChooseProvince(5);
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  EXPECT_EQ(Messages(), (std::vector<QString>{U("没有该市代售点信息！"), U("请选择城市！！")}));
  EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>("ComboBox5"));
  // Both clicks are stopped before anything is sent, and the caption stays without a count.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(AgencyCaption(), U("代售点"));
}

TEST_F(FareAgencyTest, MunicipalityIsItsOwnProvinceAndCity) {
  ChooseProvince(1);  // 北京
  // The prompt and the municipality itself, which is therefore city 1 in the query below.
  ASSERT_EQ(Find<QComboBox>("ComboBox5")->count(), 2);
  server_.Enqueue({MakeReply(AgencyPage(TwoAgencies()))});
  QueryCity(1, 1, U("地址中包含"));
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(RequestLine(server_.Requests()[0]), "POST /TrainQuery/iframeSellTicketStation.jsp HTTP/1.0");
  // The same name goes out as province and as city.
  EXPECT_EQ(BodyOf(server_.Requests()[0]),
            "province=%E5%8C%97%E4%BA%AC&province_new_value=false&city=%E5%8C%97%E4%BA%AC&city_new_value=false&"
            "country=%3D%3D%E8%AF%B7%E9%80%89%E6%8B%A9%3D%3D&country_new_value=true");
  EXPECT_EQ(AgencyCaption(), U("代售点 2个"));
  // The address "123456789Road 1^L1" loses its first nine bytes and everything from the caret on.
  EXPECT_EQ(Row("ListView3", 0, 4).join(u'|'), U("N1|Road 1|H1|W1"));
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
}

// A filter text and the agencies it must leave, in the order of the answer.
struct FilterCase {
  const char* filter;
  std::vector<const char*> names;
};

class AgencyFilterTest : public FareAgencyTest, public ::testing::WithParamInterface<FilterCase> {};

// The worked example: the filter sees the whole address cell, and the count only listed rows.
TEST_P(AgencyFilterTest, ListsAndCountsOnlyMatchingAgencies) {
  // The service sends both agencies whatever the filter is; the window does the filtering.
  server_.Enqueue({MakeReply(AgencyPage(TwoAgencies()))});
  QueryCity(5, 1, U(GetParam().filter));
  QStringList names;
  for (int row = 0; row < List("ListView3")->RowCount(); ++row) names << Cell("ListView3", row, 0);
  QStringList expected;
  for (const char* name : GetParam().names) expected << U(name);
  EXPECT_EQ(names, expected);
  // No match still gives a count: "Road 3" leads to 代售点 0个.
  EXPECT_EQ(AgencyCaption(), U("代售点 ") + QString::number(expected.size()) + U("个"));
}

// "L1" and "123" match parts of the address cell that the list does not show. Blanks alone, or the
// box's own prompt text with blanks around it, count as no filter.
INSTANTIATE_TEST_SUITE_P(Button3, AgencyFilterTest,
                         ::testing::Values(FilterCase{"Road 2", {"N2"}}, FilterCase{"L1", {"N1"}},
                                           FilterCase{"123", {"N1", "N2"}}, FilterCase{"   ", {"N1", "N2"}},
                                           FilterCase{" 地址中包含 ", {"N1", "N2"}}, FilterCase{"Road 3", {}}));

TEST_F(FareAgencyTest, ShortPieceEndsTheListAndAnAddressWithoutCaretIsEmpty) {
  std::string page = AgencyPage({{"N1", "123456789Road 1"}, {"N2", "123456789Road 2^L2"}});
  // Replacing zero characters inserts the one-cell row before the second agency. That agency is
  // well formed but comes after the short row, so it is not listed.
  page.replace(page.find("<row id='2'>"), 0, "<row id='x'><cell>short</cell></row>");
  server_.Enqueue({MakeReply(page)});
  QueryCity(5, 1, U("地址中包含"));
  ASSERT_EQ(List("ListView3")->RowCount(), 1);
  // Without a caret the address has no known end and stays empty, but the agency is still listed
  // and counted.
  EXPECT_EQ(Row("ListView3", 0, 4).join(u'|'), U("N1||H1|W1"));
  EXPECT_EQ(AgencyCaption(), U("代售点 1个"));
}

// Either city or message is set, never both: a null city means that the item must warn and send
// nothing.
struct StationCase {
  const char* name;
  const char* item;
  const char* from;        // the departure text typed
  const char* city;        // the city sent, or nullptr
  const char* message;     // or the warning
};

class StationItemTest : public FareAgencyTest, public ::testing::WithParamInterface<StationCase> {};

// The station items take the city from their caption and ignore the filter box.
TEST_P(StationItemTest, TakesTheCityFromTheCaption) {
  const StationCase& c = GetParam();
  // The departure text varies by case while the arrival is 石家庄 throughout, which is what the
  // arrival item is expected to send.
  QueryAndSelect(0, U(c.from), U("石家庄"));
  // Were the filter applied, one of the two agencies would be missing from the list.
  Find<QLineEdit>("Edit1")->setText(U("Road 2"));
  // A case that must warn gets no reply, as it must not ask.
  if (c.city != nullptr) server_.Enqueue({MakeReply(AgencyPage(TwoAgencies()))});
  Action(c.item)->trigger();

  if (c.city == nullptr) {
    EXPECT_EQ(Messages(), std::vector<QString>{U(c.message)});
    // Just the ticket query made by QueryAndSelect.
    EXPECT_EQ(server_.Requests().size(), 1u);
    return;
  }
  ASSERT_EQ(server_.Requests().size(), 2u);
  const std::string body = BodyOf(server_.Requests()[1]);
  // The & on both sides makes the whole value count: 长 would not be found in a request that sent
  // 长沙.
  const std::string city = "&city=" + EncodeQueryValue(AnsiFromUtf8(c.city)) + "&";
  EXPECT_NE(body.find(city), std::string::npos) << body;
  EXPECT_EQ(List("ListView3")->RowCount(), 2);  // no filter
}

// The city ends at the first blank, so "长 沙" sends 长 and " 北京" leaves nothing to send. A part of a
// known city, such as 家庄 of 石家庄, is accepted; a longer text, 石家庄市, is not.
INSTANTIATE_TEST_SUITE_P(
    Items, StationItemTest,
    ::testing::Values(StationCase{"Departure", "N6", "北京", "北京", nullptr},
                      StationCase{"ArrivalFromTheTree", "N27", "北京", "石家庄", nullptr},
                      StationCase{"InnerBlank", "N26", "长 沙", "长", nullptr},
                      StationCase{"PartOfALongerCity", "N6", "家庄", "家庄", nullptr},
                      StationCase{"LeadingBlank", "N6", " 北京", nullptr, "没有该市代售点信息！"},
                      StationCase{"CityWithACharacterAdded", "N6", "石家庄市", nullptr, "没有该市代售点信息！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FareAgencyTest, StationItemsDoNothingWithoutASelectedTrain) {
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  Query(1, U("北京"), U("上海"));
  // The handler is called directly because QAction::trigger does nothing on a disabled action;
  // this way the handler's own check is reached whatever the item's state.
  form_->N6Click(Action("N6"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A reply that must fail the agency query, and the warning it must lead to.
struct AgencyFailureCase {
  const char* name;
  ScriptedReply reply;
  RecordingDialogs::Kind kind;
  const char* text;
};

class AgencyFailureTest : public FareAgencyTest, public ::testing::WithParamInterface<AgencyFailureCase> {};

TEST_P(AgencyFailureTest, LeavesListAndCaptionAsTheyWere) {
  // Fills the list first, so that the failed query has two rows and a count to leave alone.
  server_.Enqueue({MakeReply(AgencyPage(TwoAgencies()))});
  QueryCity(5, 1, U("地址中包含"));
  ASSERT_EQ(List("ListView3")->RowCount(), 2);

  server_.Enqueue(GetParam().reply);
  // Province, city and filter still stand from the first query, so the button alone repeats it.
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, GetParam().kind);
  EXPECT_EQ(seams_.dialogs.boxes[0].text, U(GetParam().text));
  EXPECT_EQ(List("ListView3")->RowCount(), 2);
  EXPECT_EQ(AgencyCaption(), U("代售点 2个"));
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Button3, AgencyFailureTest,
    ::testing::Values(AgencyFailureCase{"Refused", {MakeReply("\r\n no \r\n")}, RecordingDialogs::Kind::Warning,
                                        "获取代售点信息失败！\n查询服务拒绝了这次查询。"},
                      AgencyFailureCase{"StatusFailure", {MakeReply("x", "404 Not Found")}, RecordingDialogs::Kind::Warning,
                                        "获取代售点信息失败！\n查询服务答复出错。\nHTTP/1.0 404 Not Found"},
                      AgencyFailureCase{"NotAServicePage", {MakeReply("<html>维护中</html>")},
                                        RecordingDialogs::Kind::Warning,
                                        "获取代售点信息失败！\n答复不是查询服务的页面：services.ini 中的地址可能指向了别的网站。"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window and morvane-query show the same rows for the same answers of the demo service.
TEST_F(FareAgencyTest, WindowAndCommandLineAgreeOnTheDemoService) {
  // The service sells by its clock: it stands at the window's today.
  demo::DemoService demo(demo::ServiceClock(demo::MinuteOf(CivilDate{2011, 5, 5}, 8 * 60), 0));
  // Port 0 lets the system pick a free port, so the address is read after the start. CreateForm
  // then makes a window that talks to this service.
  demo.Start("127.0.0.1", 0);
  CreateForm(demo.BaseUrl());
  const auto command_line = [&](std::vector<std::string> args) {
    // Puts the service option right after the command word, so args must hold at least that word.
    args.insert(args.begin() + 1, {"--service", demo.BaseUrl()});
    std::ostringstream out;
    std::ostringstream err;
    // The command line gets the same today as the window. EXPECT is used because a fatal assertion
    // cannot stand in a function that returns a value.
    EXPECT_EQ(cli::RunQueryCli(args, out, err, cli::CliContext{CivilDate{2011, 5, 5}, directory_}), 0) << err.str();
    QStringList lines = QString::fromStdString(out.str()).split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) lines.removeFirst();  // the caption line
    return lines;
  };

  Query(1, U("北京"), U("上海"));
  ReportListView* trains = List("ListView1");
  ASSERT_GT(trains->RowCount(), 0);
  trains->SetRowSelected(0, true);
  Action("N1")->trigger();
  ASSERT_EQ(List("ListView2")->RowCount(), 1) << Messages().size();
  const QString code = Cell("ListView1", 0, 15);
  // Twelve columns, caption to no-seat fare; the empty thirteenth of the window's list is left
  // out, as a tab would follow for it.
  EXPECT_EQ(command_line({"fares", "--date", "2011-05-05", "--from", "北京", "--to", "上海", "--train", code.toStdString()}),
            QStringList{Row("ListView2", 0, 12).join(u'\t')});

  // Choosing the province also resets the filter, so the window lists all agencies of the city, as
  // the command line does without a filter.
  ChooseProvince(5);
  Find<QComboBox>("ComboBox5")->setCurrentIndex(1);  // 石家庄
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  QStringList window_rows;
  for (int row = 0; row < List("ListView3")->RowCount(); ++row) window_rows << Row("ListView3", row, 4).join(u'\t');
  // Two empty lists would agree as well and prove nothing.
  ASSERT_FALSE(window_rows.isEmpty());
  EXPECT_EQ(command_line({"agencies", "--city", "石家庄"}), window_rows);
  EXPECT_TRUE(Messages().empty());
  // Stopped last, as both the window and the command line ask it up to this point.
  demo.Stop();
}

}  // namespace
}  // namespace morvane::test
