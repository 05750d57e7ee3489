#pragma once

// A paced run's clock for tests: its time passes only when the run sleeps, so a run's pauses are
// read from the clock instead of waited out. It records each sleep, and a cancel may be set off
// by a sleep, as a person would give the run up while it waits.

#include <chrono>
#include <cstddef>
#include <numeric>
#include <optional>
#include <vector>

#include "queries/paced_requests.h"

namespace morvane::test {

class StillPacingClock final : public PacingClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  explicit StillPacingClock(TimePoint start = TimePoint{std::chrono::seconds(1'900'000'020)}) : now_(start) {}

  TimePoint Now() override { return now_; }
  void Sleep(std::chrono::milliseconds duration, const PostCancel*) override {
    sleeps.push_back(duration);
    now_ += duration;
    if (cancel_at_sleep && sleeps.size() == *cancel_at_sleep) to_cancel->Cancel();
  }
  // Time passing outside the run's sleeps (an exchange that takes a while).
  void Pass(std::chrono::milliseconds duration) { now_ += duration; }
  std::chrono::milliseconds Slept() const {
    return std::accumulate(sleeps.begin(), sleeps.end(), std::chrono::milliseconds{0});
  }

  std::vector<std::chrono::milliseconds> sleeps;
  std::optional<std::size_t> cancel_at_sleep;
  PostCancel* to_cancel = nullptr;

 private:
  TimePoint now_;
};

}  // namespace morvane::test
