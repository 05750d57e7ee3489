#pragma once

namespace morvane {

// The application-wide busy cursor shown while a request blocks the window.
class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
};

// Shows the busy cursor for its lifetime, so that every way out of a handler restores it.
class BusyCursorScope final {
 public:
  explicit BusyCursorScope(BusyCursor& cursor) : cursor_(cursor) { cursor_.Begin(); }
  ~BusyCursorScope() { cursor_.End(); }
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;

 private:
  BusyCursor& cursor_;
};

}  // namespace morvane
