/*
 * Polls a ticket service for each stored watch, lists the watches in a table and raises desktop
 * notifications over D-Bus when a poll brings events. A TicketWatcher runs one watch: its
 * single-shot timer leads to PollNow, the poller's callback is queued back to Finish, and Finish
 * arms the timer for the next poll. WatchListWindow owns the watchers, whose order is that of the
 * table rows. Their Changed signal redraws the table, and EventsRaised leads to the status text
 * and the notification. The window reads the watches from the settings file when built and writes
 * them back through Save.
 */
#include "app/watch_list_window.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/control_names.h"
#include "platform/qt_text.h"
#include "queries/ticket_facts.h"
#include "settings/settings_file.h"

namespace morvane {

namespace {

// Serves as both the bus name and the interface name in the calls below.
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// An empty list of trains means no restriction, so it is shown as all trains and not as an empty
// cell.
QString TrainsText(const WatchDefinition& watch) {
  if (watch.Trains.empty()) return Text("全部车次");
  QStringList codes;
  for (const std::string& train : watch.Trains) codes << QtText(train);
  return codes.join(u',');
}

// As with the trains, an empty list stands for all classes. The entries are indexes into
// kSeatClasses and are used without a range check, so they must be valid when they get here.
QString ClassesText(const WatchDefinition& watch) {
  if (watch.SeatClasses.empty()) return Text("全部席别");
  QStringList captions;
  for (const std::size_t seat_class : watch.SeatClasses) {
    captions << QtTextFromUtf8(kSeatClasses[seat_class].Caption);
  }
  return captions.join(u',');
}

// The time of day; a time on another day (the first poll of a day not on sale yet) with its date.
QString ClockText(const QDateTime& when) {
  // A default QDateTime is invalid and gives an empty cell; next_poll_ is reset to that whenever
  // no poll is planned.
  if (!when.isValid()) return {};
  return when.toString(when.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM-dd HH:mm:ss"));
}

// Fractions of a millisecond are cut off; the result is in local time, as ClockText compares it
// with the local date.
QDateTime LocalTime(std::chrono::system_clock::time_point when) {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

}  // namespace

// The poller is built from stored_.Watch, since the parameter has been moved from by then; stored_
// must therefore be initialised before poller_. random is copied into the poller, not moved,
// because the sale wait in the body uses it too.
TicketWatcher::TicketWatcher(StoredWatch stored, std::string service_base, Time time, std::function<double()> random,
                             QObject* parent)
    : QObject(parent),
      stored_(std::move(stored)),
      time_(std::move(time)),
      poller_(stored_.Watch, std::move(service_base), random),
      timer_(new QTimer(this)) {
  // The jitter is drawn once: the first poll keeps its time through pauses and restarts of the wait.
  if (WatchDayNewestOrLater(stored_.Watch, time_.today())) sale_wait_.emplace(stored_.Watch.Date, time_.sale_opens, random);
  // Single-shot, so that the next poll is timed only after the last one has finished and a slow
  // answer never makes two polls overlap.
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &TicketWatcher::PollNow);
  // Start leaves a paused watcher alone, so one stored as paused makes no request until Resume.
  if (stored_.Paused) state_ = State::kPaused;
}

// A poll still running is cancelled by the poller, which joins its thread.
TicketWatcher::~TicketWatcher() = default;

StoredWatch TicketWatcher::Stored() const {
  StoredWatch stored = stored_;
  stored.Paused = state_ == State::kPaused;
  return stored;
}

// Waiting has three texts. A refusal as not on sale comes first, then failures of the poller,
// which read as waiting to retry, and otherwise the watch is simply being monitored.
QString TicketWatcher::StateText() const {
  switch (state_) {
    case State::kWaiting:
      if (refused_as_not_on_sale_) return Text("未开售");
      return poller_.Failures() > 0 ? Text("等待重试") : Text("监视中");
    case State::kNotOnSale: return Text("未开售");
    case State::kPolling: return Text("查询中");
    case State::kPaused: return Text("已暂停");
    case State::kEnded: return Text("已结束");
  }
  return {};
}

// The wait for the sale comes before the delay asked for: while it lasts, first_poll_delay is
// dropped and the sale's own timing applies.
void TicketWatcher::Start(std::chrono::milliseconds first_poll_delay) {
  if (state_ == State::kPaused || state_ == State::kEnded) return;
  if (WaitForSale()) return;
  if (first_poll_delay <= std::chrono::milliseconds::zero()) {
    PollNow();
    return;
  }
  next_poll_ = QDateTime::currentDateTime().addMSecs(first_poll_delay.count());
  timer_->start(first_poll_delay);
}

// Returns true when the sale has not opened yet. The timer is then armed and Changed sent, so a
// caller must return at once and not poll.
bool TicketWatcher::WaitForSale() {
  if (!sale_wait_) return false;
  const auto now = time_.now();
  if (!sale_wait_->Waiting(now)) return false;
  state_ = State::kNotOnSale;
  last_result_ = QtTextFromUtf8(SaleOpeningText(stored_.Watch.Date, time_.sale_opens)) + Text(" 起售");
  next_poll_ = LocalTime(sale_wait_->FirstPoll());
  // The sleep is cut to time_.recheck at most: with two hours to go and a recheck of ten minutes
  // the timer runs for ten minutes. It then calls PollNow, which comes back here and measures
  // against the clock anew, so a clock that was set or a machine that slept shifts the first poll
  // by little.
  timer_->start(std::min(sale_wait_->SleepAt(now), time_.recheck));
  emit Changed();
  return true;
}

void TicketWatcher::Pause() {
  if (state_ == State::kEnded) return;
  timer_->stop();
  next_poll_ = {};
  // A running poll is not broken off. The state stays kPolling, and Finish turns the flag set
  // below into kPaused.
  if (state_ != State::kPolling) state_ = State::kPaused;
  stored_.Paused = true;
  emit Changed();
}

void TicketWatcher::Resume() {
  // The second case takes back a pause asked for while the poll is still running; clearing the
  // flag is enough there, as Finish then goes on to schedule.
  if (state_ != State::kPaused && !(state_ == State::kPolling && stored_.Paused)) return;
  stored_.Paused = false;
  if (state_ == State::kPaused) {
    state_ = State::kWaiting;
    // Polls at once instead of waiting out an interval. PollNow also sends Changed, whether it
    // polls, waits for the sale or ends the watch.
    PollNow();
  }
}

// Reached from the timer, Start and Resume. The first test keeps a second request from starting
// beside a running one.
void TicketWatcher::PollNow() {
  if (state_ == State::kPolling || state_ == State::kEnded) return;
  if (WaitForSale()) return;
  // Checked before each request, so a watch ends by itself once its travel day is over. Nothing
  // leads out of kEnded: Start, Pause, Resume and this method all return on it.
  if (WatchDayPassed(stored_.Watch, time_.today())) {
    state_ = State::kEnded;
    next_poll_ = {};
    last_result_ = Text("乘车日期已过");
    emit Changed();
    return;
  }
  state_ = State::kPolling;
  // The column for the last poll shows when it began, not when its answer came.
  last_poll_ = QDateTime::currentDateTime();
  next_poll_ = {};
  emit Changed();
  // Queued to this object: a watcher gone before the poll ended hears nothing.
  poller_.Begin([this] { QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection); });
}

// Runs from the event loop of this object's thread, where the timer and the signals belong, and
// collects the result from the poller.
void TicketWatcher::Finish() {
  const WatchPoller::Outcome outcome = poller_.Finish(time_.today());
  ++polls_;
  // A pause asked for during the poll takes effect here, and no next poll is scheduled; the result
  // is still shown.
  state_ = stored_.Paused ? State::kPaused : State::kWaiting;
  // Set anew by every poll, so the text for "not on sale" goes away with the first poll that is
  // not refused.
  refused_as_not_on_sale_ = outcome.NotOnSale;
  if (outcome.NotOnSale) {
    // The station's sale may open later than the setting says: polled on as usual.
    last_result_ = Text("起售时间（%1）已到，服务仍未出售该日，继续查询")
                       .arg(QtTextFromUtf8(SaleOpeningText(stored_.Watch.Date, time_.sale_opens)));
  } else if (!outcome.Trains) {
    last_result_ = QString::fromStdString(outcome.Problem);
  } else {
    // Trains holds a value here, as the branch before took the empty case. Zero trains is a valid
    // answer and reads "0 趟列车，无票".
    last_result_ = Text("%1 趟列车，").arg(*outcome.Trains) +
                   (outcome.SeatsFound.empty() ? Text("无票") : QtTextFromUtf8(outcome.SeatsFound));
    if (!outcome.Events.empty()) {
      const WatchEventText text = DescribeWatchEvents(stored_.Watch, outcome.Events);
      // Written only when there are events, so the last one stays in the table through later polls
      // without any. Line breaks become blanks to fit a single row.
      last_event_ = ClockText(QDateTime::currentDateTime()) + u' ' + QtTextFromUtf8(text.Summary) + u' ' +
                    QtTextFromUtf8(text.Body).replace(u'\n', u' ');
      emit EventsRaised(outcome.Events);
    }
  }
  // The state is read again after the signal, so a handler that paused the watcher is respected.
  if (state_ == State::kWaiting) Schedule();
  emit Changed();
}

void TicketWatcher::Schedule() {
  const auto delay = poller_.NextDelay();
  // The time shown and the timer come from the same delay; NextDelay is asked once for both.
  next_poll_ = QDateTime::currentDateTime().addMSecs(delay.count());
  timer_->start(std::chrono::milliseconds(delay));
}

WatchListWindow::WatchListWindow(std::filesystem::path settings_file, std::string service_base,
                                 TicketWatcher::Time time, QWidget* parent)
    : QWidget(parent, Qt::Window),
      settings_file_(std::move(settings_file)),
      service_base_(std::move(service_base)),
      time_(std::move(time)),
      table_(Named(new QTableWidget(0, 9, this), "WatchTable")),
      pause_(Named(new QPushButton(Text("暂停"), this), "WatchPause")),
      resume_(Named(new QPushButton(Text("继续"), this), "WatchResume")),
      remove_(Named(new QPushButton(Text("删除"), this), "WatchRemove")),
      refresh_(new QTimer(this)) {
  setObjectName(QStringLiteral("WatchList"));
  setWindowTitle(Text("有票提醒"));
  resize(1090, 260);
  table_->setHorizontalHeaderLabels({Text("日期"), Text("发站"), Text("到站"), Text("车次"), Text("席别"), Text("状态"),
                                     Text("上次查询"), Text("下次查询"), Text("最近提醒")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Room for the texts each column holds, so that the last event shows without scrolling.
  const int widths[] = {110, 70, 70, 70, 150, 260, 70, 100};  // a next poll on another day has its date
  // Eight widths for nine columns: they add up to 900 of the window's 1090 pixels, and the
  // stretched last column takes what is left.
  for (int column = 0; column < 8; ++column) table_->setColumnWidth(column, widths[column]);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {pause_, resume_, remove_}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  NameWatchListControls(*this);

  // A pause is kept like the watch itself, so that a paused watch stays paused after a restart.
  connect(pause_, &QPushButton::clicked, this, [this] {
    if (const int row = ChosenRow(); row >= 0) {
      watchers_[row]->Pause();
      Save();
    }
  });
  connect(resume_, &QPushButton::clicked, this, [this] {
    if (const int row = ChosenRow(); row >= 0) {
      watchers_[row]->Resume();
      Save();
    }
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = ChosenRow();
    if (row < 0) return;
    // Erasing destroys the watcher, and a poll in progress is cancelled and joined first. Save
    // must follow so that the file loses the watch too, and Refresh because the destroyed watcher
    // sends no Changed.
    watchers_.erase(watchers_.begin() + row);
    Save();
    Refresh();
  });
  // The next-poll column counts on its own; a second is fine enough.
  connect(refresh_, &QTimer::timeout, this, &WatchListWindow::Refresh);
  refresh_->start(1000);

  QDBusConnection::sessionBus().connect(QString::fromLatin1(kNotifications), QString::fromLatin1(kNotificationsPath),
                                        QString::fromLatin1(kNotifications), QStringLiteral("ActionInvoked"), this,
                                        SLOT(NotificationActionInvoked(uint, QString)));

  // Stays empty when nothing was read, and the window then starts without watches.
  std::optional<std::string> text;
  try {
    text = ReadTextFile(settings_file_);
  } catch (const FileTooLarge&) {
    // The main window reports it; no watch is read from it, and none written over it.
  }
  if (text) {
    StoredWatches stored = ReadStoredWatches(*text);
    dropped_.insert(dropped_.end(), stored.Dropped.begin(), stored.Dropped.end());
    const CivilDate today = time_.today();
    std::vector<StoredWatch> polled;
    for (StoredWatch& watch : stored.Watches) {
      // Reach is tested before the limit, so a watch whose day is out of reach does not take one
      // of the kMostWatches places. It is noted in dropped_ and left out of the next Save.
      if (!WatchDayWithinReach(watch.Watch, today)) {
        dropped_.push_back(FormatQueryDate(watch.Watch.Date) + " " + watch.Watch.From + "-" + watch.Watch.To);
      } else if (polled.size() < kMostWatches) {
        polled.push_back(std::move(watch));
      } else {
        // Watches beyond the limit are not polled but kept, and Save writes them back after the
        // others.
        refused_.push_back(std::move(watch));
      }
    }
    // The first polls spread over one interval, so that the watches never ask all at once.
    const auto step = WatchSchedule::kDefaultInterval / static_cast<long>(std::max<std::size_t>(polled.size(), 1));
    // With an interval of 60 seconds, four watches would start at 0, 15, 30 and 45 seconds. The
    // maximum with 1 above avoids a division by zero when there is no watch to poll.
    for (std::size_t i = 0; i < polled.size(); ++i) {
      Adopt(std::make_unique<TicketWatcher>(std::move(polled[i]), service_base_, time_, SystemRandom(), this),
            step * static_cast<long>(i));
    }
  }
  // The watchers start only from the event loop, so the table is filled here once before any of
  // them sends Changed.
  Refresh();
}

WatchListWindow::~WatchListWindow() {
  // The bus keeps a hook for the receiver until it is taken back here.
  QDBusConnection::sessionBus().disconnect(QString::fromLatin1(kNotifications), QString::fromLatin1(kNotificationsPath),
                                           QString::fromLatin1(kNotifications), QStringLiteral("ActionInvoked"), this,
                                           SLOT(NotificationActionInvoked(uint, QString)));
}

// Returns false, with nothing changed, when the list is full. Paused and ended watches count
// towards the limit until they are removed.
bool WatchListWindow::Add(const WatchDefinition& watch) {
  if (watchers_.size() >= kMostWatches) return false;
  StoredWatch stored;
  stored.Watch = watch;
  // Random, when set, replaces the system's random source, but only for watches added here; those
  // read in the constructor use SystemRandom.
  Adopt(std::make_unique<TicketWatcher>(std::move(stored), service_base_, time_, Random ? Random : SystemRandom(), this),
        std::chrono::milliseconds::zero());
  Save();
  Refresh();
  return true;
}

// Takes ownership. The watcher also has this window as its Qt parent, but the vector goes first
// and a QObject takes itself off its parent when destroyed, so it is deleted once. As the context
// of the single shot below, raw also cancels the start if the watch is removed before it.
void WatchListWindow::Adopt(std::unique_ptr<TicketWatcher> watcher, std::chrono::milliseconds first_poll_delay) {
  TicketWatcher* raw = watcher.get();
  connect(raw, &TicketWatcher::Changed, this, &WatchListWindow::Refresh);
  connect(raw, &TicketWatcher::EventsRaised, this,
          [this, raw](const std::vector<WatchEvent>& events) { OnEvents(raw, events); });
  watchers_.push_back(std::move(watcher));
  // Started from the event loop, so that a watch added in a handler polls after it.
  QTimer::singleShot(0, raw, [raw, first_poll_delay] { raw->Start(first_poll_delay); });
}

// Gives -1 when no row is chosen. The test against watchers_ keeps a row number of the table from
// being used as an index beyond the vector.
int WatchListWindow::ChosenRow() const {
  const int row = table_->currentRow();
  return row >= 0 && row < static_cast<int>(watchers_.size()) ? row : -1;
}

// Brings the table in line with watchers_ without clearing it, so the user's chosen row survives
// the redraw each second. Items are made once and reused, and a text is set only if it differs,
// which spares needless repaints.
void WatchListWindow::Refresh() {
  table_->setRowCount(static_cast<int>(watchers_.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const TicketWatcher& watcher = *watchers_[row];
    const WatchDefinition& watch = watcher.Watch();
    // One cell for each of the nine columns, in header order. A minimum of three seats adds " ≥3"
    // to the classes; a minimum of one adds nothing.
    const QString cells[] = {QtText(FormatQueryDate(watch.Date)),
                             QtText(watch.From),
                             QtText(watch.To),
                             TrainsText(watch),
                             ClassesText(watch) + (watch.MinimumSeats > 1 ? Text(" ≥%1").arg(watch.MinimumSeats) : QString()),
                             watcher.StateText() + (watcher.LastResult().isEmpty() ? QString() : Text("：") + watcher.LastResult()),
                             ClockText(watcher.LastPoll()),
                             ClockText(watcher.NextPoll()),
                             watcher.LastEvent()};
    for (int column = 0; column < 9; ++column) {
      QTableWidgetItem* item = table_->item(row, column);
      if (item == nullptr) table_->setItem(row, column, item = new QTableWidgetItem);
      if (item->text() != cells[column]) item->setText(cells[column]);
    }
  }
}

void WatchListWindow::Save() {
  std::vector<StoredWatch> stored;
  for (const auto& watcher : watchers_) stored.push_back(watcher->Stored());
  // The refused watches must go along, or the first save would delete them from the file.
  stored.insert(stored.end(), refused_.begin(), refused_.end());
  try {
    // The file is read anew at each save, so that settings written to it meanwhile go into the new
    // text. If the read throws, as for a file that is too large, the write is not reached and the
    // failure goes to the status text.
    const std::string text = ReadTextFile(settings_file_).value_or(std::string());
    WriteTextFileInPlace(settings_file_, WithStoredWatches(text, stored));
  } catch (const std::exception& failure) {
    if (ShowStatus) ShowStatus(QtText(failure.what()));
  }
}

void WatchListWindow::OnEvents(TicketWatcher* watcher, const std::vector<WatchEvent>& events) {
  const WatchEventText text = DescribeWatchEvents(watcher->Watch(), events);
  const QString line = QtTextFromUtf8(text.Summary) + u' ' + QtTextFromUtf8(text.Body).replace(u'\n', u' ');
  if (ShowStatus) ShowStatus(line);
  // Notification servers read a little markup in the body: the service's text is escaped. The
  // call goes out without waiting, so a slow notification service never holds up the window.
  // Seats come back for minutes at most: the alert stays, critical and without a timeout, until
  // the user has seen it.
  QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(kNotifications),
                                                       QString::fromLatin1(kNotificationsPath),
                                                       QString::fromLatin1(kNotifications), QStringLiteral("Notify"));
  // The value must travel as a single byte, hence uchar; a plain int would go out as another D-Bus
  // type.
  const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar{2})}};
  // The types matter as much as the order, since D-Bus matches the call by signature: 0u is
  // unsigned, asking for a new notification, and the last 0 is a signed int. Actions come in pairs
  // of key and label.
  notify << Text("Morvane") << 0u << QStringLiteral("org.morvane.Morvane") << QtTextFromUtf8(text.Summary)
         << QtTextFromUtf8(text.Body).toHtmlEscaped() << QStringList{QStringLiteral("default"), Text("查看")} << hints
         << 0;
  // False until the service has answered, and it stays false if the call fails; the counter below
  // counts calls sent, not notifications shown.
  last_notification_shown_ = false;
  ++notifications_sent_;
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
  // 查看 shows the first train that has seats.
  const auto available = std::find_if(events.begin(), events.end(),
                                      [](const WatchEvent& event) { return event.Kind == WatchEventKind::kAvailable; });
  // Stays empty when none of the events is kAvailable; the reply's id is then not entered in
  // notified_.
  const std::string code = available == events.end() ? std::string() : available->TrainCode;
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [this, watch = watcher->Watch(), code](QDBusPendingCallWatcher* done) {
            // The id exists only once the service has replied. The watch was captured as a copy
            // because its watcher may have been removed by then.
            const QDBusPendingReply<uint> reply = *done;
            done->deleteLater();
            if (reply.isError()) return;
            last_notification_shown_ = true;
            if (!code.empty()) notified_.emplace_back(reply.value(), std::make_pair(watch, code));
          });
}

bool WatchListWindow::AnyWatchActive() const {
  // A watch paused during its poll is paused already.
  return std::any_of(watchers_.begin(), watchers_.end(), [](const auto& watcher) {
    // A watch still waiting for its sale to open counts as active; an empty list gives false.
    return watcher->CurrentState() != TicketWatcher::State::kEnded && !watcher->PauseAsked();
  });
}

void WatchListWindow::NotificationActionInvoked(uint id, const QString&) {
  for (const auto& [notified, what] : notified_) {
    // The signal also arrives for notifications of other programs, so only ids recorded from this
    // window's own calls are followed.
    if (notified == id && ShowTrain) ShowTrain(what.first, what.second);
  }
}

}  // namespace morvane
