#include <QApplication>

#include "app/main_window.h"
#include "platform/qt_seams.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The display name defaults to this; it titles the general error report.
  QApplication::setApplicationName(QStringLiteral("Morvane"));

  morvane::QtSeams seams;
  morvane::TForm1 window(seams.Seams());
  window.show();
  return QApplication::exec();
}
