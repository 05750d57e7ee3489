#pragma once

// The ticket watches of the window: each polls on its own client and thread, never through the
// main window's client, list or selection; the watch list shows them; events go to the desktop's
// notification service (org.freedesktop.Notifications over D-Bus), the list and the status bar.

#include <QDateTime>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watch/sale_opening.h"
#include "watch/ticket_watch.h"
#include "watch/watch_poller.h"
#include "watch/watch_settings.h"

class QTableWidget;
class QTimer;
class QPushButton;

namespace morvane {

// One watch and its polls as the window shows them: the poller runs each poll on a thread of its
// own, whose end comes back to the window thread as a queued call; the timer waits between polls.
class TicketWatcher final : public QObject {
  Q_OBJECT

 public:
  // kNotOnSale: its day's sale has not opened; no request until then.
  enum class State { kWaiting, kPolling, kPaused, kEnded, kNotOnSale };

  // The time the watch reads: today in China and the instant now. sale_opens: the newest day's
  // opening in China (minutes after midnight); recheck: how often a wait for it reads the clock.
  struct Time {
    std::function<CivilDate()> today;
    std::function<std::chrono::system_clock::time_point()> now;
    int sale_opens = kDefaultSaleOpens;
    std::chrono::milliseconds recheck = PreSaleWait::kLongestSleep;
  };

  TicketWatcher(StoredWatch stored, std::string service_base, Time time, std::function<double()> random,
                QObject* parent = nullptr);
  ~TicketWatcher() override;

  const WatchDefinition& Watch() const { return poller_.Watch(); }
  StoredWatch Stored() const;
  State CurrentState() const { return state_; }
  // Paused, or to be paused once the running poll ends.
  bool PauseAsked() const { return stored_.Paused; }
  QString StateText() const;
  QDateTime LastPoll() const { return last_poll_; }
  QDateTime NextPoll() const { return next_poll_; }
  QString LastResult() const { return last_result_; }
  QString LastEvent() const { return last_event_; }
  int Polls() const { return polls_; }

  void Start(std::chrono::milliseconds first_poll_delay = {});  // the first poll at once by default
  void Pause();
  void Resume();  // polls at once

 signals:
  void Changed();
  // The events of one poll, never empty.
  void EventsRaised(const std::vector<morvane::WatchEvent>& events);

 private:
  void PollNow();
  void Finish();
  void Schedule();
  // Before the day's sale: true, with the timer set to look again; false once the poll is due.
  bool WaitForSale();

  StoredWatch stored_;
  Time time_;
  std::optional<PreSaleWait> sale_wait_;  // for a day that is the newest on sale or later
  bool refused_as_not_on_sale_ = false;   // the last poll: the service still refused the day
  WatchPoller poller_;
  QTimer* timer_;
  State state_ = State::kWaiting;
  QDateTime last_poll_;
  QDateTime next_poll_;
  QString last_result_;
  QString last_event_;
  int polls_ = 0;
};

// The watch list window ("有票提醒"), owner of every watch, their file and their notifications.
class WatchListWindow final : public QWidget {
  Q_OBJECT

 public:
  // settings_file: init.ini, read now and written at every change. show_train: brings the main
  // window forward and runs the watch's query with the train selected.
  WatchListWindow(std::filesystem::path settings_file, std::string service_base, TicketWatcher::Time time,
                  QWidget* parent = nullptr);
  ~WatchListWindow() override;

  // False, adding nothing, when kMostWatches watches are kept already.
  bool Add(const WatchDefinition& watch);
  const std::vector<std::unique_ptr<TicketWatcher>>& Watchers() const { return watchers_; }
  // The texts of watches dropped from the file at start, for one message.
  const std::vector<std::string>& DroppedAtStart() const { return dropped_; }
  // How many watches of the file were over kMostWatches: kept in the file, not polled.
  std::size_t RefusedAtStart() const { return refused_.size(); }

  std::function<void(const QString&)> ShowStatus;                               // the status bar
  std::function<void(const WatchDefinition&, const std::string&)> ShowTrain;  // train code, working text
  // Test seam: the random source of new watches' jitter.
  std::function<double()> Random;

  // Whether the last notification reached a notification service.
  bool LastNotificationShown() const { return last_notification_shown_; }
  // How many notifications have been sent.
  int NotificationsSent() const { return notifications_sent_; }
  // Whether any watch still polls or waits for its next poll.
  bool AnyWatchActive() const;

 private slots:
  void NotificationActionInvoked(uint id, const QString& action);

 private:
  // The watcher's first poll comes after first_poll_delay.
  void Adopt(std::unique_ptr<TicketWatcher> watcher, std::chrono::milliseconds first_poll_delay);
  void Refresh();
  void Save();
  void OnEvents(TicketWatcher* watcher, const std::vector<WatchEvent>& events);
  int ChosenRow() const;

  std::filesystem::path settings_file_;
  std::string service_base_;
  TicketWatcher::Time time_;
  std::vector<std::unique_ptr<TicketWatcher>> watchers_;
  std::vector<std::string> dropped_;
  std::vector<StoredWatch> refused_;  // written back after the polled ones, so none is lost
  QTableWidget* table_;
  QPushButton* pause_;
  QPushButton* resume_;
  QPushButton* remove_;
  QTimer* refresh_;
  // Notification ids of the service and what clicking them shows.
  std::vector<std::pair<uint, std::pair<WatchDefinition, std::string>>> notified_;
  bool last_notification_shown_ = false;
  int notifications_sent_ = 0;
};

}  // namespace morvane

Q_DECLARE_METATYPE(morvane::WatchEvent)
