#pragma once

// The JSON Schemas of the commands' JSON output (docs/schemas/COMMAND.schema.json), compiled in.

#include <string_view>

namespace morvane::cli {

// The schema's text; empty for a command without one.
std::string_view CommandSchemaText(std::string_view command);

}  // namespace morvane::cli
