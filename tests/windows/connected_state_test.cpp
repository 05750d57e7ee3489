// The real connection seam against a NetworkManager stand-in on a private bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <memory>

#include "platform/qt_seams.h"

namespace morvane::test {
namespace {

// What the seam asks for: the manager's overall state, a property of its main object.
class NetworkManagerStandIn final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
  Q_PROPERTY(uint State READ State)

 public:
  explicit NetworkManagerStandIn(const std::atomic<uint>& state) : state_(state) {}
  uint State() const { return state_.load(); }

 private:
  const std::atomic<uint>& state_;
};

// Serves the stand-in from a thread of its own: the seam's call blocks the test's thread.
class StandInThread final : public QThread {
 public:
  StandInThread(QString address, const std::atomic<uint>& state) : address_(std::move(address)), state_(state) {}
  QSemaphore ready;

 protected:
  void run() override {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("stand-in"));
    NetworkManagerStandIn stand_in(state_);  // lives in this thread, which serves its calls
    bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &stand_in,
                       QDBusConnection::ExportAllProperties);
    ready.release();
    exec();
    bus.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
  }

 private:
  QString address_;
  const std::atomic<uint>& state_;
};

class ConnectedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "needs dbus-daemon";
    bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForStarted(10000));
    while (!bus_.canReadLine()) ASSERT_TRUE(bus_.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    ASSERT_TRUE(QDBusConnection::connectToBus(address, QStringLiteral("seam")).isConnected());
    thread_ = std::make_unique<StandInThread>(address, state_);
    thread_->start();
    thread_->ready.acquire();
  }

  void TearDown() override {
    if (thread_) {
      thread_->quit();
      thread_->wait();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("seam"));
    bus_.kill();
    bus_.waitForFinished();
  }

  QProcess bus_;
  std::atomic<uint> state_{70};
  std::unique_ptr<StandInThread> thread_;
};

// Asleep and disconnected are disconnected, as Qt's own network information reads them; every
// other state, and a bus without NetworkManager, is not known to be disconnected.
TEST_F(ConnectedStateTest, ReadsNetworkManagersState) {
  QtConnectedState seam(QStringLiteral("seam"));
  EXPECT_FALSE(seam.IsInternetDisconnected()) << "no NetworkManager on the bus";

  QDBusConnection stand_in_bus(QStringLiteral("stand-in"));
  ASSERT_TRUE(stand_in_bus.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
  const std::pair<uint, bool> cases[] = {{70, false}, {60, false}, {50, false}, {40, false},
                                         {30, false}, {20, true},  {10, true},  {0, false}};
  for (const auto& [state, disconnected] : cases) {
    state_ = state;
    EXPECT_EQ(seam.IsInternetDisconnected(), disconnected) << "state " << state;
  }
}

}  // namespace
}  // namespace morvane::test

#include "connected_state_test.moc"
