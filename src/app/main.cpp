#include <QApplication>
#include <QIcon>

#include "app/main_window.h"
#include "platform/qt_seams.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The display name defaults to this; it titles the general error report.
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  // Drawn by Qt's SVG plugins (libqt6svg6), loaded at run time.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.svg")));
  // Wayland compositors take the icon from the desktop entry this names.
  QApplication::setDesktopFileName(QStringLiteral("org.morvane.Morvane"));

  morvane::QtSeams seams;
  morvane::TForm1 window(seams.Seams());
  window.show();
  return QApplication::exec();
}
