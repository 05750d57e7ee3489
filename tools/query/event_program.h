#pragma once

// Runs the program of "watch --exec" for one event: straight through posix_spawnp, never through
// a shell, so that the event's texts reach it as plain arguments and environment values whatever
// characters they hold. Its standard input is /dev/null and its standard output goes where the
// watch's standard error goes: the watch's own standard output carries the event lines only.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace morvane::cli {

struct EventProgramCall {
  std::vector<std::string> Arguments;                             // after the program's name
  std::vector<std::pair<std::string, std::string>> Environment;  // set over the inherited ones
};

// How a stop of the watch reaches a program that is running.
struct EventProgramStop {
  int Fd = -1;  // becomes readable, and stays so, once the watch is to stop; -1: never
  // How long the program may go on after the stop, then after SIGTERM before SIGKILL.
  std::chrono::milliseconds Grace{5000};
  std::chrono::milliseconds AfterTerm{2000};
};

struct EventProgramOutcome {
  std::string Problem;       // empty when it ran and exited with status 0
  bool Interrupted = false;  // it ended from SIGINT, as Ctrl+C at a terminal ends the foreground group
};

// Starts program (looked up on PATH when it holds no "/") and waits for it: to its end, or after
// a stop for stop.Grace at most, when it is ended.
EventProgramOutcome RunEventProgram(const std::string& program, const EventProgramCall& call,
                                    const EventProgramStop& stop = {});

// A text as it may stand in an argument or an environment value: a NUL would cut it short, so
// it becomes U+FFFD.
std::string WithoutNul(std::string text);

}  // namespace morvane::cli
