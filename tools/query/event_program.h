#pragma once

// Runs the program of "watch --exec" for one event: straight through posix_spawnp, never through
// a shell, so that the event's texts reach it as plain arguments and environment values whatever
// characters they hold.

#include <string>
#include <utility>
#include <vector>

namespace morvane::cli {

struct EventProgramCall {
  std::vector<std::string> Arguments;                             // after the program's name
  std::vector<std::pair<std::string, std::string>> Environment;  // set over the inherited ones
};

// Starts program (looked up on PATH when it holds no "/") and waits for it. Returns the empty text
// when it ran and exited with status 0, otherwise what went wrong.
std::string RunEventProgram(const std::string& program, const EventProgramCall& call);

// A text as it may stand in an argument or an environment value: a NUL would cut it short, so
// it becomes U+FFFD.
std::string WithoutNul(std::string text);

}  // namespace morvane::cli
