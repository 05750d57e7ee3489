#pragma once

// What both start-up probes share: the time since the process was started and its resident
// memory, taken once the shown window's first expose has been painted; then one key=value line
// and the event loop ends.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <sys/resource.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace morvane::bench {

inline double Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The launching shell's $EPOCHREALTIME, taken just before the fork, when the script hands it in:
// it counts the loading of the shared libraries, which the kernel's start time (in clock ticks of
// 10 ms) would blur.
inline bool LaunchTime(double& seconds) {
  const char* given = std::getenv("MORVANE_LAUNCH_TIME");
  if (given == nullptr || *given == '\0') return false;
  std::string text(given);
  for (char& c : text) {
    if (c == ',') c = '.';  // $EPOCHREALTIME follows the locale's decimal point
  }
  seconds = std::strtod(text.c_str(), nullptr);
  return seconds > 0;
}

// Milliseconds since the process started by the kernel's account (boot-time clock, tick resolution).
inline double MsSinceKernelStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // Field 22 counts from the closing parenthesis of the command name, which may hold blanks.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
  }
  const double ticks = std::strtod(field.c_str(), nullptr);
  return (Now(CLOCK_BOOTTIME) - ticks / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// User and system CPU time so far: less disturbed by other processes on the machine than wall time.
inline double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

inline long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

class FirstExposeProbe final : public QObject {
 public:
  FirstExposeProbe(const char* name, double main_entered) : name_(name), main_entered_(main_entered) {}

  void Watch(QWidget& window) {
    window.winId();  // makes the native window now, so that its expose events pass through here
    window.windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || event->type() != QEvent::Expose || !static_cast<QWindow*>(watched)->isExposed()) {
      return QObject::eventFilter(watched, event);
    }
    done_ = true;
    // The window paints its first frame while it handles this event; the figures come after.
    watched->event(event);
    Report();
    QCoreApplication::exit(0);
    return true;
  }

 private:
  void Report() const {
    const double now = Now(CLOCK_REALTIME);
    double launch = 0;
    const bool launched = LaunchTime(launch);
    std::printf(
        "probe=%s startup_ms=%.2f main_to_paint_ms=%.2f kernel_start_ms=%.0f cpu_ms=%.1f rss_kib=%ld hwm_kib=%ld "
        "rss_anon_kib=%ld\n",
        name_, launched ? (now - launch) * 1000.0 : MsSinceKernelStart(), (now - main_entered_) * 1000.0,
        MsSinceKernelStart(), CpuMs(), StatusKiB("VmRSS"), StatusKiB("VmHWM"), StatusKiB("RssAnon"));
    std::fflush(stdout);
    // Where the resident pages are, mapping by mapping, for telling two probes apart.
    if (const char* copy = std::getenv("MORVANE_PROBE_SMAPS"); copy != nullptr && *copy != '\0') {
      std::ifstream smaps("/proc/self/smaps");
      std::ofstream(copy) << smaps.rdbuf();
    }
  }

  const char* name_;
  double main_entered_;
  bool done_ = false;
};

}  // namespace morvane::bench
