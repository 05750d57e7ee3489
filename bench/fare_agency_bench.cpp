// Decoding and parsing of large fare and sales-agency answers as the service sends them (UTF-8),
// each against one memchr pass over the same bytes in the same run. Prints the ratios, and how
// 20 MiB compares with 10 MiB, at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "web/text_primitives.h"

namespace {

using namespace morvane::bench;

constexpr int kSizes[] = {10, 20};  // MiB: a large answer, and twice it

const char* const kDistricts[] = {"海淀区", "朝阳区", "东城区", "西城区", "丰台区", "石景山区", "通州区", "昌平区"};
const char* const kRoads[] = {"中关村大街", "建国门外大街", "王府井大街", "西直门南大街", "丰台北路", "复兴路"};

// One fare row call as the service writes it, UTF-8.
std::string FareRow(int row) {
  return "parent.mygrid.addRow(" + std::to_string(row) + ",\"" + std::to_string(row) + ",K" +
         std::to_string(100 + row % 900) + "(北京西-上海)^/TrainQuery/trainInfo.jsp?trainCode=K" +
         std::to_string(100 + row % 900) + ",北京西^/st?n=bjx,上海^/st?n=sh,1" + std::to_string(row % 10) +
         "6.5,--,28" + std::to_string(row % 10) + ".5/29" + std::to_string(row % 10) +
         ".5/301.5,--,--,--,--,--,--\",0);\n";
}

// Page text with no "<!" in it: table rows of Chinese station notes.
void AppendPageText(std::string& page, std::size_t target_bytes) {
  for (int row = 1; page.size() < target_bytes; ++row) {
    page += "<tr><td>" + std::to_string(row) + "</td><td>" + kDistricts[row % 8] + kRoads[row % 6] +
            "售票处，营业时间 08:00-20:00，请旅客持有效身份证件购票。</td><td class=\"n\">" +
            std::to_string(row % 7 + 1) + "</td></tr>\n";
  }
}

// The row call first, then page text, and the "<!" only at the very end.
std::string MakeFareLateComment(std::size_t target_bytes) {
  std::string answer = "<html><head><title>票价查询</title></head><body><script>\n" + FareRow(1) + "</script>\n";
  AppendPageText(answer, target_bytes);
  answer += "<!-- end --></body></html>";
  return answer;
}

// The row call and its "<!" early, then page text for the rest of the answer.
std::string MakeFareLongTail(std::size_t target_bytes) {
  std::string answer = "<html><head><title>票价查询</title></head><body><script>\n" + FareRow(1) + "<!-- end -->\n";
  AppendPageText(answer, target_bytes);
  answer += "</body></html>";
  return answer;
}

// One row call whose quoted text goes on with comma-separated cells up to the "<!" at the end.
std::string MakeFareManyCells(std::size_t target_bytes) {
  std::string answer = "<html><body><script>\nparent.mygrid.addRow(1,\"1,K101(北京西-上海)^/link,北京西,上海";
  for (int cell = 0; answer.size() < target_bytes; ++cell) {
    answer += ",1" + std::to_string(cell % 100) + ".5,--,";
    answer += kDistricts[cell % 8];
  }
  answer += "\",0);\n<!-- end --></script></body></html>";
  return answer;
}

// An agency answer with rows of Chinese names and addresses, shaped like the service's page.
std::string MakeAgencyAnswer(std::size_t target_bytes) {
  std::string answer =
      "<html><head><title>代售点查询</title></head><body><script>\nvar s=\"<?xml version='1.0' ?><rows>";
  for (int row = 1; answer.size() < target_bytes; ++row) {
    const std::string district = kDistricts[row % 8];
    const std::string road = kRoads[row % 6];
    answer += "<row id='" + std::to_string(row) + "'><cell>" + std::to_string(row) + "</cell><cell>北京" + district +
              road + "第" + std::to_string(row) + "火车票代售点</cell><cell>1101" + std::to_string(10000 + row % 90000) +
              "北京市" + district + road + std::to_string(row % 300 + 1) +
              "号（地铁站东口）^/agency/map.jsp?id=" + std::to_string(row) + "</cell><cell>08:00-" +
              std::to_string(17 + row % 6) + ":00</cell><cell>" + std::to_string(row % 4 + 1) + "</cell></row>";
  }
  answer += "</rows>\";\r\n parent.mygrid.parse(s,\"xml\");\n</script></body></html>";
  return answer;
}

// The worst shape found for the agency cut: one row whose last cell is all commas, each of which
// SplitText turns into a cell of its own although only five are read.
std::string MakeAgencyManyCommas(std::size_t target_bytes) {
  std::string answer =
      "<?xml version='1.0' ?><rows><row id='1'><cell>1</cell><cell>北京西站代售点</cell><cell>110108001北京市海淀区"
      "^/m</cell><cell>08:00-20:00</cell><cell>2";
  answer.append(target_bytes > answer.size() ? target_bytes - answer.size() : 0, ',');
  answer += "</cell></row></rows>\";\r\n parent.mygrid.parse(s,\"xml\");";
  return answer;
}

enum class Parser { kFare, kAgency, kAgencyWithFilter };

struct InputKind {
  const char* name;
  std::string (*make)(std::size_t);
  Parser parser;
};

const InputKind kInputs[] = {{"fare_late_comment", MakeFareLateComment, Parser::kFare},
                             {"fare_long_tail", MakeFareLongTail, Parser::kFare},
                             {"fare_many_cells", MakeFareManyCells, Parser::kFare},
                             {"agency_rows", MakeAgencyAnswer, Parser::kAgencyWithFilter},
                             {"agency_many_commas", MakeAgencyManyCommas, Parser::kAgency}};

const std::string& InputOf(const InputKind& kind, int mib) {
  static std::map<std::pair<std::string, int>, std::string> inputs;
  const auto key = std::make_pair(std::string(kind.name), mib);
  auto found = inputs.find(key);
  if (found == inputs.end()) found = inputs.emplace(key, kind.make(static_cast<std::size_t>(mib) * kMiB)).first;
  return found->second;
}

void MemchrPass(benchmark::State& state, const InputKind& kind, int mib) {
  morvane::bench::MemchrPass(state, InputOf(kind, mib));
}

// Decoded into a buffer of its own and cut, as the command-line client does it. The copy of the
// answer into the buffer is not timed.
void ParseFare(benchmark::State& state, const InputKind& kind, int mib) {
  const std::string& input = InputOf(kind, mib);
  std::string buffer;
  buffer.reserve(input.size());
  std::size_t cells = 0;
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    buffer.assign(input);
    state.ResumeTiming();
    morvane::AnsiFromUtf8InPlace(buffer);
    morvane::TrimBlanksInPlace(buffer);
    const auto parsed = morvane::ParseFareAnswer(buffer);
    cells = parsed ? parsed->size() : 0;
    benchmark::DoNotOptimize(cells);
  }
  CountFaults(state, faults_before);
  if (cells != morvane::kFareCellCount) state.SkipWithError("the answer gave no fare row");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// Decoded and cut as the command-line client does it: in the answer's own bytes, each row handed
// on as it is cut. The copy of the answer into the buffer is not timed.
void ParseAgency(benchmark::State& state, const InputKind& kind, int mib, const std::string& filter) {
  const std::string& input = InputOf(kind, mib);
  std::string buffer;
  buffer.reserve(input.size());
  std::size_t rows = 0;
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    buffer.assign(input);
    state.ResumeTiming();
    morvane::AnsiFromUtf8InPlace(buffer);
    morvane::TrimBlanksInPlace(buffer);
    std::size_t cell_bytes = 0;
    rows = morvane::ScanAgencyAnswer(buffer, filter, [&](morvane::AgencyCells cells) { cell_bytes += cells[1].size(); });
    benchmark::DoNotOptimize(cell_bytes);
  }
  CountFaults(state, faults_before);
  if (rows == 0) state.SkipWithError("the answer gave no agency rows");
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// A parse benchmark and the input its memchr baseline runs over.
struct Pairing {
  std::string parse;
  std::string input;
  const InputKind* kind;
};

std::vector<Pairing> RegisterAll() {
  std::vector<Pairing> pairings;
  const std::string filter = morvane::AnsiFromUtf8("海淀区");
  for (const InputKind& kind : kInputs) {
    for (const int mib : kSizes) {
      const std::string size = SizeSuffix(mib);
      benchmark::RegisterBenchmark(("memchr/" + std::string(kind.name) + size).c_str(),
                                   [&kind, mib](benchmark::State& state) { MemchrPass(state, kind, mib); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const InputKind& kind : kInputs) {
    std::vector<std::pair<std::string, std::function<void(benchmark::State&, int)>>> parsers;
    if (kind.parser == Parser::kFare) {
      parsers.emplace_back("parse_fare/" + std::string(kind.name),
                           [&kind](benchmark::State& state, int mib) { ParseFare(state, kind, mib); });
    } else {
      parsers.emplace_back("parse_agency/" + std::string(kind.name),
                           [&kind](benchmark::State& state, int mib) { ParseAgency(state, kind, mib, {}); });
    }
    if (kind.parser == Parser::kAgencyWithFilter) {
      parsers.emplace_back("parse_agency_filtered/" + std::string(kind.name),
                           [&kind, filter](benchmark::State& state, int mib) { ParseAgency(state, kind, mib, filter); });
    }
    for (const auto& [name, run] : parsers) {
      for (const int mib : kSizes) {
        const std::string size = SizeSuffix(mib);
        benchmark::RegisterBenchmark((name + size).c_str(), [run, mib](benchmark::State& state) { run(state, mib); })
            ->Unit(benchmark::kMillisecond);
        pairings.push_back({name, std::string(kind.name), &kind});
      }
    }
  }
  // One entry per parse benchmark, not per size.
  pairings.erase(std::unique(pairings.begin(), pairings.end(),
                             [](const Pairing& a, const Pairing& b) { return a.parse == b.parse; }),
                 pairings.end());
  return pairings;
}

std::vector<RatioCase> RatioCases(const std::vector<Pairing>& pairings) {
  std::vector<RatioCase> cases;
  for (const Pairing& pairing : pairings) {
    RatioCase& ratio = cases.emplace_back(RatioCase{pairing.parse, "memchr/" + pairing.input, {}});
    for (const int mib : kSizes) ratio.sizes.emplace_back(SizeSuffix(mib), InputOf(*pairing.kind, mib).size());
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  FixAllocatorThresholds();
  const std::vector<Pairing> pairings = RegisterAll();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(RatioCases(pairings));
  benchmark::Shutdown();
  return 0;
}
