#pragma once

// The paths the demo service answers, each with the pure function that makes its answer.

#include <string>
#include <string_view>
#include <vector>

#include "demo_service/form_fields.h"

namespace morvane::demo {

struct DemoRoute {
  std::string_view path;
  // Gets the fields of the URL query and of the form body; returns the page in UTF-8.
  std::string (*answer)(const FormFields& fields);
};

const std::vector<DemoRoute>& DemoRoutes();

// The route for a path, or nullptr.
const DemoRoute* FindDemoRoute(std::string_view path);

}  // namespace morvane::demo
