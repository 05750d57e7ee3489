#include "query/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace morvane::cli {

struct DesktopNotifier::Bus {
  sd_bus* bus = nullptr;
  ~Bus() {
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

DesktopNotifier::DesktopNotifier() = default;
DesktopNotifier::~DesktopNotifier() = default;

std::string NotificationBodyText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string DesktopNotifier::Notify(const std::string& summary, const std::string& body) {
  if (!bus_) {
    auto opened = std::make_unique<Bus>();
    if (const int failed = sd_bus_open_user(&opened->bus); failed < 0) {
      return std::string("no session bus: ") + std::strerror(-failed);
    }
    bus_ = std::move(opened);
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const std::string escaped = NotificationBodyText(body);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
  const int called = sd_bus_call_method(bus_->bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                        "org.freedesktop.Notifications", "Notify", &error, &reply, "susssasa{sv}i",
                                        "Morvane", 0u, "org.morvane.Morvane", summary.c_str(), escaped.c_str(), 0, 0,
                                        -1);
  std::string problem;
  if (called < 0) {
    problem = error.message != nullptr ? error.message : std::strerror(-called);
    // A broken connection is opened anew at the next event.
    if (!sd_bus_is_open(bus_->bus)) bus_.reset();
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return problem;
}

}  // namespace morvane::cli
