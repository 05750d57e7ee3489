#pragma once

#include <QString>

namespace morvane {

// Hands a web address to the desktop's default handler, without waiting for it.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void Open(const QString& address) = 0;
};

// The system's own idea of being connected; no request to any server.
class ConnectedState {
 public:
  virtual ~ConnectedState() = default;
  // True only when the system reports itself disconnected; a state it cannot tell counts as
  // connected.
  virtual bool IsInternetDisconnected() = 0;
};

}  // namespace morvane
