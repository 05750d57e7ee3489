#pragma once

// How every window waits for a request. The post runs on a worker thread while the window thread
// waits in a local event loop: windows keep painting, timers fire and the desktop sees a live
// program, while user input to every window is dropped, so no second command can start, and the
// busy cursor shows. Handlers keep their synchronous order of steps.
//
// A window asked to close meanwhile (window manager, Alt+F4) hands the close over: the request is
// cancelled, PostForm throws PostCancelled, which the handler guard passes over silently, and the
// window closes once the handler has unwound.
//
// Esc gives the post up: it ends at once, PostForm throws PostCancelled, which ends the handler
// quietly, and no window closes. A click on a window's "关闭" closes that window as its close box
// does. The notice tells the window what to show meanwhile and after.

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/busy_cursor.h"
#include "web/form_post_client.h"

class QWidget;

namespace morvane {

// What a window shows of a wait: that one runs (and Esc ends it), that it ended, or that the user
// gave it up.
enum class WaitNotice { kWaiting, kEnded, kGivenUp };

// (done, total) of a run of several requests, told from the worker thread.
using WaitProgress = std::function<void(std::size_t done, std::size_t total)>;

class RequestWaiter final : public QObject {
 public:
  explicit RequestWaiter(BusyCursor& busy_cursor);
  ~RequestWaiter() override;

  // client.PostForm(body, url), waited for as described above. Throws what PostForm throws, or
  // PostCancelled when a close came in meanwhile (whatever the post's own outcome).
  std::string PostForm(FormPostClient& client, std::string_view body, std::string_view url);

  // A run of several requests, waited for as one post is: work runs on the worker thread with the
  // wait's cancel (for each post and pause it makes) and a progress function it may call there,
  // which the window thread shows through SetProgress's function. Returns false when the user gave
  // the run up with Esc (work has returned with what it had by then); throws what work throws, or
  // PostCancelled when a close came in meanwhile.
  bool Run(const std::function<void(PostCancel& cancel, const WaitProgress& progress)>& work);

  bool IsWaiting() const { return cancel_ != nullptr; }

  // For a window's close event: true while a request runs, and then the close is taken over
  // (the caller ignores the event); false when the window may close now.
  bool TakeOverClose(QWidget* window);

  // A button whose click during a post closes its window as the close box does (the windows'
  // "关闭"): the post is cancelled and the window closes once the handler has unwound.
  void AddCloseButton(QWidget* button);

  // Called as a wait begins and ends, on the window thread.
  void SetNotice(std::function<void(WaitNotice)> notice) { notice_ = std::move(notice); }
  // Called on the window thread with a run's progress (never after its kEnded or kGivenUp).
  void SetProgress(WaitProgress shown) { progress_shown_ = std::move(shown); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void GiveUp();

  BusyCursor& busy_cursor_;
  PostCancel* cancel_ = nullptr;  // the running request's, while one runs
  QPointer<QWidget> close_after_;
  bool given_up_ = false;
  std::vector<QPointer<QWidget>> close_buttons_;
  std::function<void(WaitNotice)> notice_;
  WaitProgress progress_shown_;
  std::size_t run_number_ = 0;  // progress queued by an earlier run is not shown
};

}  // namespace morvane
