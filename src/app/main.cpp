#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/main_window.h"
#include "platform/handler_guard.h"
#include "platform/qt_application.h"
#include "platform/qt_seams.h"
#include "platform/qt_text.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvane::SetUpApplication();
  // The handlers report their own failures; what fails outside them (making the window) ends the
  // program with a message, never with an abort.
  try {
    morvane::QtSeams seams;
    morvane::TForm1 window(seams.Seams());
    window.show();
    return QApplication::exec();
  } catch (const std::exception& failure) {
    const QString text = morvane::ErrorReportText(morvane::QtText(failure.what()));
    std::fprintf(stderr, "morvane: %s\n", text.toUtf8().constData());
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), text);
    return 1;
  }
}
