#pragma once

// Decoding of form-encoded request data (bodies and URL query strings) for the demo service.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::demo {

// Field name to decoded value (UTF-8 as the client sent it). A repeated name keeps its first value.
using FormFields = std::map<std::string, std::string, std::less<>>;

// Reverses percent-encoding; "+" stands for a blank. Nothing for a broken "%" escape.
std::optional<std::string> DecodeFormValue(std::string_view encoded);

// The value of a field, or nothing when the form has no such field.
inline std::optional<std::string_view> FieldValue(const FormFields& fields, std::string_view name) {
  const auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Reads "name=value&name=value". Nothing when any name or value is badly encoded.
std::optional<FormFields> ParseFormFields(std::string_view text);

}  // namespace morvane::demo
