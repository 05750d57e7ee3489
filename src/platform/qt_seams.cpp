#include "platform/qt_seams.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDesktopServices>
#include <QNetworkInformation>
#include <QUrl>
#include <QMessageBox>
#include <stdexcept>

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
  // The system's network manager where one runs; without a backend the state is unknown.
  if (QNetworkInformation::instance() == nullptr && !QNetworkInformation::loadDefaultBackend()) return false;
  const QNetworkInformation* information = QNetworkInformation::instance();
  return information != nullptr &&
         information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

CivilDate SystemClock::Today() const {
  const QDate today = QDate::currentDate();
  return CivilDate{today.year(), today.month(), today.day()};
}

std::filesystem::path ProcessCurrentDirectory::Path() const { return std::filesystem::current_path(); }

}  // namespace morvane
