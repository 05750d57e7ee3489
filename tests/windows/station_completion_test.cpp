// The station boxes offer the stations found by name, full pinyin or initials as the user types,
// best match first, and take one when the user chooses it, or on Tab or Enter when the text names
// one alone; the query reads the boxes the same way.

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QLineEdit>

#include "main_window_fixture.h"
#include "widgets/station_completion_widget.h"

namespace morvane::test {
namespace {

class StationCompletionTest : public MainWindowTest {
 protected:
  QComboBox* Box(const char* name) const { return Find<QComboBox>(name); }
  StationCompletion* Completion(const char* box) const {
    auto* completion = Box(box)->findChild<StationCompletion*>();
    EXPECT_NE(completion, nullptr) << box;
    return completion;
  }

  // As typed on the keyboard, Latin letters by key and Chinese through the input method.
  void Type(const char* box, const QString& text) {
    QLineEdit* edit = Box(box)->lineEdit();
    edit->setFocus();
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(edit, &commit);
      }
    }
  }
};

struct CompletionCase {
  const char* typed;
  const char* offered;  // joined by blanks; empty: no drop-down
};

TEST_F(StationCompletionTest, TypingOffersTheStationsFoundWithoutTakingOne) {
  const CompletionCase cases[] = {
      {"beijing", "北京"},
      {"bei jing", "北京"},
      {"bj", "北京 宝鸡"},
      {"BJ", "北京 宝鸡"},
      {"bei", "北京 北安 北海 北票"},
      {"ChangSha", "长沙"},
      {"cq", "重庆"},
      {"长", "长春 长沙 长治 天长"},
      {"zzz", ""},
  };
  for (const char* box : {"ComboBox2", "ComboBox3"}) {
    for (const CompletionCase& c : cases) {
      Box(box)->setEditText(QString());
      Type(box, U(c.typed));
      EXPECT_EQ(Completion(box)->Offered().join(u' '), U(c.offered)) << box << " " << c.typed;
      EXPECT_EQ(Completion(box)->popup()->isVisible(), *c.offered != '\0') << box << " " << c.typed;
      EXPECT_FALSE(Completion(box)->popup()->currentIndex().isValid()) << c.typed;
      EXPECT_EQ(Box(box)->currentText(), U(c.typed)) << box;  // nothing filled in on its own
      QTest::keyClick(Completion(box)->popup(), Qt::Key_Escape);
    }
  }
  EXPECT_TRUE(form_->isVisible());  // Esc closed the drop-down, not the window
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(StationCompletionTest, EnterOnAChosenStationTakesIt) {
  Type("ComboBox2", U("bj"));
  QAbstractItemView* popup = Completion("ComboBox2")->popup();
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(Box("ComboBox2")->currentText(), U("宝鸡"));
  EXPECT_FALSE(popup->isVisible());
  // The Enter that chose the station started no query.
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

struct LeaveCase {
  const char* typed;
  Qt::Key key;
  const char* kept;  // the box's text afterwards
};

// Tab and Enter without a station chosen take the one the text names alone: the only one found,
// or the one whose whole pinyin or initials it is; a text that fits several stays as typed.
TEST_F(StationCompletionTest, TabAndEnterTakeTheStationTheTextNamesAlone) {
  const LeaveCase cases[] = {
      {"beijing", Qt::Key_Tab, "北京"}, {"beijing", Qt::Key_Return, "北京"}, {"bei jing", Qt::Key_Tab, "北京"},
      {"xian", Qt::Key_Return, "西安"}, {"sjz", Qt::Key_Tab, "石家庄"},     {"bj", Qt::Key_Tab, "bj"},
      {"bj", Qt::Key_Return, "bj"},     {"尔滨", Qt::Key_Return, "哈尔滨"},  {"zzz", Qt::Key_Tab, "zzz"},
  };
  for (const LeaveCase& c : cases) {
    Box("ComboBox2")->setEditText(QString());
    Type("ComboBox2", U(c.typed));
    QAbstractItemView* popup = Completion("ComboBox2")->popup();
    if (popup->isVisible()) {
      // As a user sees it first: on a desktop the drop-down's showing settles before the next key.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
      QCoreApplication::processEvents();
      QTest::keyClick(popup, c.key);
    } else {
      QTest::keyClick(Box("ComboBox2")->lineEdit(), c.key);
    }
    EXPECT_FALSE(popup->isVisible()) << c.typed;
    EXPECT_EQ(Box("ComboBox2")->currentText(), U(c.kept)) << c.typed << " " << c.key;
    if (c.key == Qt::Key_Tab) {
      EXPECT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Box("ComboBox3")));
    }
  }
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

// With the drop-down closed by Esc, Tab still takes the station the text names.
TEST_F(StationCompletionTest, TabAfterEscTakesTheStation) {
  Type("ComboBox3", U("shanghai"));
  QTest::keyClick(Completion("ComboBox3")->popup(), Qt::Key_Escape);
  ASSERT_FALSE(Completion("ComboBox3")->popup()->isVisible());
  QTest::keyClick(Box("ComboBox3")->lineEdit(), Qt::Key_Tab);
  EXPECT_EQ(Box("ComboBox3")->currentText(), U("上海"));
}

TEST_F(StationCompletionTest, AClickOnAStationTakesIt) {
  Type("ComboBox3", U("chang"));
  QAbstractItemView* popup = Completion("ComboBox3")->popup();
  ASSERT_TRUE(popup->isVisible());
  const QModelIndexList changsha = popup->model()->match(popup->model()->index(0, 0), Qt::DisplayRole, U("长沙"));
  ASSERT_EQ(changsha.size(), 1);
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(changsha[0]).center());
  EXPECT_EQ(Box("ComboBox3")->currentText(), U("长沙"));
}

TEST_F(StationCompletionTest, TextSetByTheProgramOffersNothing) {
  Box("ComboBox2")->setEditText(U("bj"));
  EXPECT_FALSE(Completion("ComboBox2")->popup()->isVisible());
  EXPECT_EQ(Box("ComboBox2")->currentText(), U("bj"));
}

struct QueryStationCase {
  const char* name;
  const char* from;
  const char* to;
  const char* message;    // empty: the query goes out
  const char* sent_from;  // the 发站 the query asks for, and the box then shows
};

class QueryStationTest : public MainWindowTest, public ::testing::WithParamInterface<QueryStationCase> {};

// The query reads the boxes as their completion does: a pinyin of one station is that station,
// a text that fits several is asked about, naming the box and the stations.
TEST_P(QueryStationTest, ReadsTheBoxesAsTheCompletionDoes) {
  const QueryStationCase& c = GetParam();
  if (*c.message == '\0') server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  Query(1, U(c.from), U(c.to));
  if (*c.message != '\0') {
    EXPECT_EQ(Messages(), std::vector<QString>{U(c.message)});
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), U(c.from));
    return;
  }
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(server_.Requests().size(), 1u);
  ASSERT_TRUE(form_->QueryState().Route.has_value());
  EXPECT_EQ(Utf8FromAnsi(form_->QueryState().Route->From), c.sent_from);
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), U(c.sent_from));
  EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentText(), U("上海"));
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Button1, QueryStationTest,
    ::testing::Values(QueryStationCase{"Pinyin", "beijing", "shanghai", "", "北京"},
                      QueryStationCase{"Initials", "sjz", "上海", "", "石家庄"},
                      QueryStationCase{"Listed", "北京", "上海", "", "北京"},
                      QueryStationCase{"SeveralFrom", "bj", "上海",
                                       "发站“bj”可指多个车站：北京、宝鸡。\n请从下拉列表中选择一个车站。", ""},
                      QueryStationCase{"SeveralTo", "北京", "cs",
                                       "到站“cs”可指多个车站：长沙、常熟。\n请从下拉列表中选择一个车站。", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnlistedCase {
  const char* name;
  ScriptedReply reply;
  const char* message;
};

class UnlistedStationTest : public MainWindowTest, public ::testing::WithParamInterface<UnlistedCase> {};

// A name the list lacks is asked for as it is; a refusal or an answer without a train then says
// that the name is not in the list.
TEST_P(UnlistedStationTest, SaysTheStationIsNotInTheList) {
  server_.Enqueue(GetParam().reply);
  Query(1, U("北京南"), U("上海"));
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(Utf8FromAnsi(form_->QueryState().Route->From), "北京南");
  EXPECT_EQ(Messages(), std::vector<QString>{U(GetParam().message)});
}

INSTANTIATE_TEST_SUITE_P(
    Button1, UnlistedStationTest,
    ::testing::Values(UnlistedCase{"Refused", {MakeReply("no")},
                                   "获取数据失败！\n查询服务拒绝了这次查询。\n“北京南”不在车站列表中，查询服务可能也不认识它。"},
                      UnlistedCase{"NoTrain", {MakeReply(TicketPage("北京南至上海", {}))},
                                   "没有查到列车。\n“北京南”不在车站列表中，查询服务可能也不认识它。"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane::test
