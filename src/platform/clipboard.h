#pragma once

#include <QString>

namespace morvane {

// The system clipboard, one plain text.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces everything the clipboard held. Throws std::runtime_error when the clipboard cannot
  // be taken; the handler guard shows that as the general error report.
  virtual void SetText(const QString& text) = 0;
};

}  // namespace morvane
