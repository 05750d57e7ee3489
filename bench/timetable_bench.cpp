// Decoding and parsing of large timetable answers as the site sends them (UTF-8) against one memchr
// pass over the same bytes in the same run. Prints the ratios, and how 20 MiB compares with 10 MiB,
// at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "bench_support.h"

#include "timetable/timetable_parser.h"
#include "web/text_primitives.h"

namespace {

using namespace morvane::bench;

// RegisterAll and RatioCases both walk this list, which keeps the registered names and the
// looked-up names in step. The closing comparison divides the last size by the first, so with
// ascending order a parser of linear cost comes out near 2.
constexpr int kSizes[] = {10, 20};  // MiB: a large answer, and twice it

const char* const kStations[] = {"北京", "天津", "济南",     "徐州",     "南京",
                                 "苏州", "上海", "乌鲁木齐", "呼和浩特", "石家庄"};

// Pads below ten only: 7 gives "07", 37 stays "37".
std::string TwoDigits(int value) {
  std::string text = value < 10 ? "0" : "";
  text += std::to_string(value);
  return text;
}

std::string PageHead() {
  return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<title>K101次列车时刻表</title>\n</head>\n<body>\n<table class=\"checi\">\n<thead>\n"
         "<tr><th>车次</th><th>站次</th><th>站名</th><th>到达时间</th><th>开车时间</th>"
         "<th>停留</th><th>运行时间</th><th>里程</th><th>硬座</th></tr>\n</thead>\n<tbody>\n";
}

std::string StationLink(const std::string& station) {
  std::string link = "<a href=\"/lieche/zhan.php?zhan=";
  link.append(station).append("\">").append(station).append("</a>");
  return link;
}

std::string Price(int yuan) {
  std::string price = "￥";
  price += std::to_string(yuan);
  return price;
}

// Rows as the timetable site writes them, about 290 bytes each.
std::string MakeRows(std::size_t target_bytes) {
  std::string page = PageHead();
  // The size is tested before each row, so the page passes the target by at most one row plus the
  // closing tags.
  for (int stop = 1; page.size() < target_bytes; ++stop) {
    const std::string station = kStations[stop % 10];
    // Stop 40 gives 1480 minutes: arrival wraps past midnight to 00:40 and departure to 00:46,
    // while the running time keeps its full hours, 24:40.
    const int minutes = stop * 37;
    page +=
        "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" "
        "onmouseover=\"this.className='gridhover'\">\n";
    // The nine cells follow the order of the headings in PageHead; the station link must stay
    // third, since ParseTimetable reads cells[2].
    for (const std::string& cell :
         {std::string("K101"), std::to_string(stop), StationLink(station),
          TwoDigits(minutes / 60 % 24) + ":" + TwoDigits(minutes % 60),
          TwoDigits((minutes + 6) / 60 % 24) + ":" + TwoDigits((minutes + 6) % 60), std::string("6分"),
          std::to_string(minutes / 60) + ":" + TwoDigits(minutes % 60), std::to_string(stop * 41),
          Price(stop * 3)}) {
      page.append("<td>").append(cell).append("</td>\n");
    }
    page += "</tr>\n";
  }
  page += "</tbody>\n</TABLE>\n</body>\n</html>\n";
  return page;
}

// One row whose cells go on to the table end: only the first nine are read.
std::string MakeManyCells(std::size_t target_bytes) {
  std::string page = PageHead();
  page +=
      "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" "
      "onmouseover=\"this.className='gridhover'\">\n";
  // The row is closed only after this loop, so the input grows in cells and not in rows.
  for (int cell = 0; page.size() < target_bytes; ++cell) {
    page.append("<td>").append(kStations[cell % 10]).append(std::to_string(cell)).append("</td>\n");
  }
  page += "</tr>\n</tbody>\n</TABLE>\n</body>\n</html>\n";
  return page;
}

struct InputKind {
  const char* name;
  std::string (*make)(std::size_t);
};

// The registered lambdas keep references to these elements, so the array has to outlive the
// benchmark run.
const InputKind kInputs[] = {{"timetable_rows", MakeRows}, {"timetable_many_cells", MakeManyCells}};

// Each input is generated on first request and kept, so the baseline and the parser read the same
// bytes. Map nodes don't move, so references returned earlier stay valid as inputs are added.
const std::string& InputOf(const InputKind& kind, int mib) {
  static std::map<std::pair<std::string, int>, std::string> inputs;
  const auto key = std::make_pair(std::string(kind.name), mib);
  auto found = inputs.find(key);
  if (found == inputs.end())
    found = inputs.emplace(key, kind.make(static_cast<std::size_t>(mib) * kMiB)).first;
  return found->second;
}

// The qualification is needed: this three-parameter overload hides the shared one from unqualified
// lookup.
void MemchrPass(benchmark::State& state, const InputKind& kind, int mib) { morvane::bench::MemchrPass(state, InputOf(kind, mib)); }

// Decoded and cut as the command-line client does it: in the answer's own bytes, each row handed
// on as it is cut. The copy of the answer into the buffer is not timed.
void ParseTimetable(benchmark::State& state, const InputKind& kind, int mib) {
  const std::string& input = InputOf(kind, mib);
  std::string buffer;
  buffer.reserve(input.size());
  std::size_t rows = 0;
  // Pausing the timer does not pause this count, so faults taken while refilling the buffer are
  // included.
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    state.PauseTiming();
    // Decoding and trimming change the buffer in place, so every iteration has to start from the
    // original bytes.
    buffer.assign(input);
    state.ResumeTiming();
    morvane::AnsiFromUtf8InPlace(buffer);
    morvane::TrimBlanksInPlace(buffer);
    // Reset on each pass, so the counter reports the rows of one parse and not a running total.
    rows = 0;
    std::size_t cell_bytes = 0;
    morvane::ScanTimetableAnswer(buffer, [&](morvane::TimetableCells cells) {
      ++rows;
      cell_bytes += cells[2].size();
    });
    benchmark::DoNotOptimize(cell_bytes);
  }
  CountFaults(state, faults_before);
  // A run marked as an error is left out by RatioReporter, so an input that yields no rows gets no
  // ratio line.
  if (rows == 0) state.SkipWithError("the answer gave no rows");
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// Used for both registration and lookup; a name built differently in one place would silently drop
// the ratio.
std::string ParseName(const InputKind& kind) { return "parse_timetable/" + std::string(kind.name); }

void RegisterAll() {
  for (const InputKind& kind : kInputs) {
    for (const int mib : kSizes) {
      // The name comes out as, for example, "memchr/timetable_rows/10". The size is captured by
      // value because the loop variable is gone when the benchmark runs.
      benchmark::RegisterBenchmark(("memchr/" + std::string(kind.name) + SizeSuffix(mib)).c_str(),
                                   [&kind, mib](benchmark::State& state) { MemchrPass(state, kind, mib); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const InputKind& kind : kInputs) {
    for (const int mib : kSizes) {
      benchmark::RegisterBenchmark((ParseName(kind) + SizeSuffix(mib)).c_str(), [&kind, mib](
                                                                                    benchmark::State& state) {
        ParseTimetable(state, kind, mib);
      })->Unit(benchmark::kMillisecond);
    }
  }
}

std::vector<RatioCase> RatioCases() {
  std::vector<RatioCase> cases;
  for (const InputKind& kind : kInputs) {
    RatioCase& ratio = cases.emplace_back(RatioCase{ParseName(kind), "memchr/" + std::string(kind.name), {}});
    // Records the real length of the generated page, which is slightly above the nominal size.
    for (const int mib : kSizes) ratio.sizes.emplace_back(SizeSuffix(mib), InputOf(kind, mib).size());
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first so that the thresholds already hold when the inputs and buffers are allocated.
  FixAllocatorThresholds();
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Needs the times gathered by the run; benchmarks excluded by a command-line filter have none
  // and print nothing.
  reporter.PrintRatios(RatioCases());
  benchmark::Shutdown();
  return 0;
}
