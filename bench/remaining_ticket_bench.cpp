// Decoding and parsing of large remaining-ticket answers, against one memchr pass over the same
// bytes in the same run. Prints the ratios at the end.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// A UTF-8 answer of about target_bytes, shaped like the service's pages: about 5,000 trains a MiB.
std::string MakeAnswer(std::size_t target_bytes) {
  std::string answer =
      "<html><body><div id=\"caption\"></div><script>document.getElementById('caption').innerHTML="
      "'北京 到 上海 余票信息';      parent.mygrid.clearAll();\n";
  static const char* kClasses[] = {"G", "D", "Z", "T", "K", ""};
  for (int row = 1; answer.size() < target_bytes; ++row) {
    const std::string code = std::string(kClasses[row % 6]) + std::to_string(100 + row % 9000);
    if (row % 17 == 0) answer += "//";
    answer += "parent.mygrid.addRow(" + std::to_string(row) + ",\"" + std::to_string(row) + "," + code +
              "(北京-上海)^/TrainQuery/trainInfo.jsp?trainCode=" + code +
              "&date=2026-12-20,北京^/TrainQuery/station.jsp?name=bj,上海,0" + std::to_string(row % 10) + ":15,1" +
              std::to_string(row % 10) + ":40,10:25,有,--,12,无,--,有,23,--,无\",0);\n";
  }
  answer += "</script></body></html>";
  return answer;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per iteration: on virtual machines with costly faults they, not the parsing, decide
// how wall time grows once the C library hands freed memory back between iterations.
void CountFaults(benchmark::State& state, long faults_before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
}

const std::string& AnswerOf(std::size_t mib) {
  static std::map<std::size_t, std::string> answers;
  auto found = answers.find(mib);
  if (found == answers.end()) found = answers.emplace(mib, MakeAnswer(mib * kMiB)).first;
  return found->second;
}

void BM_MemchrPass(benchmark::State& state) {
  const std::string& answer = AnswerOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(answer.data(), '\x01', answer.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

void BM_DecodeAndParse(benchmark::State& state) {
  const std::string& answer = AnswerOf(static_cast<std::size_t>(state.range(0)));
  benchmark::DoNotOptimize(morvane::AnsiFromUtf8("\xE5\x8C\x97"));  // builds the converter's table once
  std::size_t rows = 0;
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    const std::string text = morvane::AnsiFromUtf8(answer);
    const morvane::RemainingTicketAnswer parsed =
        morvane::ParseRemainingTicketAnswer(morvane::TrimBlanksView(text));
    rows = parsed.Rows.size();
    benchmark::DoNotOptimize(rows);
  }
  CountFaults(state, faults_before);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string text = morvane::AnsiFromUtf8(AnswerOf(static_cast<std::size_t>(state.range(0))));
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    benchmark::DoNotOptimize(morvane::ParseRemainingTicketAnswer(text).Rows.size());
  }
  CountFaults(state, faults_before);
}

BENCHMARK(BM_MemchrPass)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndParse)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    const auto time_of = [&](const std::string& name) {
      const auto found = seconds_.find(name);
      return found == seconds_.end() ? 0.0 : found->second;
    };
    for (const char* size : {"10", "20"}) {
      const double baseline = time_of(std::string("BM_MemchrPass/") + size);
      const double parse = time_of(std::string("BM_DecodeAndParse/") + size);
      if (baseline > 0 && parse > 0) {
        std::cout << "decode+parse " << size << " MiB / memchr pass: " << parse / baseline << "\n";
      }
    }
    for (const char* name : {"BM_DecodeAndParse", "BM_ParseOnly"}) {
      const double ten = time_of(std::string(name) + "/10");
      const double twenty = time_of(std::string(name) + "/20");
      if (ten > 0 && twenty > 0) std::cout << name << " 20 MiB / 10 MiB: " << twenty / ten << "\n";
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // Fixed allocator thresholds: by default the C library adapts them to the sizes it has seen and
  // may hand freed memory back between iterations at one answer size but not at another, which
  // on a virtual machine turns the comparison of sizes into a comparison of page-fault counts.
  // The "faults" counter shows what remains.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
