#pragma once

#include <QString>

namespace morvane {

// Modal message boxes with one OK button. Warning and Information boxes carry an empty title;
// Error is the general error report, whose title the caller gives.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void Warning(const QString& text) = 0;
  virtual void Information(const QString& text) = 0;
  virtual void Error(const QString& title, const QString& text) = 0;
};

}  // namespace morvane
