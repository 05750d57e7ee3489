#pragma once

// Parsed options of one morvane-query command and the exit statuses of the tool.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitServiceFailed = 1;
inline constexpr int kExitBadUsage = 2;

enum class OutputFormat { kTsv, kJson };

class CommandOptions final {
 public:
  void Set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }

  // The value of "--name", or nothing when it was not given.
  std::optional<std::string> Get(std::string_view name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  std::string GetOr(std::string_view name, std::string_view fallback) const {
    return Get(name).value_or(std::string(fallback));
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace morvane::cli
