#include "platform/qt_seams.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>
#include <stdexcept>

#include "platform/qt_text.h"

namespace morvane {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);  // failure texts may quote what a server sent
  box.exec();
}

}  // namespace

void QtDialogs::Warning(const QString& text) { ShowBox(QMessageBox::Warning, QString(), text); }

void QtDialogs::Information(const QString& text) { ShowBox(QMessageBox::Information, QString(), text); }

void QtDialogs::Error(const QString& title, const QString& text) {
  ShowBox(QMessageBox::Critical, title, text);
}

int QtDialogs::Ask(const QString& text, const QStringList& answers) {
  QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const QString& answer : answers) buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
  if (!buttons.empty()) {
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.back());
  }
  box.exec();
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

void QtBusyCursor::Begin() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtBusyCursor::End() { QApplication::restoreOverrideCursor(); }

void QtClipboard::SetText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text, QClipboard::Clipboard);
  // On X11 (the platform with a selection) another program may keep the clipboard from us; owning
  // it afterwards is the only sign of success.
  if (clipboard->supportsSelection() && !clipboard->ownsClipboard()) {
    throw std::runtime_error("Cannot open clipboard");
  }
}

void QtBrowser::Open(const QString& address) {
  // The desktop's handler (xdg-open and the like) runs apart from the program; its result is not
  // looked at. The address goes as it is: its query is already percent-encoded.
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

bool QtConnectedState::IsInternetDisconnected() {
  // NetworkManager's overall state, asked over the system bus that Qt's GUI already uses (Qt's
  // network information module would load Qt Network and a dozen libraries at every start for
  // this one question). Asleep (10) and disconnected (20) are what that module reports as
  // disconnected too; any other state, or no NetworkManager, is not known to be disconnected.
  constexpr int kAnswerWithinMs = 2000;
  constexpr uint kAsleep = 10;
  constexpr uint kDisconnected = 20;
  QDBusMessage ask = QDBusMessage::createMethodCall(
      Text("org.freedesktop.NetworkManager"), Text("/org/freedesktop/NetworkManager"),
      Text("org.freedesktop.DBus.Properties"), Text("Get"));
  ask << Text("org.freedesktop.NetworkManager") << Text("State");
  const QDBusConnection bus =
      bus_connection_.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(bus_connection_);
  const QDBusMessage answer = bus.call(ask, QDBus::Block, kAnswerWithinMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  bool is_number = false;
  const uint state = answer.arguments().constFirst().value<QDBusVariant>().variant().toUInt(&is_number);
  return is_number && (state == kAsleep || state == kDisconnected);
}

CivilDate SystemClock::Today() const { return ChinaToday(); }

std::filesystem::path ProcessCurrentDirectory::Path() const { return std::filesystem::current_path(); }

}  // namespace morvane
