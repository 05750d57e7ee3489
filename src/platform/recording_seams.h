#pragma once

// Test doubles of the platform seams: they record what the windows asked for and answer with
// values the test sets.

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/platform_seams.h"

namespace morvane {

class RecordingDialogs final : public Dialogs {
 public:
  enum class Kind { Warning, Information, Error, Question };
  struct Box {
    Kind kind;
    QString title;
    QString text;
  };

  // A warning carries no title, so title stays a null QString; only Error fills it.
  void Warning(const QString& text) override { boxes.push_back({Kind::Warning, QString(), text}); }
  void Information(const QString& text) override {
    boxes.push_back({Kind::Information, QString(), text});
  }
  void Error(const QString& title, const QString& text) override {
    boxes.push_back({Kind::Error, title, text});
  }

  // A question is recorded with its answers after its text, one a line, and answered with answer.
  int Ask(const QString& text, const QStringList& answers) override {
    boxes.push_back({Kind::Question, QString(), text + u'\n' + answers.join(u'\n')});
    return answer;
  }

  std::vector<Box> boxes;
  int answer = -1;
};

class RecordingBusyCursor final : public BusyCursor {
 public:
  void Begin() override {
    ++depth;
    ++begun;
  }
  // Not clamped: an End without its Begin leaves depth at -1, which a test for 0 catches.
  void End() override { --depth; }

  int depth = 0;  // 0 whenever no handler is running
  // Never decreases, so a test can tell that the cursor was shown even after depth is back to 0.
  int begun = 0;
};

class RecordingClipboard final : public Clipboard {
 public:
  void SetText(const QString& value) override {
    // Throws before anything is recorded: text and writes keep the state of the last successful
    // call.
    if (held_elsewhere) throw std::runtime_error("Cannot open clipboard");
    text = value;
    ++writes;
  }

  QString text;
  // Counts calls, so setting the same text twice gives 2.
  int writes = 0;
  bool held_elsewhere = false;  // another program holds the clipboard
};

class RecordingBrowser final : public Browser {
 public:
  void Open(const QString& address) override { opened.push_back(address); }

  std::vector<QString> opened;
};

class FixedConnectedState final : public ConnectedState {
 public:
  bool IsInternetDisconnected() override { return disconnected; }

  bool disconnected = false;
};

// A day that stands still (its noon in China is the instant now), or a clock of the test's own.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(CivilDate date) : today(date) {}
  CivilDate Today() const override { return now ? ChinaDateAt(now()) : today; }
  std::chrono::system_clock::time_point Now() const override {
    if (now) return now();
    const std::chrono::sys_days day{std::chrono::year{today.Year} / today.Month / today.Day};
    return day + std::chrono::hours{12} - ChinaUtcOffset(day + std::chrono::hours{4});
  }

  CivilDate today;
  std::function<std::chrono::system_clock::time_point()> now;  // when set, today follows it
};

class FixedDirectory final : public CurrentDirectory {
 public:
  explicit FixedDirectory(std::filesystem::path directory) : path(std::move(directory)) {}
  std::filesystem::path Path() const override { return path; }

  std::filesystem::path path;
};

// One of each, for a window under test.
class RecordingSeams final {
 public:
  RecordingSeams(CivilDate today, std::filesystem::path directory)
      : clock(today), current_directory(std::move(directory)) {}

  PlatformSeams Seams() {
    return {dialogs, busy_cursor, clock, current_directory, clipboard, browser, connected_state};
  }

  RecordingDialogs dialogs;
  RecordingBusyCursor busy_cursor;
  FixedClock clock;
  FixedDirectory current_directory;
  RecordingClipboard clipboard;
  RecordingBrowser browser;
  FixedConnectedState connected_state;
};

}  // namespace morvane
