#pragma once

// What the program sets on its application before it shows a window, shared by the program and
// the start-up probe that must start the same way.

#include <QFont>
#include <QIcon>

namespace morvane {

// The window icon, from the PNG renderings of data/icons/morvane.svg compiled in as resources
// (data/morvane.qrc); empty when the program was linked without them.
QIcon ProgramIcon();

// The windows' font: a sans-serif face of 11 pixels (8 points at 96 dots per inch), the size
// the column widths were designed for, with Chinese in the same face.
QFont DesignFont();

// The application's name (the general error report's title), its window icon and the desktop
// entry it belongs to, and the design font for everything it shows. Call after the QApplication is made.
void SetUpApplication();

}  // namespace morvane
