#pragma once

// Everything the windows need from the desktop, handed in from the program's entry (or a test).

#include "platform/busy_cursor.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/current_directory.h"
#include "platform/desktop_links.h"
#include "platform/dialogs.h"

namespace morvane {

struct PlatformSeams {
  Dialogs& dialogs;
  BusyCursor& busy_cursor;
  Clock& clock;
  CurrentDirectory& current_directory;
  Clipboard& clipboard;
  Browser& browser;
  ConnectedState& connected_state;
};

}  // namespace morvane
