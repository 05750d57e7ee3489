#include "platform/handler_guard.h"

#include <QGuiApplication>
#include <exception>

#include "platform/qt_text.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane {

QString ErrorReportText(const QString& failure) {
  if (!failure.isEmpty() && failure.back() > QChar(u'.')) return failure + u'.';
  return failure;
}

void ShowErrorReport(Dialogs& dialogs, const QString& failure) {
  dialogs.Error(QGuiApplication::applicationDisplayName(), ErrorReportText(failure));
}

void RunHandler(Dialogs& dialogs, const std::function<void()>& handler) {
  QString failure;
  try {
    handler();
    return;
  } catch (const PostCancelled&) {
    return;  // the user closed the window during the request: nothing to report
  } catch (const std::exception& error) {
    // Failure texts are working text like everything else the program handles.
    failure = QString::fromStdU16String(WideFromAnsi(error.what()));
  } catch (...) {
    failure = Text("Unknown failure");
  }
  ShowErrorReport(dialogs, failure);
}

}  // namespace morvane
