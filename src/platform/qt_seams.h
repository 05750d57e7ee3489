#pragma once

// The desktop implementations of the platform seams.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/platform_seams.h"

namespace morvane {

class QtDialogs final : public Dialogs {
 public:
  void Warning(const QString& text) override;
  void Information(const QString& text) override;
  void Error(const QString& title, const QString& text) override;
  int Ask(const QString& text, const QStringList& answers) override;
};

class QtBusyCursor final : public BusyCursor {
 public:
  void Begin() override;
  void End() override;
};

class QtClipboard final : public Clipboard {
 public:
  void SetText(const QString& text) override;
};

class QtBrowser final : public Browser {
 public:
  void Open(const QString& address) override;
};

class QtConnectedState final : public ConnectedState {
 public:
  QtConnectedState() = default;
  // Asks on the named connection (made with QDBusConnection::connectToBus) instead of the system
  // bus: for tests with a bus of their own.
  explicit QtConnectedState(QString bus_connection) : bus_connection_(std::move(bus_connection)) {}
  bool IsInternetDisconnected() override;

 private:
  QString bus_connection_;
};

class SystemClock final : public Clock {
 public:
  CivilDate Today() const override;
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

class ProcessCurrentDirectory final : public CurrentDirectory {
 public:
  std::filesystem::path Path() const override;
};

// Owns one of each; outlives the windows that use it.
class QtSeams final {
 public:
  PlatformSeams Seams() {
    return {dialogs_, busy_cursor_, clock_, current_directory_, clipboard_, browser_, connected_state_};
  }

 private:
  QtDialogs dialogs_;
  QtBusyCursor busy_cursor_;
  SystemClock clock_;
  ProcessCurrentDirectory current_directory_;
  QtClipboard clipboard_;
  QtBrowser browser_;
  QtConnectedState connected_state_;
};

}  // namespace morvane
