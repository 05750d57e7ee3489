/*
 * Starts the program: answers a lone --help or --version on stdout, otherwise sets up Qt, opens
 * the main window and returns the event loop's exit code. A standard exception that escapes on the
 * way is reported on stderr and in a message box, and the exit code is 1.
 */
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/main_window.h"
#include "platform/handler_guard.h"
#include "platform/qt_application.h"
#include "platform/qt_seams.h"
#include "platform/qt_text.h"

#ifndef MORVANE_VERSION
// Must be a string literal, because the version output joins it to its neighbours at compile time.
#define MORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: morvane [--help | --version] [Qt's options]\n"
    "The remaining train tickets, fares, timetables and ticket sales agencies of the railway in\n"
    "mainland China, in a window.\n"
    "\n"
    "Options:\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken as well.\n"
    "\n"
    "Files:\n"
    "  services.ini   in the current directory: the services' addresses and the request timeout\n"
    "                 (default: the demo service on http://127.0.0.1:18080, 120 s)\n"
    "  init.ini       in the current directory: the stations, the analysis tree switch, the\n"
    "                 window's place and the ticket watches, written back as they change\n";

}  // namespace

// The options count only when alone: "--help -platform NAME" makes argc 4 and goes on to open the
// window.
int main(int argc, char* argv[]) {
  // Answered before QApplication, which needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("morvane " MORVANE_VERSION "\n", stdout);
    return 0;
  }
  QApplication application(argc, argv);
  morvane::SetUpApplication();
  // The handlers report their own failures; what fails outside them (making the window) ends the
  // program with a message, never with an abort.
  try {
    // Declared before the window, which keeps what Seams() returns, so it is destroyed after it.
    morvane::QtSeams seams;
    morvane::TForm1 window(seams.Seams());
    window.show();
    return QApplication::exec();
  } catch (const std::exception& failure) {
    const QString text = morvane::ErrorReportText(morvane::QtText(failure.what()));
    std::fprintf(stderr, "morvane: %s\n", text.toUtf8().constData());
    // The application object lives outside the try block, so a box can still be shown; the window
    // is already gone, hence no parent.
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), text);
    return 1;
  }
}
