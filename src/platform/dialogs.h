#pragma once

#include <QString>
#include <QStringList>

namespace morvane {

// Modal message boxes with one OK button, and a question with buttons of its own. Warning and Information boxes carry an empty title;
// Error is the general error report, whose title the caller gives.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Warning(const QString& text) = 0;
  virtual void Information(const QString& text) = 0;
  virtual void Error(const QString& title, const QString& text) = 0;
  // A question with its answers as buttons, the first the default and the last what Esc gives:
  // the place of the answer chosen, -1 when the box was closed without one.
  virtual int Ask(const QString& text, const QStringList& answers) = 0;
};

}  // namespace morvane
