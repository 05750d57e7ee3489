#pragma once

#include <filesystem>

namespace morvane {

class CurrentDirectory {
 public:
  virtual ~CurrentDirectory() = default;
  // The process's working directory at the moment of the call.
  virtual std::filesystem::path Path() const = 0;
};

}  // namespace morvane
