#include "platform/qt_seams.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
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

CivilDate SystemClock::Today() const {
  const QDate today = QDate::currentDate();
  return CivilDate{today.year(), today.month(), today.day()};
}

std::filesystem::path ProcessCurrentDirectory::Path() const { return std::filesystem::current_path(); }

}  // namespace morvane
