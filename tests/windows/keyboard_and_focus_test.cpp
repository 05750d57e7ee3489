// The main window used from the keyboard: Enter and Esc in open drop-down lists and in the
// window, where the focus is after a query, and the window while a query waits for its answer.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include "main_window_fixture.h"

namespace morvane::test {
namespace {

QWidget* KeyTarget() {
  QWidget* popup = QApplication::activePopupWidget();
  if (popup != nullptr) return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
  return QApplication::focusWidget();
}

struct OpenListCase {
  const char* name;
  const char* combo;
  std::vector<Qt::Key> keys;  // pressed while the list is open
  int index_after;            // the box's chosen item afterwards
};

class OpenListKeyTest : public MainWindowTest, public ::testing::WithParamInterface<OpenListCase> {};

// The keys go to the open list only: Esc closes the list, not the window; Enter picks the item,
// it starts no query.
TEST_P(OpenListKeyTest, KeysInAnOpenListOnlyActOnTheList) {
  const OpenListCase& keys = GetParam();
  auto* combo = Find<QComboBox>(keys.combo);
  combo->setFocus();
  combo->showPopup();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);

  for (const Qt::Key key : keys.keys) QTest::keyClick(KeyTarget(), key);
  QCoreApplication::processEvents();

  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(combo->currentIndex(), keys.index_after);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, OpenListKeyTest,
    ::testing::Values(OpenListCase{"EscInTheDateList", "ComboBox1", {Qt::Key_Escape}, 0},
                      OpenListCase{"EnterInTheDateList", "ComboBox1", {Qt::Key_Down, Qt::Key_Return}, 1},
                      OpenListCase{"EscInAStationList", "ComboBox2", {Qt::Key_Escape}, -1},
                      OpenListCase{"EnterInAStationList", "ComboBox3", {Qt::Key_Down, Qt::Key_Enter}, 1},
                      OpenListCase{"EscInTheProvinceList", "ComboBox4", {Qt::Key_Escape}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class EscapeKeyTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

// Esc where no list is open closes the window, whichever control has the focus.
TEST_P(EscapeKeyTest, ClosesTheWindowFromAnyControl) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));  // shows the panel with its controls
  QWidget* control = Find<QWidget>(GetParam());
  control->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), control->focusProxy() ? control->focusProxy() : control);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, EscapeKeyTest,
                         ::testing::Values("ComboBox1", "ComboBox2", "Button1", "ListView1", "Edit1", "TreeView1",
                                           "CheckBox1"));

struct FocusCase {
  const char* name;
  bool with_space;  // or the mouse
  std::string answer;
  std::vector<const char*> messages;
};

class FocusAfterQueryTest : public MainWindowTest, public ::testing::WithParamInterface<FocusCase> {};

// The query button is disabled while the request runs, which moves Qt's focus on to 关闭; it
// comes back, so the next Enter queries again instead of closing the program.
TEST_P(FocusAfterQueryTest, FocusReturnsToTheQueryButton) {
  const FocusCase& query = GetParam();
  auto* button = Find<QPushButton>("Button1");
  server_.Enqueue({MakeReply(query.answer)});
  Find<QComboBox>("ComboBox1")->setCurrentIndex(1);
  Find<QComboBox>("ComboBox2")->setEditText(U("北京"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  if (query.with_space) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
  } else {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  ASSERT_EQ(server_.Requests().size(), 1u);
  std::vector<QString> expected;
  for (const char* text : query.messages) expected.push_back(U(text));
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(QApplication::focusWidget(), button);

  server_.Enqueue({MakeReply(query.answer)});
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(server_.Requests().size(), 2u);
  EXPECT_TRUE(form_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, FocusAfterQueryTest,
    ::testing::Values(FocusCase{"MouseAndAnswer", false, TicketPage("c", {{"K1(甲-乙)"}}), {}},
                      FocusCase{"SpaceAndAnswer", true, TicketPage("c", {{"K1(甲-乙)"}}), {}},
                      FocusCase{"MouseAndRefusal", false, "no", {"获取数据失败！\n查询服务拒绝了这次查询。"}},
                      FocusCase{"SpaceAndFailure", true, "",
                                {"获取数据失败！\n答复不是查询服务的页面：services.ini 中的地址可能指向了别的网站。"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, EnterOnTheFocusedCloseButtonCloses) {
  auto* close = Find<QPushButton>("Button2");
  close->setFocus();
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(server_.Requests().empty());
}

// While the answer is held back, the window paints and timers run; clicks and keys sent to it are
// dropped; the result is the one the answer gives.
TEST_F(MainWindowTest, WindowStaysLiveButTakesNoInputWhileTheQueryWaits) {
  ScriptedReply held{MakeReply(TicketPage("北京至上海", ThreeTrains()))};
  held.held = true;
  server_.Enqueue(held);

  int paints = 0;
  struct PaintCounter final : QObject {
    int& count;
    explicit PaintCounter(int& counter) : count(counter) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } counter(paints);
  QWidget* list = List("ListView1")->viewport();
  list->installEventFilter(&counter);

  int ticks = 0;
  bool poked = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (server_.Waiting() == 0) return;
    if (!poked) {
      poked = true;
      paints = 0;
      // A second query, by the button and by Enter, and typing: all dropped. (Esc and 关闭 give
      // the post up, below.)
      QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
      QTest::keyClick(Find<QWidget>("ComboBox3"), Qt::Key_Return);
      QTest::keyClicks(Find<QWidget>("Edit1"), QStringLiteral("x"));
      list->update();
    } else if (paints > 0) {
      server_.Release();
    }
  });
  timer.start(2);
  Query(1, U("北京"), U("上海"));
  timer.stop();
  list->removeEventFilter(&counter);

  EXPECT_TRUE(poked);
  EXPECT_GT(ticks, 1);
  EXPECT_GT(paints, 0);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), U("地址中包含"));
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("北京至上海"));
  EXPECT_TRUE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  EXPECT_EQ(seams_.busy_cursor.begun, 1);
  EXPECT_EQ(seams_.busy_cursor.depth, 0);
}

// Esc while the service holds its answer gives the query up quietly: a note in the status bar,
// no message, the window open and taking input again. While it waits the bar says Esc does so.
TEST_F(MainWindowTest, EscGivesTheQueryUpQuietly) {
  ScriptedReply never{MakeReply(TicketPage("c", ThreeTrains()))};
  never.held = true;  // never released: only the give-up ends the post
  server_.Enqueue(never);
  auto* bar = Find<QStatusBar>("StatusBar1");
  QString while_waiting;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (server_.Waiting() == 0) return;
    timer.stop();
    while_waiting = bar->currentMessage();
    QTest::keyClick(Find<QWidget>("ComboBox3"), Qt::Key_Escape);
  });
  timer.start(2);
  Query(1, U("北京"), U("上海"));
  timer.stop();

  EXPECT_EQ(while_waiting, U("正在查询……按 Esc 取消"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(bar->currentMessage(), U("查询已取消"));
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(List("ListView1")->RowCount(), 0);
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  EXPECT_FALSE(form_->Waiter().IsWaiting());
  // The next query goes out and is answered; the bar shows its panels again.
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  EXPECT_EQ(List("ListView1")->RowCount(), 3);
  EXPECT_EQ(bar->currentMessage(), QString());
  EXPECT_TRUE(Messages().empty());
}

// 关闭 while the service holds its answer closes the window as the close box does: the post is
// given up, no message.
TEST_F(MainWindowTest, CloseButtonDuringAQueryClosesTheWindow) {
  ScriptedReply never{MakeReply(TicketPage("c", ThreeTrains()))};
  never.held = true;
  server_.Enqueue(never);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (server_.Waiting() == 0) return;
    timer.stop();
    // Through the window, as a display delivers a press: to the window first, then the widget.
    auto* close = Find<QPushButton>("Button2");
    QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, close->mapTo(form_.get(), close->rect().center()));
    // Should the click be lost, Esc ends the wait so that the test fails instead of hanging.
    QTimer::singleShot(5000, form_.get(), [this] {
      if (form_->Waiter().IsWaiting()) QTest::keyClick(Find<QWidget>("ComboBox3"), Qt::Key_Escape);
    });
  });
  timer.start(2);
  Query(1, U("北京"), U("上海"));
  timer.stop();

  EXPECT_EVENTUALLY_EQ(form_->isVisible(), false);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(form_->Waiter().IsWaiting());
}

// A service that drips its answer a byte at a time fails the post once services.ini's time limit
// (here 1 s, for the default 120 s) has passed.
TEST_F(MainWindowTest, DrippingServiceFailsThePostAtItsTimeLimit) {
  form_.reset();
  std::ofstream(directory_ / "services.ini") << "[services]\nTicketServiceBase=" << server_.BaseUrl()
                                             << "\nRequestTimeout=1\n";
  form_ = std::make_unique<TForm1>(seams_.Seams());
  form_->show();
  ScriptedReply drip{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"};
  drip.endless = true;
  drip.drip = std::chrono::milliseconds(200);
  server_.Enqueue(drip);
  const auto started = std::chrono::steady_clock::now();
  Query(1, U("北京"), U("上海"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith(U("获取数据失败！\n查询服务在限定时间内没有答复（超时）。\n"))) << Messages()[0].toStdString();
}

// A close while the service holds its answer ends the request and closes the window once the
// handler has ended, with no failure message.
TEST_F(MainWindowTest, CloseDuringAQueryEndsItAndClosesTheWindow) {
  ScriptedReply never{MakeReply(TicketPage("c", ThreeTrains()))};
  never.held = true;
  server_.Enqueue(never);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (server_.Waiting() == 1 && form_->isVisible()) form_->close();
  });
  timer.start(2);
  Query(1, U("北京"), U("上海"));
  timer.stop();

  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  EXPECT_EQ(List("ListView1")->RowCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form_->isVisible());
}

}  // namespace
}  // namespace morvane::test
