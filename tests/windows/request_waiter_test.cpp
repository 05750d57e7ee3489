// Waiting for a request: the window paints and timers run, user input is dropped, the answer or
// the failure comes back to the caller, and a close during the wait cancels the request.

#include "platform/request_waiter.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/handler_guard.h"
#include "platform/recording_seams.h"
#include "support/scripted_server.h"

namespace morvane::test {
namespace {

// A small window that hands its close over to the waiter, as the program's windows do, and
// counts its paint events.
class WaitingWindow final : public QWidget {
 public:
  explicit WaitingWindow(RequestWaiter& waiter) : waiter_(waiter) {
    auto* layout = new QVBoxLayout(this);
    button = new QPushButton(QStringLiteral("go"), this);
    edit = new QLineEdit(this);
    layout->addWidget(button);
    layout->addWidget(edit);
    QObject::connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    resize(200, 100);
  }

  int clicks = 0;
  int paints = 0;
  QPushButton* button;
  QLineEdit* edit;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QWidget::event(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (waiter_.TakeOverClose(this)) {
      event->ignore();
      return;
    }
    QWidget::closeEvent(event);
  }

 private:
  RequestWaiter& waiter_;
};

class RequestWaiterTest : public ::testing::Test {
 protected:
  RequestWaiterTest() : waiter_(busy_cursor_), window_(waiter_) {}

  void SetUp() override {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    window_.edit->setFocus();
  }

  // Runs tick every few milliseconds while the test waits for a request.
  void EveryTick(std::function<void()> tick) {
    QObject::connect(&timer_, &QTimer::timeout, &window_, std::move(tick));
    timer_.start(2);
  }

  RecordingBusyCursor busy_cursor_;
  RequestWaiter waiter_;
  WaitingWindow window_;
  ScriptedServer server_;
  FormPostClient client_;
  QTimer timer_;
};

TEST_F(RequestWaiterTest, WindowPaintsAndTimersRunWhileInputIsDropped) {
  ScriptedReply held{MakeReply("answer")};
  held.held = true;
  server_.Enqueue(held);
  int ticks = 0;
  int paints_at_start = -1;
  int cursor_depth = 0;
  EveryTick([&] {
    ++ticks;
    if (server_.Waiting() == 0) return;  // the request has not arrived yet
    if (paints_at_start < 0) {
      paints_at_start = window_.paints;
      cursor_depth = busy_cursor_.depth;
      QTest::mouseClick(window_.button, Qt::LeftButton);
      QTest::keyClicks(window_.edit, QStringLiteral("typed"));
      window_.update();
    } else if (window_.paints > paints_at_start) {
      server_.Release();
    }
  });

  EXPECT_TRUE(waiter_.PostForm(client_, "q=1", server_.BaseUrl() + "/a") == "answer");
  timer_.stop();

  EXPECT_GT(ticks, 1);
  EXPECT_GT(window_.paints, paints_at_start);
  EXPECT_EQ(cursor_depth, 1);
  EXPECT_EQ(busy_cursor_.depth, 0);
  EXPECT_EQ(window_.clicks, 0);
  EXPECT_EQ(window_.edit->text(), QString());
  EXPECT_FALSE(waiter_.IsWaiting());

  // Input reaches the window again afterwards.
  QTest::mouseClick(window_.button, Qt::LeftButton);
  EXPECT_EQ(window_.clicks, 1);
}

// Esc gives the post up as a cancel, which no handler reports; the notices tell the window what
// to show meanwhile and after.
TEST_F(RequestWaiterTest, EscGivesThePostUpAndTheNoticesSaySo) {
  std::vector<WaitNotice> notices;
  waiter_.SetNotice([&notices](WaitNotice notice) { notices.push_back(notice); });
  ScriptedReply never{MakeReply("never")};
  never.held = true;
  server_.Enqueue(never);
  EveryTick([&] {
    if (server_.Waiting() == 1) QTest::keyClick(window_.edit, Qt::Key_Escape);
  });
  EXPECT_THROW(waiter_.PostForm(client_, "", server_.BaseUrl() + "/a"), PostCancelled);
  timer_.stop();
  EXPECT_EQ(notices, (std::vector<WaitNotice>{WaitNotice::kWaiting, WaitNotice::kGivenUp}));
  EXPECT_TRUE(window_.isVisible());

  notices.clear();
  server_.Enqueue({MakeReply("answer")});
  EXPECT_EQ(waiter_.PostForm(client_, "", server_.BaseUrl() + "/a"), "answer");
  EXPECT_EQ(notices, (std::vector<WaitNotice>{WaitNotice::kWaiting, WaitNotice::kEnded}));
}

TEST_F(RequestWaiterTest, AFailedPostComesBackAsItsFailure) {
  server_.Enqueue({MakeReply("gone", "404 Not Found")});
  try {
    waiter_.PostForm(client_, "", server_.BaseUrl() + "/a");
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_STREQ(failure.what(), "HTTP/1.0 404 Not Found");
  }
  EXPECT_EQ(busy_cursor_.depth, 0);
  EXPECT_FALSE(waiter_.IsWaiting());
}

TEST_F(RequestWaiterTest, CloseDuringTheWaitCancelsTheRequestAndClosesAfterwards) {
  ScriptedReply never{MakeReply("never")};
  never.held = true;  // never released: only the cancel ends the post
  server_.Enqueue(never);
  EveryTick([&] {
    if (server_.Waiting() == 1 && window_.isVisible()) window_.close();
  });

  RecordingDialogs dialogs;
  bool unwound = false;
  RunHandler(dialogs, [&] {
    waiter_.PostForm(client_, "", server_.BaseUrl() + "/a");
    ADD_FAILURE() << "the post went on after the close";
  });
  unwound = true;
  timer_.stop();

  EXPECT_TRUE(unwound);
  EXPECT_TRUE(dialogs.boxes.empty());  // a cancelled request is not a failure to report
  EXPECT_TRUE(window_.isVisible());    // the close waits for the handler to end...
  QCoreApplication::processEvents();
  EXPECT_FALSE(window_.isVisible());   // ...and then happens
  EXPECT_FALSE(waiter_.TakeOverClose(&window_));
}

// A run of several requests: its progress reaches the window thread as it goes, all of it before
// the wait's end, and Esc ends the run during its second request with the first answer kept.
TEST_F(RequestWaiterTest, ARunOfSeveralRequestsShowsItsProgressAndEscEndsItWithWhatItHas) {
  std::vector<std::string> shown;
  waiter_.SetProgress([&](std::size_t done, std::size_t total) {
    EXPECT_EQ(QThread::currentThread(), window_.thread());
    shown.push_back(std::to_string(done) + "/" + std::to_string(total));
  });
  waiter_.SetNotice([&](WaitNotice notice) { shown.push_back(notice == WaitNotice::kGivenUp ? "given up" : "other"); });
  server_.Enqueue({MakeReply("first")});
  ScriptedReply never{MakeReply("never")};
  never.held = true;
  server_.Enqueue(never);
  EveryTick([&] {
    if (server_.Waiting() == 1 && shown.size() == 2) QTest::keyClick(window_.edit, Qt::Key_Escape);
  });

  std::vector<std::string> answers;
  bool second_cancelled = false;
  const bool ran_to_its_end = waiter_.Run([&](PostCancel& cancel, const WaitProgress& progress) {
    answers.push_back(client_.PostForm("", server_.BaseUrl() + "/a", &cancel));
    progress(1, 3);
    try {
      answers.push_back(client_.PostForm("", server_.BaseUrl() + "/a", &cancel));
    } catch (const PostCancelled&) {
      second_cancelled = true;
    }
    progress(2, 3);
  });
  timer_.stop();
  QCoreApplication::processEvents();

  EXPECT_FALSE(ran_to_its_end);
  EXPECT_TRUE(second_cancelled);
  EXPECT_EQ(answers, std::vector<std::string>{"first"});
  EXPECT_EQ(shown, (std::vector<std::string>{"other", "1/3", "2/3", "given up"}));
  EXPECT_FALSE(waiter_.IsWaiting());
}

}  // namespace
}  // namespace morvane::test
