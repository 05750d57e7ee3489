// The timetable window, opened from the main menu, the ticket list and the tree.

#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <string_view>

#include "app/timetable_window.h"
#include "demo_service/demo_service.h"
#include "main_window_fixture.h"

namespace morvane::test {
namespace {

// Takes the text between the first blank and " HTTP/": in "POST /a HTTP/1.0" the blank is at 4, so
// start is 5 and the length 2, which gives "/a".
std::string RequestTarget(const std::string& request) {
  const std::size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(" HTTP/") - start);
}

std::string HeaderOf(const std::string& request, const std::string& name) {
  // The line break in front ties the name to the start of a header line, so asking for "Cookie"
  // cannot match inside "Set-Cookie". The match is case-sensitive and expects one blank after the
  // colon.
  const std::string key = "\r\n" + name + ": ";
  const std::size_t at = request.find(key);
  // A missing header gets a text of its own, so that a test can tell it from a header with an
  // empty value.
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + key.size();
  return request.substr(start, request.find("\r\n", start) - start);
}

// A timetable page with one row per station.
std::string TimetablePage(const std::string& code, const std::vector<std::string>& stations) {
  std::string page = "<html><table><thead><tr><th>车次</th><th>站名</th></tr></thead>\n";
  int stop = 0;
  for (const std::string& station : stations) {
    // The stop's number feeds most cells: stop 3 arrives at 13:00, leaves at 13:05, has travelled
    // 3:00 and stands at 300. The times read as clock times up to nine stations; a tenth would
    // give "110:00". An empty station list leaves a page with the table's head alone, which the
    // NoStops case uses.
    const std::string n = std::to_string(++stop);
    page += "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" "
            "onmouseover=\"this.className='gridhover'\">\n<td>" + code + "</td>\n<td>" + n +
            "</td>\n<td><a href=\"/lieche/zhan.php\">" + station + "</a></td>\n<td>1" + n + ":00</td>\n<td>1" + n +
            ":05</td>\n<td>5</td>\n<td>" + n + ":00</td>\n<td>" + n + "00</td>\n<td>9</td>\n</tr>\n";
  }
  return page + "</TABLE></html>";
}

// Drives the timetable window through the main window's commands. Replies are queued on server_
// before the action that asks for them, and WhileShown runs its second callable while the window
// is open; its result tells whether a window came up at all.
class TimetableWindowTest : public MainWindowTest {
 protected:
  // Looks a child up by object name, actions as well as widgets. It uses EXPECT because ASSERT
  // needs a function returning void: a wrong name is reported here, and the null pointer still
  // goes back to the caller.
  template <typename Widget>
  static Widget* In(TForm2& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Reads column 2, the station names, from top to bottom; columns 0 and 1 hold the train code and
  // the stop's number.
  static QStringList Stations(TForm2& window) {
    auto* list = In<ReportListView>(window, "ListView1");
    QStringList stations;
    for (int row = 0; row < list->RowCount(); ++row) {
      stations << list->model()->data(list->model()->index(row, 2)).toString();
    }
    return stations;
  }

  // Costs one request, so in tests that call it the first timetable request is Requests()[1]. The
  // rows it leaves are K101, G7 and 1461, in that order. A failing ASSERT leaves this helper but
  // not the test that called it.
  void QueryTrains() {
    server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
    Query(1, U("北京"), U("上海"));
    ASSERT_EQ(List("ListView1")->RowCount(), 3);
  }

  // A real click in the middle of the cell, so that the choice passes through the list's own mouse
  // handling as a user's would. The row has to lie inside the viewport for the click to hit it.
  void SelectTrain(int row) {
    ReportListView* list = List("ListView1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 1)).center());
  }
};

TEST_F(TimetableWindowTest, MainMenuOpensItEmptyThenAsItWasLeftWithoutARequest) {
  ASSERT_EQ(form_->TimetableWindow(), nullptr);  // not made before it is needed
  // Queued before the window opens although the opening must not use it up: the check for no
  // requests would catch a query sent too early.
  server_.Enqueue({MakeReply(TimetablePage("T9", {"上海", "杭州"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    EXPECT_EQ(window.windowTitle(), U("列车时刻查询"));
    // The title bar asks for the system menu and the close box only.
    const Qt::WindowFlags flags = window.windowFlags();
    // CustomizeWindowHint switches off Qt's default title bar buttons, so what is left is what the
    // window names itself.
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint) && flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint) || flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    EXPECT_EQ(In<QLineEdit>(window, "Edit1")->text(), U("请输入车次"));
    EXPECT_EQ(In<QLineEdit>(window, "Edit1")->maxLength(), 30);
    EXPECT_TRUE(Stations(window).isEmpty());
    EXPECT_TRUE(server_.Requests().empty());
    In<QLineEdit>(window, "Edit1")->setText(U("T9"));
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
  }));
  ASSERT_EQ(server_.Requests().size(), 1u);

  // No reply is queued for this second opening. The code and the stations have to come from what
  // the window kept, and the request count stays at 1.
  EXPECT_TRUE(WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    EXPECT_EQ(In<QLineEdit>(window, "Edit1")->text(), U("T9"));
    EXPECT_EQ(Stations(window), (QStringList{U("上海"), U("杭州")}));
  }));
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(TimetableWindowTest, TicketListOpensItWithTheSelectedTrainEveryTime) {
  QueryTrains();
  SelectTrain(0);
  server_.Enqueue({MakeReply(TimetablePage("K101", {"北京", "天津", "上海"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N30")->trigger(); }, [&](TForm2& window) {
    EXPECT_EQ(In<QLineEdit>(window, "Edit1")->text(), U("K101"));
    EXPECT_EQ(Stations(window), (QStringList{U("北京"), U("天津"), U("上海")}));
  }));
  ASSERT_EQ(server_.Requests().size(), 2u);
  // Request 0 was the ticket query. The code is the caption's part before the bracket.
  EXPECT_EQ(RequestTarget(server_.Requests()[1]), "/lieche/checi.php?checi=K101");
  // The train code travels in the address, so the request has an empty body and must still state
  // its length.
  EXPECT_EQ(HeaderOf(server_.Requests()[1], "Content-Length"), "0");

  // The window now exists and shows K101; opening it for another train has to replace both the
  // code and the stations.
  SelectTrain(1);
  server_.Enqueue({MakeReply(TimetablePage("G7", {"北京南", "上海虹桥"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N30")->trigger(); }, [&](TForm2& window) {
    EXPECT_EQ(In<QLineEdit>(window, "Edit1")->text(), U("G7"));
    EXPECT_EQ(Stations(window), (QStringList{U("北京南"), U("上海虹桥")}));
  }));
  EXPECT_EQ(RequestTarget(server_.Requests()[2]), "/lieche/checi.php?checi=G7");
}

TEST_F(TimetableWindowTest, TreeItemOpensItForTheChosenTrain) {
  QueryTrains();
  Tree()->setCurrentIndex(Node(0, 0, 0));  // 高铁: G7
  server_.Enqueue({MakeReply(TimetablePage("G7", {"北京南", "上海虹桥"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N32")->trigger(); }, [](TForm2&) {}));
  // The last request is the one N32 caused, after the ticket query made by QueryTrains.
  EXPECT_EQ(RequestTarget(server_.Requests().back()), "/lieche/checi.php?checi=G7");
}

TEST_F(TimetableWindowTest, WithoutASelectedTrainTheListCommandDoesNothing) {
  QueryTrains();
  // The result is false because no window came up, and the next check shows that none was even
  // created.
  EXPECT_FALSE(WhileShown([&] { Action("N30")->trigger(); }, [](TForm2&) {}));
  EXPECT_EQ(form_->TimetableWindow(), nullptr);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// A caption without "(" gives an empty code: the prompt's message, and the window opens with
// the focus in the train box.
TEST_F(TimetableWindowTest, EmptyCodeAsksForATrainAndStillOpens) {
  QueryTrains();
  SelectTrain(2);  // 1461
  EXPECT_TRUE(WhileShown([&] { Action("N30")->trigger(); }, [&](TForm2& window) {
    // Focus arrives through the event loop once the window is active, hence a check that retries
    // instead of a single comparison.
    EXPECT_EVENTUALLY_EQ(QApplication::focusWidget(), In<QWidget>(window, "Edit1"));
  }));
  EXPECT_EQ(Messages(), std::vector<QString>{U("请输入车次！！")});
  // The one request is the ticket query: an empty code is stopped before anything is sent.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// Opened from the main menu, the window takes a typed train code at once: the prompt is
// selected when the train box gets the focus, so the first key replaces it.
TEST_F(TimetableWindowTest, TypingAtOnceReplacesThePrompt) {
  server_.Enqueue({MakeReply(TimetablePage("T98", {"北京", "天津"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    auto* edit = In<QLineEdit>(window, "Edit1");
    EXPECT_EVENTUALLY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    // The keys go to whatever has the focus, not to the box by name, so the test fails if a user's
    // typing would land elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("T98"));
    EXPECT_EQ(edit->text(), U("T98"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The key press returns after the answer has been handled, since the query runs inside it; the
    // stations can be read straight away.
    EXPECT_EQ(Stations(window), (QStringList{U("北京"), U("天津")}));

    // Back to the prompt: the focus coming from another control selects it again.
    edit->setText(U("请输入车次"));
    // The focus has to leave the box first: setFocus on the widget that already has it sends no
    // focus event, and nothing would be selected.
    In<QWidget>(window, "Button2")->setFocus();
    // QLineEdit selects its text by itself when the focus comes by Tab or a shortcut. With
    // OtherFocusReason it does not, so a selection here is the window's own doing.
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edit->selectedText(), U("请输入车次"));
    edit->setText(U("K1"));
    In<QWidget>(window, "Button2")->setFocus();
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edit->selectedText(), QString());  // a code of the user's own stays as it is
  }));
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(RequestTarget(server_.Requests()[0]), "/lieche/checi.php?checi=T98");
  EXPECT_TRUE(Messages().empty());
}

// The 30-character limit binds typing only: a longer code from the ticket list stays whole.
TEST_F(TimetableWindowTest, LongCodeFromTheTicketListIsNotCut) {
  // Forty characters, ten more than the box lets a user type.
  const std::string code = "G" + std::string(39, '7');
  server_.Enqueue({MakeReply(TicketPage("c", {{code + "(北京-上海)"}}))});
  Query(1, U("北京"), U("上海"));
  SelectTrain(0);
  server_.Enqueue({MakeReply(TimetablePage(code, {"北京"}))});
  EXPECT_TRUE(WhileShown([&] { Action("N30")->trigger(); }, [&](TForm2& window) {
    auto* edit = In<QLineEdit>(window, "Edit1");
    EXPECT_EQ(edit->text(), U(code));
    edit->setFocus();
    // Puts the cursor at the end without a selection; with one, the next key would replace text
    // instead of adding to it.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_8);  // no longer than it is
    EXPECT_EQ(edit->text(), U(code));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace took the code from 40 to 39 characters, and the limit followed it down: the 8 is
    // refused although the box held 40 before.
    QTest::keyClick(edit, Qt::Key_8);  // nor longer than the user made it
    EXPECT_EQ(edit->text().size(), 39);
    edit->selectAll();
    // The first 9 replaces the whole selection, so the text is short again and the usual limit
    // applies: of 35 keys, 30 stay.
    QTest::keyClicks(edit, QString(35, u'9'));  // typed afresh: 30 at most
    EXPECT_EQ(edit->text(), QString(30, u'9'));
  }));
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(RequestTarget(server_.Requests()[1]), "/lieche/checi.php?checi=" + code);
}

// Every value of a timetable shows whole in the columns' design widths, measured as the list
// sizes a column to its content.
TEST_F(TimetableWindowTest, ValuesShowWholeInTheirColumns) {
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    auto* list = In<ReportListView>(window, "ListView1");
    // One wide sample for each column, in column order.
    const char* widest[] = {"K1508", "12", "乌鲁木齐南", "23:59", "23:59", "12分", "39:20", "3456"};
    for (int column = 0; column < 8; ++column) {
      std::vector<std::string> row(8);
      // The list takes its rows in the ANSI code page, while the literals here are UTF-8.
      row[static_cast<std::size_t>(column)] = AnsiFromUtf8(widest[column]);
      list->SetRows(TextRows{row});
      // QTableView declares sizeHintForColumn protected, but it is public in QAbstractItemView;
      // the cast makes the call possible and still reaches the override.
      EXPECT_LE(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column), list->columnWidth(column))
          << widest[column];
    }
  });
}

// The name becomes part of the test's name, so it may hold letters and digits but no blanks.
struct TypedCase {
  const char* name;
  const char* typed;
  const char* target;  // the request target, or nullptr for no request
};

class TypedCodeTest : public TimetableWindowTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedCodeTest, QueriesWithTheTrimmedEncodedCode) {
  // Queued for every case; those that send no request simply leave it unused.
  server_.Enqueue({MakeReply(TimetablePage("X", {"甲"}))});
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    In<QLineEdit>(window, "Edit1")->setText(U(GetParam().typed));
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
  });
  // Without a target the code must be refused in the window, with the prompt's message and no
  // traffic.
  if (GetParam().target == nullptr) {
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(Messages(), std::vector<QString>{U("请输入车次！！")});
    return;
  }
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(RequestTarget(server_.Requests()[0]), GetParam().target);
}

// The cases fix the order of steps: the check for an empty box or the prompt looks at the text as
// typed, and trimming comes after it. That is why three blanks pass and send an empty code. The
// trimmed code is put in capitals, and its code page bytes are percent-encoded, two for each
// Chinese character: " K1 2#&? " becomes K1%202%23%26%3F.
INSTANTIATE_TEST_SUITE_P(
    Button2, TypedCodeTest,
    ::testing::Values(TypedCase{"Empty", "", nullptr}, TypedCase{"ThePrompt", "请输入车次", nullptr},
                      TypedCase{"BlanksOnly", "   ", "/lieche/checi.php?checi="},
                      // The prompt with blanks around it passes the check.
                      TypedCase{"PromptWithBlanks", " 请输入车次 ", "/lieche/checi.php?checi=%C7%EB%CA%E4%C8%EB%B3%B5%B4%CE"},
                      TypedCase{"NeedsEncoding", " K1 2#&? ", "/lieche/checi.php?checi=K1%202%23%26%3F"},
                      TypedCase{"SmallLetters", "g1", "/lieche/checi.php?checi=G1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  ScriptedReply reply;
  const char* message;
  // Counted after a good answer with two stops: 2 means the rows survived, 0 that they were
  // cleared.
  int rows_after;
};

class TimetableAnswerTest : public TimetableWindowTest, public ::testing::WithParamInterface<AnswerCase> {};

// A failed post keeps the rows; an answer without data empties the list.
TEST_P(TimetableAnswerTest, ReportsAndLeavesTheList) {
  server_.Enqueue({MakeReply(TimetablePage("T9", {"上海", "杭州"}))});
  // Replies are used in order: the first click gets the good page, the second gets the case's
  // reply.
  server_.Enqueue(GetParam().reply);
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    In<QLineEdit>(window, "Edit1")->setText(U("T9"));
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
    // Makes sure there are rows to keep or lose. In a lambda a failing ASSERT leaves just the
    // lambda.
    ASSERT_EQ(Stations(window).size(), 2);
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
    EXPECT_EQ(Stations(window).size(), GetParam().rows_after);
  });
  // The list holds exactly one message, so the good first query must have shown none.
  EXPECT_EQ(Messages(), std::vector<QString>{U(GetParam().message)});
}

INSTANTIATE_TEST_SUITE_P(
    Button2, TimetableAnswerTest,
    ::testing::Values(AnswerCase{"FailedPost", {MakeReply("x", "500 Internal Server Error")},
                                 "获取数据失败！\n时刻表网站答复出错。\nHTTP/1.0 500 Internal Server Error", 2},
                      AnswerCase{"ClosedWithoutAnswer", {std::string()},
                                 "获取数据失败！\n与时刻表网站的通信失败。\nEmpty reply from server", 2},
                      AnswerCase{"NoData", {MakeReply("<html>没有</html>")}, "没有该趟次数据！", 0},
                      // The site's list without a stop: a train it does not know.
                      AnswerCase{"NoStops", {MakeReply(TimetablePage("X999", {}))}, "没有该趟次数据！", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 关闭 while the site holds its answer closes the window as the close box does, without a message.
TEST_F(TimetableWindowTest, CloseButtonDuringAQueryClosesTheWindow) {
  ScriptedReply never{MakeReply(TimetablePage("T9", {"上海"}))};
  // The server takes the request but holds the answer back, so the query is still waiting when the
  // button is pressed.
  never.held = true;
  server_.Enqueue(never);
  bool closed = false;
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    In<QLineEdit>(window, "Edit1")->setText(U("T9"));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // Pressing before the request has arrived would test an idle window, so the timer keeps
      // polling until the server reports one waiting.
      if (server_.Waiting() == 0) return;
      timer.stop();
      // Through the window, as a display delivers a press.
      auto* close = In<QPushButton>(window, "Button1");
      // A click on the QWindow takes the window's coordinates, so the button's centre is mapped to
      // them.
      QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, close->mapTo(&window, close->rect().center()));
      // Should the click be lost, Esc ends the wait so that the test fails instead of hanging.
      QTimer::singleShot(5000, &window, [&window] {
        // The window is the context object of this delayed call, so the call is dropped if the
        // window is destroyed first.
        if (QWidget* edit = window.findChild<QWidget*>(QStringLiteral("Edit1")); edit != nullptr)
          QTest::keyClick(edit, Qt::Key_Escape);
      });
    });
    // Has to start before the click below: that click does not return until the query ends, and
    // the timer fires in the event loop running inside it.
    timer.start(2);
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
    timer.stop();
    // The window may hide only after the click has returned, so events are processed for up to
    // five seconds more.
    closed = QTest::qWaitFor([&] { return !window.isVisible(); }, 5000);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(form_->isVisible());
  // The query must end together with the window; a wait left running would keep the main window
  // busy.
  EXPECT_FALSE(form_->Waiter().IsWaiting());
}

// On the demo service: a code in small letters is its train, an unknown one says so.
TEST_F(TimetableWindowTest, DemoServiceTrainsByTypedCode) {
  demo::DemoService demo;
  // Port 0 lets the system pick a free port, so the address is known only after Start, and the
  // form is created after that.
  demo.Start("127.0.0.1", 0);
  CreateForm(demo.BaseUrl());
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    // The order matters: g1 fills the list first, so an empty list after X999 shows that the old
    // stops were removed.
    for (const char* code : {"g1", "X999"}) {
      In<QLineEdit>(window, "Edit1")->setText(U(code));
      QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
      // Compared as string_view, because == on the two char pointers would compare addresses.
      EXPECT_EQ(Stations(window).isEmpty(), std::string_view(code) == "X999") << code;
    }
    EXPECT_EQ(Stations(window).size(), 0);
  });
  EXPECT_EQ(Messages(), std::vector<QString>{U("没有该趟次数据！")});
}

// Each window has its own client and cookies.
TEST_F(TimetableWindowTest, TheTwoWindowsKeepSeparateCookies) {
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()), "200 OK", "Set-Cookie: main=1\r\n")});
  Query(1, U("北京"), U("上海"));
  SelectTrain(0);
  server_.Enqueue({MakeReply(TimetablePage("K101", {"北京"}), "200 OK", "Set-Cookie: times=2\r\n")});
  WhileShown([&] { Action("N30")->trigger(); }, [](TForm2&) {});
  // No Set-Cookie this time: the cookie sent with this request has to come from the window's
  // earlier opening.
  server_.Enqueue({MakeReply(TimetablePage("K101", {"北京"}))});
  WhileShown([&] { Action("N30")->trigger(); }, [](TForm2&) {});
  server_.Enqueue({MakeReply(TicketPage("c", ThreeTrains()))});
  Query(1, U("北京"), U("上海"));

  // In order: ticket query, two timetable queries, ticket query. The last must carry main=1 and
  // nothing of the timetable's cookie.
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(HeaderOf(requests[1], "Cookie"), "<none>");  // the main window's cookie stays there
  EXPECT_EQ(HeaderOf(requests[2], "Cookie"), "times=2");
  EXPECT_EQ(HeaderOf(requests[3], "Cookie"), "main=1");
}

TEST_F(TimetableWindowTest, EnterQueriesAndEscClosesTheWindow) {
  server_.Enqueue({MakeReply(TimetablePage("T9", {"上海"}))});
  bool still_open_after_enter = false;
  EXPECT_TRUE(WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    auto* edit = In<QLineEdit>(window, "Edit1");
    edit->setText(U("T9"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // Noted before Esc is pressed, since afterwards the window is closed either way; Enter must
    // query without closing it.
    still_open_after_enter = window.isVisible();
    EXPECT_EQ(Stations(window).size(), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }));
  EXPECT_TRUE(still_open_after_enter);
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(form_->isVisible());  // Esc closed only the timetable window
}

TEST_F(TimetableWindowTest, PressingTheMouseInTheTrainBoxClearsOnlyThePrompt) {
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    auto* edit = In<QLineEdit>(window, "Edit1");
    // Here the prompt is recognised with blanks around it, unlike in the query's check, where the
    // same text goes out as a code.
    edit->setText(U(" 请输入车次 "));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QString());
    edit->setText(U("K1"));
    QTest::mouseClick(edit, Qt::RightButton);
    EXPECT_EQ(edit->text(), U("K1"));
  });
}

TEST_F(TimetableWindowTest, SelectAllAndCopyTheStops) {
  server_.Enqueue({MakeReply(TimetablePage("T9", {"上海", "杭州", "宁波"}))});
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    In<QAction>(window, "N2")->trigger();  // nothing selected yet
    In<QLineEdit>(window, "Edit1")->setText(U("T9"));
    QTest::mouseClick(In<QPushButton>(window, "Button2"), Qt::LeftButton);
    auto* list = In<ReportListView>(window, "ListView1");
    // Selected from the bottom up on purpose: the copied text has to follow the order of the rows,
    // stop 1 before stop 3.
    list->SetRowSelected(2, true);
    list->SetRowSelected(0, true);
    In<QAction>(window, "N2")->trigger();
    EXPECT_EQ(seams_.clipboard.text,
              U("\r\nT9\r\n车次\t站次\t站名\t到达时间\t开车时间\t停留\t运行时间\t里程"
                "\r\nT9\t1\t上海\t11:00\t11:05\t5\t1:00\t100\r\nT9\t3\t宁波\t13:00\t13:05\t5\t3:00\t300"));
    // The header is whatever the train box shows, the prompt too.
    In<QLineEdit>(window, "Edit1")->setText(U("请输入车次"));
    In<QAction>(window, "N2")->trigger();
    EXPECT_TRUE(seams_.clipboard.text.startsWith(U("\r\n请输入车次\r\n车次\t站次")));
    In<QAction>(window, "N1")->trigger();
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    // Ctrl+C copies as 复制 does.
    In<QLineEdit>(window, "Edit1")->setText(U("T9"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The header line "T9" is followed by a line break, not a tab, so the count covers the data
    // rows alone.
    EXPECT_EQ(seams_.clipboard.text.count(U("\r\nT9\t")), 3);
    // Makes the next copy fail to get the clipboard, which has to end in an error box.
    seams_.clipboard.held_elsewhere = true;
    In<QAction>(window, "N2")->trigger();
  });
  ASSERT_EQ(seams_.dialogs.boxes.size(), 2u);
  EXPECT_EQ(seams_.dialogs.boxes[0].text, U("请选择复制内容！"));
  EXPECT_EQ(seams_.dialogs.boxes[1].kind, RecordingDialogs::Kind::Error);
  EXPECT_EQ(seams_.dialogs.boxes[1].text, U("Cannot open clipboard."));
  // The copy of two rows, the one under the prompt and Ctrl+C. The attempts with nothing selected
  // and with the clipboard held do not count.
  EXPECT_EQ(seams_.clipboard.writes, 3);
}

// 600 x 480 with its frame, centred over the main window the first time, then where it was left.
TEST_F(TimetableWindowTest, OpensCentredOverTheMainWindowThenWhereItWasLeft) {
  QRect first;
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    EXPECT_EVENTUALLY_EQ(window.frameGeometry().size(), QSize(600, 480));
    const QRect main_frame = form_->frameGeometry();
    // The window manager may place the frame late, hence the retry. For a main window 800 wide the
    // offset is (800 - 600) / 2 = 100.
    EXPECT_EVENTUALLY_EQ(window.frameGeometry().topLeft(),
                 main_frame.topLeft() + QPoint((main_frame.width() - 600) / 2, (main_frame.height() - 480) / 2));
    // For a top-level widget pos and move both include the frame, so the frame shifts by exactly
    // 13 and 7.
    window.move(window.pos() + QPoint(13, 7));
    EXPECT_EVENTUALLY_EQ(window.frameGeometry().topLeft(),
                 main_frame.topLeft() + QPoint((main_frame.width() - 600) / 2 + 13, (main_frame.height() - 480) / 2 + 7));
    first = window.frameGeometry();
  });
  WhileShown([&] { Action("N31")->trigger(); }, [&](TForm2& window) {
    EXPECT_EVENTUALLY_EQ(window.frameGeometry(), first);
  });
}

}  // namespace
}  // namespace morvane::test
