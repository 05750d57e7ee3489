/*
 * Polls a ticket service for one route and day until a stop, a limit or the day's passing ends the
 * watch, and reports the changes between answers. Options are read and checked first; then one
 * loop polls, compares the new snapshot with the last answered one, and turns each difference into
 * a line on stdout, a share of one desktop notification and a run of the user's program. Stdout
 * carries the event lines, while progress and problems go to stderr. A stop object shared by the
 * sleeps, the requests and the program runs lets a signal end whichever is under way. The exit
 * status is worked out after the loop from what the polls brought.
 */
#include "query/watch_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "queries/ticket_facts.h"
#include "query/desktop_notification.h"
#include "query/event_program.h"
#include "query/json_output.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/ticket_filter.h"
#include "query/text_argument.h"
#include "query/tickets_command.h"
#include "query/typed_rows.h"
#include "settings/service_settings.h"
#include "watch/sale_opening.h"
#include "watch/watch_settings.h"
#include "watch/ticket_watch.h"
#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

using Milliseconds = std::chrono::milliseconds;

// After Ctrl+C or SIGTERM, how long a running --exec program may go on before it gets SIGTERM,
// and then SIGKILL.
constexpr Milliseconds kProgramGrace{5000};
constexpr Milliseconds kProgramAfterTerm{2000};

// The write end of the pipe that SIGINT and SIGTERM report to; -1 while no watch runs.
std::atomic<int> g_signal_pipe{-1};
// Set by the handler itself, so that the stop holds before the pipe's thread has run: the same
// Ctrl+C may end an --exec program, and the next one must not start.
std::atomic<bool> g_stop_signalled{false};

// Runs in signal context, so it keeps to atomics and write(), which are allowed there; locking,
// allocating or calling Stop() here could deadlock. errno is put back because write() may change
// it under code that was interrupted between a failed call and its own look at errno.
extern "C" void ReportStopSignal(int) {
  const int saved = errno;
  g_stop_signalled.store(true);
  const int fd = g_signal_pipe.load();
  if (fd >= 0) {
    const char stop = 's';
    [[maybe_unused]] const auto written = write(fd, &stop, 1);
  }
  errno = saved;
}

// Ctrl+C and SIGTERM end the watch between two steps: a waiting pause ends at once, a running
// request is cancelled, a running --exec program gets a while to finish. The handlers only write
// to a pipe; a thread turns that into the stop.
class StopOnSignals final {
 public:
  // The write end is published before the handlers are installed, so the first signal already
  // finds the pipe. If pipe2 fails, pipe_ stays at -1, the signals keep the handling they had, and
  // no thread is started; the destructor reads that state from pipe_[0].
  StopOnSignals() : stopped_fd_(eventfd(0, EFD_CLOEXEC)) {
    // The flag is global and would otherwise carry a stop over from an earlier watch in the same
    // process.
    g_stop_signalled.store(false);
    if (pipe2(pipe_, O_CLOEXEC) != 0) return;
    g_signal_pipe.store(pipe_[1]);
    struct sigaction action {};
    action.sa_handler = ReportStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
    watcher_ = std::thread([this] { WatchPipe(); });
  }

  // The order matters: the old handlers come back first and the global descriptor is cleared, so
  // that new signals no longer use the pipe. Then 'q' wakes the thread from its blocking read, and
  // the pipe is closed after the join, because the thread reads from it until then.
  ~StopOnSignals() {
    if (pipe_[0] >= 0) {
      sigaction(SIGINT, &old_int_, nullptr);
      sigaction(SIGTERM, &old_term_, nullptr);
      g_signal_pipe.store(-1);
      const char quit = 'q';
      [[maybe_unused]] const auto written = write(pipe_[1], &quit, 1);
      watcher_.join();
      close(pipe_[0]);
      close(pipe_[1]);
    }
    if (stopped_fd_ >= 0) close(stopped_fd_);
  }

  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Either flag is enough: the handler sets the global one at once, while stopped_ follows when
  // the pipe's thread gets to run, or when Stop() is called directly.
  bool Stopped() const { return stopped_.load() || g_stop_signalled.load(); }
  PostCancel& Cancel() { return cancel_; }
  // Readable from the stop on, for a wait that polls.
  int StoppedFd() const { return stopped_fd_; }

  // Stops the watch as SIGINT or SIGTERM does.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      // The first caller goes on; later ones return here, so repeated signals write to the eventfd
      // and cancel just once.
      if (stopped_.exchange(true)) return;
    }
    if (stopped_fd_ >= 0) eventfd_write(stopped_fd_, 1);
    cancel_.Cancel();
  }

 private:
  // Turns bytes into actions on an ordinary thread, where locks are allowed. A read broken off by
  // a signal is retried; 'q', end of file or another error ends the thread; any other byte is a
  // stop. It goes on reading after a stop, since the destructor still has to send its 'q'.
  void WatchPipe() {
    for (;;) {
      char got = 0;
      const ssize_t read_bytes = read(pipe_[0], &got, 1);
      if (read_bytes < 0 && errno == EINTR) continue;
      if (read_bytes <= 0 || got == 'q') return;
      Stop();
    }
  }

  int stopped_fd_;
  // -1 marks that no pipe was made, and so that there are no handlers to restore and no thread to
  // join.
  int pipe_[2] = {-1, -1};
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  PostCancel cancel_;
  std::thread watcher_;
};

// The defaults hold where an option is not given. An empty Count sets no limit on the polls, and
// an empty Program runs nothing.
struct WatchOptions {
  WatchDefinition Watch;
  OutputFormat Format = OutputFormat::kTsv;
  Milliseconds Every = WatchSchedule::kDefaultInterval;
  std::optional<long> Count;
  bool UntilFound = false;
  bool Notify = false;
  std::optional<std::string> Program;
  int SaleOpens = kDefaultSaleOpens;
};

// Splits at commas, trims each piece and drops the empty ones, so "G1, ,G2," gives G1 and G2, and
// an empty text gives an empty list.
std::vector<std::string> CommaList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item = TrimBlanks(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    if (!item.empty()) items.push_back(item);
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// Returns nothing when an option is unusable, with the message on err and the exit code in status;
// the caller returns that status as it stands. The general ticket checks run first, with a later
// last day than the watch's own options need to know about, and the watch's options are read after
// them.
std::optional<WatchOptions> ReadWatchOptions(const CommandOptions& options, const CliContext& context,
                                             std::ostream& err, int& status) {
  WatchOptions read;
  read.Format = options.Values.Format;
  auto checked = CheckTicketQuery(options, context, err, kLatestWatchDayAhead);
  if (const int* failed = std::get_if<int>(&checked)) {
    status = *failed;
    return std::nullopt;
  }
  const CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);
  // Assigns just the route and day part of the watch definition; its trains, classes and minimum
  // are filled in below.
  static_cast<RouteAndDay&>(read.Watch) = query.Route;
  if (options.Get("train")) {
    const auto trains = WorkTextArgument(options, "train", "train codes", err, status);
    if (!trains) return std::nullopt;
    read.Watch.Trains = CommaList(TypedTrainCode(*trains));
  }
  read.Watch.SeatClasses = options.Values.Filter.SeatClasses;
  read.Watch.MinimumSeats = options.Values.MinimumSeats;
  read.Every = options.Values.Every.value_or(read.Every);
  read.Count = options.Values.Count;
  read.SaleOpens = options.Values.SaleOpens.value_or(kDefaultSaleOpens);
  read.UntilFound = options.Get("until-found").has_value();
  read.Notify = options.Get("notify").has_value();
  if (const auto program = options.Get("exec")) {
    if (program->empty()) {
      status = UsageError(err, "--exec takes the name of a program");
      return std::nullopt;
    }
    read.Program = *program;
  }
  return read;
}

// Gives the time in the process's own time zone and writes no offset, unlike OpeningInChina. The
// longer form takes 19 characters and the terminator, well within the buffer.
std::string LocalClock(std::chrono::system_clock::time_point when, bool with_date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, with_date ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", &local);
  return text;
}

std::string ClassKeys(const WatchEvent& event) {
  std::string keys;
  for (const std::size_t seat_class : event.Classes) {
    if (!keys.empty()) keys += ',';
    keys += kSeatClasses[seat_class].Key;
  }
  return keys;
}

std::string_view EventName(const WatchEvent& event) {
  return event.Kind == WatchEventKind::kAvailable ? "available" : "gone";
}

// The CSV header: the event's own columns by their JSON names, then the ticket list's captions.
std::string CsvHeader() {
  std::string header = "event,polled_at,train_code,classes";
  const auto& captions = RemainingTicketColumnCaptions();
  // The caption list starts at 0 while the cells start at kFirstShownCell, hence the subtraction.
  // EventLine walks the same range, so both loops must change together or the columns no longer
  // match their captions.
  for (int cell = kFirstShownCell; cell < kTrainCodeCell; ++cell) {
    header.append(",").append(CsvField(Utf8FromAnsi(captions.at(cell - kFirstShownCell))));
  }
  return header + "\r\n";
}

// The line of an event on stdout: a TSV line or CSV record (event, poll time, train code,
// classes, then the ticket list's 15 columns) or a JSON object whose "train" is the tickets
// command's train object.
std::string EventLine(const WatchOptions& options, const WatchEvent& event, const std::string& polled_at,
                      std::string& scratch) {
  std::string line;
  // These are views into event.Row, not copies, so they hold only as long as the event does.
  std::vector<std::string_view> cells(event.Row.begin(), event.Row.end());
  if (options.Format == OutputFormat::kJson) {
    JsonDocument head = {{"event", std::string(EventName(event))},
                         {"polled_at", polled_at},
                         {"date", IsoDate(options.Watch.Date)},
                         {"from", Utf8FromAnsi(options.Watch.From)},
                         {"to", Utf8FromAnsi(options.Watch.To)},
                         {"classes", JsonDocument::array()}};
    for (const std::size_t seat_class : event.Classes) head["classes"].push_back(kSeatClasses[seat_class].Key);
    AppendJson(line, head);
    line.pop_back();  // the closing brace: the train follows
    line += ",\"train\":";
    AppendTicketJson(line, TicketRowOf(cells), scratch);
    line += "}\n";
    return line;
  }
  std::vector<std::string> fields = {std::string(EventName(event)), polled_at, Utf8FromAnsi(event.TrainCode),
                                     ClassKeys(event)};
  // The first four fields match the four fixed names in CsvHeader, and the shown cells follow in
  // the header's order.
  for (int cell = kFirstShownCell; cell < kTrainCodeCell; ++cell) fields.push_back(Utf8FromAnsi(cells[cell]));
  const bool csv = options.Format == OutputFormat::kCsv;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += csv ? ',' : '\t';
    if (csv) {
      line += CsvField(fields[i]);
    } else {
      AppendTerminalSafe(line, fields[i]);
    }
  }
  line += csv ? "\r\n" : "\n";
  return line;
}

// The trains of --train that an answer does not list (UTF-8, terminal-safe), each once.
std::string TrainsNotListed(const WatchDefinition& watch, const WatchSnapshot& snapshot) {
  // A code is left out when it equals an earlier one in the list or a train in the snapshot,
  // ignoring ASCII case. With G1, g1 and G2 asked for and G2 in the answer, the result is "G1": g1
  // repeats the first and G2 is listed. An empty result means nothing is missing.
  std::string missing;
  for (std::size_t i = 0; i < watch.Trains.size(); ++i) {
    const std::string& code = watch.Trains[i];
    const auto same = [&](std::string_view other) { return EqualsNoCaseAscii(code, other); };
    if (std::any_of(watch.Trains.begin(), watch.Trains.begin() + static_cast<std::ptrdiff_t>(i), same) ||
        std::any_of(snapshot.begin(), snapshot.end(),
                    [&](const RemainingTicketRow& row) { return same(row[kTrainCodeCell]); })) {
      continue;
    }
    if (!missing.empty()) missing += ", ";
    AppendTerminalSafe(missing, Utf8FromAnsi(code));
  }
  return missing;
}

// Gives the program the event twice: as arguments, whose positions are a contract with users'
// programs, and as named variables, which can be added to without moving anything. The seat texts
// and the departure and arrival times go out as variables only. Seats pair each class key with its
// cell, joined by commas, in the order of event.Classes.
EventProgramCall ProgramCall(const WatchOptions& options, const WatchEvent& event) {
  const WatchDefinition& watch = options.Watch;
  std::string seats;
  for (const std::size_t seat_class : event.Classes) {
    if (!seats.empty()) seats += ',';
    seats.append(kSeatClasses[seat_class].Key).append("=").append(Utf8FromAnsi(event.Row[kFirstSeatCell + seat_class]));
  }
  EventProgramCall call;
  const std::string code = Utf8FromAnsi(event.TrainCode);
  const std::string caption = Utf8FromAnsi(event.Row[kFirstShownCell]);
  call.Arguments = {std::string(EventName(event)), code, ClassKeys(event), caption, IsoDate(watch.Date),
                    Utf8FromAnsi(watch.From), Utf8FromAnsi(watch.To)};
  call.Environment = {{"MORVANE_EVENT", std::string(EventName(event))},
                      {"MORVANE_TRAIN", code},
                      {"MORVANE_CAPTION", caption},
                      {"MORVANE_CLASSES", ClassKeys(event)},
                      {"MORVANE_SEATS", seats},
                      {"MORVANE_DATE", IsoDate(watch.Date)},
                      {"MORVANE_FROM", Utf8FromAnsi(watch.From)},
                      {"MORVANE_TO", Utf8FromAnsi(watch.To)},
                      {"MORVANE_DEPART", Utf8FromAnsi(event.Row[kDepartureCell])},
                      {"MORVANE_ARRIVE", Utf8FromAnsi(event.Row[kArrivalCell])}};
  return call;
}

std::string SecondsText(Milliseconds delay) {
  if (delay < Milliseconds(1000)) return std::to_string(delay.count()) + " ms";
  // Rounds to the nearest tenth in whole numbers: 12340 ms gives 123 tenths and "12.3 s", 12350 ms
  // gives 124 and "12.4 s".
  const long long tenths = (delay.count() + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// "16 h 2 min", "3 min 20 s", "12.5 s": a wait for a day's sale.
std::string WaitText(Milliseconds wait) {
  // Rounds up to whole seconds before choosing the form, so 59001 ms counts as 60 s and reads "1
  // min 0 s". From an hour on the seconds are dropped: 57720 s is 16 h and 962 min modulo 60, so
  // "16 h 2 min".
  const long long seconds = (wait.count() + 999) / 1000;
  if (seconds < 60) return SecondsText(wait);
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

// "2027-01-04T08:00+08:00": the opening in China's time.
std::string OpeningInChina(CivilDate travel_day, int opens) {
  // The offset is fixed text, so the result does not depend on the machine's time zone.
  return IsoDate(SaleOpeningDay(travel_day)) + "T" + HoursAndMinutes(opens) + "+08:00";
}

// The JSON line of a day not on sale: before the first poll (polled false, next_poll_at the first
// poll) or refused by a poll (polled true).
std::string NotOnSaleLine(const WatchOptions& options, const std::string& at, bool polled,
                          const std::optional<std::string>& next_poll_at) {
  const JsonDocument line = {{"event", "not_on_sale"},
                             {"at", at},
                             {"polled", polled},
                             {"date", IsoDate(options.Watch.Date)},
                             {"from", Utf8FromAnsi(options.Watch.From)},
                             {"to", Utf8FromAnsi(options.Watch.To)},
                             {"opens_at", OpeningInChina(options.Watch.Date, options.SaleOpens)},
                             {"next_poll_at", next_poll_at ? JsonDocument(*next_poll_at) : JsonDocument(nullptr)}};
  std::string text;
  AppendJson(text, line);
  return text + "\n";
}

}  // namespace

int RunWatchCommand(const CommandOptions& command_options, const CliContext& context, std::ostream& out,
                    std::ostream& err) {
  int status = kExitBadUsage;
  const auto read = ReadWatchOptions(command_options, context, err, status);
  if (!read) return status;
  const WatchOptions& options = *read;
  const std::string service = TicketServiceBase(command_options);
  WatchSchedule schedule(options.Every, IsLoopbackService(service), SystemRandom());
  if (schedule.Interval() > options.Every) {
    err << "morvane-query: polling every " << SecondsText(schedule.Interval())
        << ", the shortest interval for a service that is not on this machine\n";
  }

  // Declared ahead of the client and the notifier, so it is destroyed after them and the handlers
  // stay in place while those are cleaned up.
  StopOnSignals stop;
  PacingClock& clock = context.watch_clock ? *context.watch_clock : SystemPacingClock();
  FormPostClient client(ClientOptions(command_options));
  DesktopNotifier notifier;
  const EventProgramStop program_stop{stop.StoppedFd(), kProgramGrace, kProgramAfterTerm};
  // The last answered snapshot; empty until a poll has been answered, which also serves as the
  // sign that none has.
  std::optional<WatchSnapshot> previous;
  std::string scratch;
  bool found = false;
  bool failed = false;  // a poll got no answer
  if (options.Format == OutputFormat::kCsv) {
    out << CsvHeader();
    out.flush();
  }
  const bool json = options.Format == OutputFormat::kJson;
  // A day not on sale yet: no request before its opening and the jitter.
  const auto wait_for_sale = [&](CivilDate today) {
    if (!WatchDayNewestOrLater(options.Watch, today)) return;
    const PreSaleWait wait(options.Watch.Date, options.SaleOpens, SystemRandom());
    const auto now = clock.Now();
    if (wait.Waiting(now)) {
      // Rounded up to whole milliseconds, because the clock may count in finer steps and the wait
      // told to the user should not come out short.
      const auto until = std::chrono::ceil<Milliseconds>(wait.FirstPoll() - now);
      err << "morvane-query: " << IsoDate(options.Watch.Date) << " is not on sale yet: it goes on sale on "
          << IsoDate(SaleOpeningDay(options.Watch.Date)) << " at " << HoursAndMinutes(options.SaleOpens) << " China time (--sale-opens); first poll at "
          << LocalClock(wait.FirstPoll(), true) << " (in " << WaitText(until) << ")\n";
      if (json) {
        out << NotOnSaleLine(options, LocalClock(now, true), false, LocalClock(wait.FirstPoll(), true));
        out.flush();
      }
      // The wait is taken in pieces: after each sleep the clock is read again and SleepAt says how
      // much is left. The stop is checked between pieces, and the cancel handed to Sleep ends a
      // piece early.
      for (auto sleep = wait.SleepAt(clock.Now()); sleep > Milliseconds::zero() && !stop.Stopped();
           sleep = wait.SleepAt(clock.Now())) {
        clock.Sleep(sleep, &stop.Cancel());
      }
    }
  };
  bool not_on_sale = false;  // the last poll was refused as not on sale
  for (long polls = 1; !stop.Stopped(); ++polls) {
    // Read anew for each poll, so a watch that runs past midnight notices that its day has passed.
    const CivilDate today = context.clock ? context.clock() : StartDay(context);
    if (WatchDayPassed(options.Watch, today)) {
      err << "morvane-query: " << IsoDate(options.Watch.Date) << " has passed; the watch ends\n";
      break;
    }
    if (polls == 1) {
      wait_for_sale(today);
      if (stop.Stopped()) break;
    }
    // Taken before the request goes out, so polled_at tells when the poll began, not when the
    // answer came.
    const auto polled = clock.Now();
    WatchPoll result = PollWatch(
        options.Watch,
        [&](const std::string& body, const std::string& url) { return client.PostForm(body, url, &stop.Cancel()); },
        service);
    // A stop during the request discards its result: no events come from it, and a cancelled
    // request is not counted as a failure.
    if (stop.Stopped()) break;
    if (const auto remote = schedule.RecordPeers(client.LastPeers());
        remote && schedule.Interval() > options.Every) {
      err << "morvane-query: the poll went on to " << TerminalSafe(*remote)
          << ", which is not on this machine: polling every " << SecondsText(schedule.Interval())
          << ", the shortest interval for such a service\n";
    }
    const std::string polled_at = LocalClock(polled, true);
    std::string progress = "morvane-query: poll " + std::to_string(polls) + " at " + LocalClock(polled, false) + ": ";
    // A refusal counts as "not on sale yet" only while the day passes the same test that
    // wait_for_sale uses. Otherwise it gets no special treatment, and without a snapshot it is a
    // failed poll.
    const bool refused_before_sale = result.Refused && WatchDayNewestOrLater(options.Watch, today);
    if (refused_before_sale) {
      // The station's sale may open later than --sale-opens: polled as usual, not a failure.
      schedule.RecordSuccess();
      progress += "not on sale yet (the service refused the day)";
    } else if (!result.Snapshot) {
      schedule.RecordFailure();
      failed = true;
      progress += result.Cancelled ? std::string("stopped") : TerminalSafe(result.Problem);
    } else {
      schedule.RecordSuccess();
      // Checked against the first answer only, so a mistyped train code is reported once and not
      // at each poll.
      if (!previous) {
        if (const std::string missing = TrainsNotListed(options.Watch, *result.Snapshot); !missing.empty()) {
          err << "morvane-query: the answer lists no train " << missing << " (--train); the watch goes on\n";
        }
      }
      const auto events = CompareWatchAnswers(options.Watch, previous ? &*previous : nullptr, *result.Snapshot);
      std::size_t with_seats = 0;
      for (const RemainingTicketRow& row : *result.Snapshot) {
        for (std::size_t seat_class = 0; seat_class < kSeatClasses.size(); ++seat_class) {
          if (options.Watch.WatchesClass(seat_class) &&
              SeatsAtLeast(row[kFirstSeatCell + seat_class], options.Watch.MinimumSeats)) {
            // Counts trains, not classes: the inner loop ends at the first watched class with
            // enough seats, so a train with two such classes adds one.
            ++with_seats;
            break;
          }
        }
      }
      progress += std::to_string(result.Snapshot->size()) + " watched trains in the answer, " +
                  std::to_string(with_seats) + " with seats";
      if (!events.empty()) progress += ", " + std::to_string(events.size()) + " events";
      // One notification for the poll, however many trains it found: many would flood the desktop.
      if (options.Notify && !events.empty() && !stop.Stopped()) {
        const WatchEventText text = DescribeWatchEvents(options.Watch, events);
        if (const std::string problem = notifier.Notify(text.Summary, text.Body); !problem.empty()) {
          err << "morvane-query: no desktop notification: " << TerminalSafe(problem) << '\n';
        }
      }
      for (const WatchEvent& event : events) {
        out << EventLine(options, event, polled_at, scratch);
        // Flushed line by line, so that a reader at the other end of a pipe has the event before
        // its program starts, which may run for a while.
        out.flush();
        if (event.Kind == WatchEventKind::kAvailable) found = true;
        // After a stop the lines still go out, but nothing more is started.
        if (stop.Stopped()) continue;
        if (options.Program) {
          const EventProgramOutcome ran = RunEventProgram(*options.Program, ProgramCall(options, event), program_stop);
          // A program that fails is reported and the watch goes on; the event's line is already
          // out.
          if (!ran.Problem.empty()) {
            err << "morvane-query: --exec " << TerminalSafe(*options.Program) << ": " << TerminalSafe(ran.Problem)
                << '\n';
          }
          // Ctrl+C at a terminal reaches the program too; that it died of it means the user wants
          // the watch to end, even when the watch's own signal is still on its way.
          if (ran.Interrupted) stop.Stop();
        }
      }
      // Moved only after the comparison and the count have used the snapshot. A failed or refused
      // poll does not reach this, so the next answer is compared with the last real one and
      // changes in between are not lost.
      previous = std::move(result.Snapshot);
    }
    // Failed and refused polls count towards Count too: with a Count of 3 the third poll ends the
    // watch, whatever it brought, and no delay is drawn or slept after it.
    const bool last = stop.Stopped() || (options.UntilFound && found) || (options.Count && polls >= *options.Count);
    const Milliseconds delay = last ? Milliseconds::zero() : schedule.NextDelay();
    // Written for the first of a run of refusals, not for each one; a poll with another outcome
    // clears not_on_sale, and a later refusal is then reported again. When this poll is the last,
    // next_poll_at is null.
    if (json && refused_before_sale && !not_on_sale) {
      out << NotOnSaleLine(options, polled_at, true, last ? std::nullopt : std::optional(LocalClock(clock.Now() + delay, true)));
      out.flush();
    }
    not_on_sale = refused_before_sale;
    if (last) {
      err << progress << '\n';
      break;
    }
    err << progress << "; next poll at " << LocalClock(clock.Now() + delay, false) << " (in "
        << SecondsText(delay) << ")\n";
    // Once stdout has failed, further events would reach nobody, so the watch ends instead of
    // polling on.
    if (!out) break;
    clock.Sleep(delay, &stop.Cancel());
  }
  if (stop.Stopped()) err << "morvane-query: watch stopped\n";
  // Some failed polls are forgiven if at least one was answered. Refusals before the sale do not
  // set failed, so a watch that met nothing else is not a service failure. This test comes before
  // the one for UntilFound, so a service that gave no answer is not reported as "not found".
  if (failed && !previous) {
    err << "morvane-query: no poll got an answer from the service\n";
    return kExitServiceFailed;
  }
  if (options.UntilFound && !found) return kExitNotFound;
  return kExitSuccess;
}

}  // namespace morvane::cli
