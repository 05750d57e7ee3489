#include "platform/qt_application.h"

#include <QApplication>
#include <QIcon>

namespace morvane {

void SetUpApplication() {
  // The display name defaults to this; it titles the general error report.
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  // Drawn by Qt's SVG plugins (libqt6svg6), loaded at run time.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.svg")));
  // Wayland compositors take the icon from the desktop entry this names.
  QApplication::setDesktopFileName(QStringLiteral("org.morvane.Morvane"));
}

}  // namespace morvane
