#pragma once

// What the program sets on its application before it shows a window, shared by the program and
// the start-up probe that must start the same way.

namespace morvane {

// The application's name (the general error report's title), its window icon and the desktop
// entry it belongs to. Call after the QApplication is made.
void SetUpApplication();

}  // namespace morvane
