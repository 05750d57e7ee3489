// Decoding and parsing of large remaining-ticket answers, against one memchr pass over the same
// bytes in the same run. Prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench_support.h"
#include "ticket_answer.h"

#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

namespace {

using namespace morvane::bench;

const std::string& AnswerOf(std::size_t mib) {
  static std::map<std::size_t, std::string> answers;
  auto found = answers.find(mib);
  if (found == answers.end()) found = answers.emplace(mib, morvane::bench::MakeTicketAnswer(mib * kMiB)).first;
  return found->second;
}

void BM_MemchrPass(benchmark::State& state) {
  MemchrPass(state, AnswerOf(static_cast<std::size_t>(state.range(0))));
}

// The answer path as the program takes it: the received bytes decoded and cut in their own
// buffer, each row handed on as it is cut. Refilling the buffer is not timed.
void BM_DecodeAndParse(benchmark::State& state) {
  const std::string& answer = AnswerOf(static_cast<std::size_t>(state.range(0)));
  benchmark::DoNotOptimize(morvane::AnsiFromUtf8("\xE5\x8C\x97"));  // builds the converter's table once
  std::string buffer;
  buffer.reserve(answer.size());
  std::size_t rows = 0;
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    buffer.assign(answer);
    state.ResumeTiming();
    morvane::AnsiFromUtf8InPlace(buffer);
    morvane::TrimBlanksInPlace(buffer);
    rows = 0;
    std::size_t cell_bytes = 0;
    morvane::ScanRemainingTicketAnswer(buffer, [&](morvane::RemainingTicketCells cells) {
      ++rows;
      cell_bytes += cells[morvane::kTrainCodeCell].size();
    });
    benchmark::DoNotOptimize(cell_bytes);
  }
  CountFaults(state, faults_before);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

// The same, keeping every row as a list of cell texts, as the tests and the fare command do.
void BM_DecodeAndParseToRows(benchmark::State& state) {
  const std::string& answer = AnswerOf(static_cast<std::size_t>(state.range(0)));
  benchmark::DoNotOptimize(morvane::AnsiFromUtf8("\xE5\x8C\x97"));
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    const std::string text = morvane::AnsiFromUtf8(answer);
    benchmark::DoNotOptimize(morvane::ParseRemainingTicketAnswer(morvane::TrimBlanksView(text)).Rows.size());
  }
  CountFaults(state, faults_before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string text = morvane::AnsiFromUtf8(AnswerOf(static_cast<std::size_t>(state.range(0))));
  std::string buffer;
  buffer.reserve(text.size());
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    buffer.assign(text);
    state.ResumeTiming();
    std::size_t rows = 0;
    morvane::ScanRemainingTicketAnswer(buffer, [&](morvane::RemainingTicketCells) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
  CountFaults(state, faults_before);
}

BENCHMARK(BM_MemchrPass)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndParse)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndParseToRows)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

std::vector<RatioCase> RatioCases() {
  std::vector<RatioCase> cases;
  for (const char* parse : {"BM_DecodeAndParse", "BM_DecodeAndParseToRows", "BM_ParseOnly"}) {
    cases.push_back({parse, "BM_MemchrPass", {{"/10", AnswerOf(10).size()}, {"/20", AnswerOf(20).size()}}});
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  FixAllocatorThresholds();  // the "faults" counter shows what remains
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(RatioCases());
  benchmark::Shutdown();
  return 0;
}
