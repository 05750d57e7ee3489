#pragma once

// What the parser benchmarks share: page-fault counts, the memchr baseline, fixed allocator
// thresholds, and a reporter that prints each parse as a ratio to one memchr pass over the same
// bytes in the same run.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace morvane::bench {

inline constexpr std::size_t kMiB = 1024 * 1024;

inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per iteration: on virtual machines with costly faults they, not the parsing, can
// decide how wall time grows with the answer size.
inline void CountFaults(benchmark::State& state, long faults_before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
}

// The baseline: one memchr pass over the bytes, looking for a byte that is not there.
inline void MemchrPass(benchmark::State& state, const std::string& input) {
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(input.data(), '\x01', input.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// By default the C library adapts its thresholds to the sizes it has seen and may hand freed
// memory back between iterations at one answer size but not at another, which on a virtual
// machine turns a comparison of sizes into a comparison of page-fault counts.
inline void FixAllocatorThresholds() {
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

// "/1", "/10": built by appending, since "/" + std::to_string(...) trips a false -Wrestrict in GCC 12.
inline std::string SizeSuffix(int size) {
  std::string suffix = "/";
  suffix += std::to_string(size);
  return suffix;
}

// One parse benchmark and its baseline at each size: the benchmarks named parse + suffix and
// baseline + suffix, over the given number of bytes.
struct RatioCase {
  std::string parse;
  std::string baseline;
  std::vector<std::pair<std::string, std::size_t>> sizes;  // suffix, bytes
};

// Keeps the fastest wall and processor time per iteration of each benchmark over its repetitions
// (the median when only aggregates are reported); both, since on a shared machine wall time also
// counts waiting.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations <= 0 || run.error_occurred) continue;
      const auto iterations = static_cast<double>(run.iterations);
      const Times times{run.real_accumulated_time / iterations, run.cpu_accumulated_time / iterations};
      if (run.run_type == Run::RT_Iteration) {
        const auto [found, added] = times_.emplace(run.run_name.str(), times);
        if (!added) {
          found->second.wall = std::min(found->second.wall, times.wall);
          found->second.cpu = std::min(found->second.cpu, times.cpu);
        }
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.str()] = times;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // For each case and size: bytes, wall and cpu ms, each with the baseline and the ratio; then
  // the last size against the first.
  void PrintRatios(const std::vector<RatioCase>& cases) const {
    std::cout << "\nfastest repetition (median when only aggregates are reported); ratio = parse / one memchr "
                 "pass over the same bytes\n"
              << "benchmark / size: bytes, wall ms (memchr ms, ratio), cpu ms (memchr ms, ratio)\n";
    for (const RatioCase& ratio : cases) {
      std::vector<Times> per_size;
      for (const auto& [suffix, bytes] : ratio.sizes) {
        const Times baseline = TimesOf(ratio.baseline + suffix);
        const Times parse = per_size.emplace_back(TimesOf(ratio.parse + suffix));
        if (baseline.wall <= 0 || parse.wall <= 0) continue;
        std::cout << ratio.parse << suffix << ": " << bytes << " bytes, wall " << parse.wall * 1e3 << " ("
                  << baseline.wall * 1e3 << ", " << parse.wall / baseline.wall << "x), cpu " << parse.cpu * 1e3
                  << " (" << baseline.cpu * 1e3 << ", " << parse.cpu / baseline.cpu << "x)\n";
      }
      if (per_size.size() >= 2 && per_size.front().wall > 0 && per_size.back().wall > 0) {
        std::cout << ratio.parse << " " << ratio.sizes.back().first << " against " << ratio.sizes.front().first
                  << ": wall " << per_size.back().wall / per_size.front().wall << ", cpu "
                  << per_size.back().cpu / per_size.front().cpu << "\n";
      }
    }
  }

 private:
  struct Times {
    double wall = 0;
    double cpu = 0;
  };

  Times TimesOf(const std::string& name) const {
    if (const auto found = times_.find(name); found != times_.end()) return found->second;
    const auto median = medians_.find(name);
    return median == medians_.end() ? Times{} : median->second;
  }

  std::map<std::string, Times> times_;
  std::map<std::string, Times> medians_;
};

}  // namespace morvane::bench
