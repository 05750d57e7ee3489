#pragma once

// Qt must never see an exception leave a slot: every window handler runs through RunHandler.

#include <QString>
#include <functional>

#include "platform/dialogs.h"

namespace morvane {

// The failure's text, followed by "." when its last character sorts after ".".
QString ErrorReportText(const QString& failure);

// The general error report: failure in an error box titled with the application's display name.
void ShowErrorReport(Dialogs& dialogs, const QString& failure);

// Runs handler; a failure it did not catch itself is shown as the general error report, titled
// with the application's display name, and the window goes on. A request cancelled because its
// window was closed ends the handler silently.
void RunHandler(Dialogs& dialogs, const std::function<void()>& handler);

}  // namespace morvane
