#pragma once

// Desktop notifications of "watch --notify": the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus, through sd-bus, without Qt.

#include <memory>
#include <string>

namespace morvane::cli {

class DesktopNotifier final {
 public:
  DesktopNotifier();
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows a notification (UTF-8 texts; the body is escaped, since servers read markup in it).
  // Returns the empty text on success, otherwise what went wrong. The bus is opened at the first
  // call and kept.
  std::string Notify(const std::string& summary, const std::string& body);

 private:
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

// text with "&", "<" and ">" as entities: a notification body is read as a little markup.
std::string NotificationBodyText(const std::string& text);

}  // namespace morvane::cli
