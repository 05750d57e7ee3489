#pragma once

// The paths the demo service answers, each with the pure function that makes its answer.

#include <string>
#include <string_view>
#include <vector>

#include "demo_service/form_fields.h"
#include "demo_service/service_clock.h"

namespace morvane::demo {

struct DemoRoute {
  std::string_view path;
  // Gets the fields of the URL query and of the form body and the service's time; returns the
  // page in UTF-8.
  std::string (*answer)(const FormFields& fields, ServiceTime time);
};

const std::vector<DemoRoute>& DemoRoutes();

// The page a GET of "/" answers: what the service is, the paths it serves, that its data are
// simulated.
std::string ServiceHomePage();

// The page a GET of a path that takes form posts answers: that it takes them, and what for.
std::string PostOnlyPage(const DemoRoute& route);

// The route for a path, or nullptr.
const DemoRoute* FindDemoRoute(std::string_view path);

}  // namespace morvane::demo
