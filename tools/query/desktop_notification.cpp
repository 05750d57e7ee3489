#include "query/desktop_notification.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace morvane::cli {

namespace {

// libsystemd and the five libraries it pulls in are loaded at the first notification, not by
// every run of the client: binding them at start-up cost each command about 4 ms.
struct SdBusLibrary {
  decltype(&sd_bus_open_user) open_user = nullptr;
  decltype(&sd_bus_call_method) call_method = nullptr;
  decltype(&sd_bus_error_free) error_free = nullptr;
  decltype(&sd_bus_message_unref) message_unref = nullptr;
  decltype(&sd_bus_flush_close_unref) flush_close_unref = nullptr;
  decltype(&sd_bus_is_open) is_open = nullptr;

  // Nothing when the library or one of its functions is missing.
  static const SdBusLibrary* Loaded() {
    static const std::optional<SdBusLibrary> functions = []() -> std::optional<SdBusLibrary> {
      void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) return std::nullopt;
      SdBusLibrary loaded;
      const auto bind = [handle](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        return function != nullptr;
      };
      if (!bind(loaded.open_user, "sd_bus_open_user") || !bind(loaded.call_method, "sd_bus_call_method") ||
          !bind(loaded.error_free, "sd_bus_error_free") || !bind(loaded.message_unref, "sd_bus_message_unref") ||
          !bind(loaded.flush_close_unref, "sd_bus_flush_close_unref") || !bind(loaded.is_open, "sd_bus_is_open")) {
        return std::nullopt;
      }
      return loaded;
    }();
    return functions ? &*functions : nullptr;
  }
};

}  // namespace

struct DesktopNotifier::Bus {
  const SdBusLibrary* functions = nullptr;
  sd_bus* bus = nullptr;
  ~Bus() {
    if (bus != nullptr) functions->flush_close_unref(bus);
  }
};

DesktopNotifier::DesktopNotifier() = default;
// Defined where Bus is complete, which unique_ptr needs to delete it.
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
    const SdBusLibrary* functions = SdBusLibrary::Loaded();
    if (functions == nullptr) return "libsystemd.so.0 could not be loaded";
    auto opened = std::make_unique<Bus>();
    opened->functions = functions;
    if (const int failed = functions->open_user(&opened->bus); failed < 0) {
      return std::string("no session bus: ") + std::strerror(-failed);
    }
    bus_ = std::move(opened);
  }
  Bus& bus = *bus_;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  const std::string escaped = NotificationBodyText(body);
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout): a
  // ticket alert is critical and has no timeout, so that it stays until the user has seen it.
  const SdBusLibrary& functions = *bus.functions;
  const int called = functions.call_method(bus.bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                        "org.freedesktop.Notifications", "Notify", &error, &reply, "susssasa{sv}i",
                                        "Morvane", std::uint32_t{0}, "org.morvane.Morvane", summary.c_str(),
                                        escaped.c_str(), 0, 1, "urgency", "y", 2, 0);
  std::string problem;
  if (called < 0) {
    problem = error.message != nullptr ? error.message : std::strerror(-called);
    // A broken connection is opened anew at the next event.
    if (!functions.is_open(bus.bus)) {
      functions.error_free(&error);
      functions.message_unref(reply);
      bus_.reset();
      return problem;
    }
  }
  functions.error_free(&error);
  functions.message_unref(reply);
  return problem;
}

}  // namespace morvane::cli
