// The program's start-up up to the first painted frame of its main window, built and shown as
// app/main.cpp does it (same application set-up and seams, settings read from the current directory).

#include <QApplication>

#include "app/main_window.h"
#include "platform/qt_application.h"
#include "platform/qt_seams.h"
#include "startup_probe.h"

int main(int argc, char* argv[]) {
  const double main_entered = morvane::bench::Now(CLOCK_REALTIME);
  QApplication application(argc, argv);
  morvane::SetUpApplication();

  morvane::QtSeams seams;
  morvane::TForm1 window(seams.Seams());
  morvane::bench::FirstExposeProbe probe("morvane", main_entered);
  probe.Watch(window);
  window.show();
  return QApplication::exec();
}
