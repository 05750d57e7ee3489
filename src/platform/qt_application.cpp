#include "platform/qt_application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QSize>
#include <QString>

#include "platform/qt_text.h"

namespace morvane {

QIcon ProgramIcon() {
  // Fixed sizes in PNG rather than the SVG itself: Qt reads PNG without a plugin, where the SVG
  // would load Qt's SVG libraries at every start (about 0.2 MB of resident memory, 0.4 MB on X11
  // where every size is drawn for the window manager).
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128}) {
    const QString file = Text(":/icons/morvane-%1.png").arg(size);
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  return icon;
}

QFont DesignFont() {
  QFont font;
  // WenQuanYi Micro Hei holds Latin and Chinese in one face, with figures narrow enough that a
  // time like 23:59 fits the ticket list's narrowest columns; the others stand in where it is
  // missing.
  font.setFamilies({Text("WenQuanYi Micro Hei"), Text("Noto Sans CJK SC"),
                    Text("Droid Sans Fallback")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

void SetUpApplication() {
  // The display name defaults to this; it titles the general error report.
  QApplication::setApplicationName(Text("Morvane"));
  QApplication::setWindowIcon(ProgramIcon());
  // Menus and message boxes too, not only the windows that set it themselves.
  QApplication::setFont(DesignFont());
  // Wayland compositors take the icon from the desktop entry this names.
  QApplication::setDesktopFileName(Text("org.morvane.Morvane"));
}

}  // namespace morvane
