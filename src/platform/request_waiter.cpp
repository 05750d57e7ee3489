#include "platform/request_waiter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace morvane {

namespace {

// Mouse moves, paint and timer events are not listed and pass. Close is not listed either: it has
// to reach the window, whose handler calls TakeOverClose.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

RequestWaiter::RequestWaiter(BusyCursor& busy_cursor) : busy_cursor_(busy_cursor) {}

RequestWaiter::~RequestWaiter() = default;

std::string RequestWaiter::PostForm(FormPostClient& client, std::string_view body, std::string_view url) {
  std::string answer;
  Run([&](PostCancel& cancel, const WaitProgress&) { answer = client.PostForm(body, url, &cancel); });
  // Given up by the user, the post has thrown PostCancelled: nothing to report.
  return answer;  // an answer that came in before the give-up took effect still counts
}

bool RequestWaiter::Run(const std::function<void(PostCancel& cancel, const WaitProgress& progress)>& work) {
  if (IsWaiting()) throw std::logic_error("A request is already running");

  PostCancel cancel;
  QEventLoop loop;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  const std::size_t run = ++run_number_;
  const WaitProgress progress = [this, run](std::size_t step, std::size_t total) {
    QMetaObject::invokeMethod(
        this,
        [this, run, step, total] {
          if (run == run_number_ && cancel_ != nullptr && progress_shown_) progress_shown_(step, total);
        },
        Qt::QueuedConnection);
  };

  // Every way out of the wait undoes what it set up.
  struct Waiting {
    RequestWaiter& waiter;
    Waiting(RequestWaiter& owner, PostCancel& running) : waiter(owner) {
      waiter.cancel_ = &running;
      QCoreApplication::instance()->installEventFilter(&waiter);
      waiter.busy_cursor_.Begin();
      if (waiter.notice_) waiter.notice_(WaitNotice::kWaiting);
    }
    ~Waiting() {
      if (waiter.notice_) waiter.notice_(waiter.given_up_ ? WaitNotice::kGivenUp : WaitNotice::kEnded);
      waiter.busy_cursor_.End();
      QCoreApplication::instance()->removeEventFilter(&waiter);
      waiter.cancel_ = nullptr;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
  };
  {
    const Waiting waiting(*this, cancel);
    std::thread worker([&] {
      try {
        work(cancel, progress);
      } catch (...) {
        failure = std::current_exception();
      }
      done.store(true, std::memory_order_release);
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the request goes with it.
    if (!done.load(std::memory_order_acquire)) cancel.Cancel();
    worker.join();
  }

  const bool given_up = given_up_;
  given_up_ = false;
  if (QWidget* window = close_after_.data(); window != nullptr) {
    close_after_.clear();
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    throw PostCancelled();
  }
  if (failure) std::rethrow_exception(failure);
  return !given_up;
}

void RequestWaiter::AddCloseButton(QWidget* button) { close_buttons_.emplace_back(button); }

void RequestWaiter::GiveUp() {
  if (cancel_ == nullptr || given_up_) return;
  given_up_ = true;
  cancel_->Cancel();
}

bool RequestWaiter::TakeOverClose(QWidget* window) {
  if (!IsWaiting()) return false;
  close_after_ = window;
  // given_up_ stays false; the stored window alone marks this cancel as a close.
  cancel_->Cancel();
  return true;
}

bool RequestWaiter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepted, the key goes to the focus widget as a plain key press, dropped below, instead of
    // triggering a shortcut.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    GiveUp();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // On a display the press reaches the window first (QWidgetWindow), which is dropped below
    // before the button would see it: the button is pressed when the press falls inside it. Read
    // in the window's own coordinates, not by the widget at the screen position, which may be
    // another window's where they overlap.
    const QPoint in_window = static_cast<QMouseEvent*>(event)->position().toPoint();
    const auto pressed = [&](const QPointer<QWidget>& listed) {
      if (listed.isNull()) return false;
      if (listed.data() == watched) return true;
      QWidget* top = listed->window();
      return watched->isWindowType() && top->windowHandle() == watched && listed->isVisible() &&
             listed->rect().contains(listed->mapFrom(top, in_window));
    };
    const auto button = std::find_if(close_buttons_.begin(), close_buttons_.end(), pressed);
    if (button != close_buttons_.end()) {
      TakeOverClose((*button)->window());
      return true;
    }
  }
  if (IsUserInput(event->type())) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace morvane
