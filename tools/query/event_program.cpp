#include "query/event_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

extern char** environ;

namespace morvane::cli {

namespace {

using Milliseconds = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Without a pidfd (an old kernel, a sandbox that forbids it) the child is looked at this often.
constexpr Milliseconds kChildPollStep{50};

enum class ChildWait { kEnded, kStopAsked, kTimeUp, kLost };

// The started program, reaped once; its pidfd, when the kernel gives one, makes its end pollable
// beside the stop.
class Child final {
 public:
  explicit Child(pid_t pid) : pid_(pid), pidfd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~Child() {
    if (pidfd_ >= 0) close(pidfd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  int Status() const { return status_; }
  int Error() const { return error_; }

  // Waits until the child ends, stop_fd (when not -1) is readable, or limit (when given) passes.
  ChildWait Wait(int stop_fd, std::optional<Milliseconds> limit) {
    const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
    for (;;) {
      const pid_t got = waitpid(pid_, &status_, WNOHANG);
      if (got == pid_) return ChildWait::kEnded;
      if (got < 0 && errno != EINTR) {
        error_ = errno;
        return ChildWait::kLost;
      }
      const auto now = Clock::now();
      if (now >= deadline) return ChildWait::kTimeUp;
      int timeout = -1;
      if (limit) {
        timeout = static_cast<int>(std::chrono::ceil<Milliseconds>(deadline - now).count());
      }
      if (pidfd_ < 0 && (timeout < 0 || timeout > kChildPollStep.count())) timeout = kChildPollStep.count();
      pollfd watched[2];
      nfds_t count = 0;
      if (pidfd_ >= 0) watched[count++] = {pidfd_, POLLIN, 0};
      const nfds_t stop_at = count;
      if (stop_fd >= 0) watched[count++] = {stop_fd, POLLIN, 0};
      if (poll(watched, count, timeout) > 0 && stop_at < count && watched[stop_at].revents != 0) {
        // A program that has just ended counts as ended, not as stopped.
        if (waitpid(pid_, &status_, WNOHANG) == pid_) return ChildWait::kEnded;
        return ChildWait::kStopAsked;
      }
    }
  }

 private:
  pid_t pid_;
  int pidfd_;
  int status_ = 0;
  int error_ = 0;
};

std::string SecondsText(Milliseconds span) {
  const long long tenths = (span.count() + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
  }
  return text + " s";
}

EventProgramOutcome OutcomeOf(int status) {
  EventProgramOutcome outcome;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return outcome;
  if (WIFEXITED(status)) {
    outcome.Problem = "it exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    outcome.Problem = "it ended by signal " + std::to_string(WTERMSIG(status));
    outcome.Interrupted = WTERMSIG(status) == SIGINT;
  } else {
    outcome.Problem = "it ended abnormally";
  }
  return outcome;
}

// The outcome of a wait that ended with the program's end or with losing it; nothing while it runs.
std::optional<EventProgramOutcome> SettledOutcome(ChildWait waited, const Child& child) {
  if (waited == ChildWait::kEnded) return OutcomeOf(child.Status());
  if (waited == ChildWait::kLost) return EventProgramOutcome{std::string("lost it: ") + std::strerror(child.Error())};
  return std::nullopt;
}

// The program after the watch was asked to stop: its grace, then SIGTERM, then SIGKILL.
EventProgramOutcome EndAfterStop(Child& child, const EventProgramStop& stop) {
  if (auto settled = SettledOutcome(child.Wait(-1, stop.Grace), child)) return *settled;
  const std::string running = "still running " + SecondsText(stop.Grace) + " after the stop, ";
  kill(child.Pid(), SIGTERM);
  if (child.Wait(-1, stop.AfterTerm) == ChildWait::kEnded) return {running + "ended with SIGTERM"};
  kill(child.Pid(), SIGKILL);
  child.Wait(-1, std::nullopt);
  return {running + "killed " + SecondsText(stop.AfterTerm) + " after SIGTERM"};
}

}  // namespace

std::string WithoutNul(std::string text) {
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
    text.replace(at, 1, "\xEF\xBF\xBD");
  }
  return text;
}

EventProgramOutcome RunEventProgram(const std::string& program, const EventProgramCall& call,
                                    const EventProgramStop& stop) {
  std::vector<std::string> arguments{program};
  for (const std::string& argument : call.Arguments) arguments.push_back(WithoutNul(argument));
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view inherited(*entry);
    const std::string_view name = inherited.substr(0, inherited.find('='));
    bool replaced = false;
    for (const auto& [key, value] : call.Environment) replaced = replaced || key == name;
    if (!replaced) environment.emplace_back(inherited);
  }
  for (const auto& [key, value] : call.Environment) environment.push_back(key + "=" + WithoutNul(value));

  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Nothing typed at the watch's terminal goes to the program, and what it prints stays off the
  // event stream.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {std::string("cannot start it: ") + std::strerror(spawned)};

  Child child(pid);
  if (auto settled = SettledOutcome(child.Wait(stop.Fd, std::nullopt), child)) return *settled;
  return EndAfterStop(child, stop);
}

}  // namespace morvane::cli
