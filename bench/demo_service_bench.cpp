// Answer time of the demo service's remaining-ticket query: the page alone, and a whole exchange
// over HTTP as the program makes it. A fixed round of station pairs, so that runs compare.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "demo_service/demo_routes.h"
#include "demo_service/demo_service.h"
#include "demo_service/form_fields.h"
#include "queries/query_dates.h"
#include "queries/remaining_ticket_query.h"
#include "queries/station_list.h"
#include "queries/ticket_service.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace {

// Big cities, small towns and far corners, both ways.
const std::vector<std::pair<std::string, std::string>>& Pairs() {
  static const std::vector<std::pair<std::string, std::string>> pairs{
      {"北京", "上海"}, {"上海", "北京"}, {"北京", "广州"}, {"广州", "武汉"}, {"阿克苏", "遵化"},
      {"乌鲁木齐", "三亚"}, {"哈尔滨", "昆明"}, {"安陆", "海门"}, {"成都", "重庆"}, {"杭州", "南京"},
  };
  return pairs;
}

// Tomorrow in China, a day the service sells: month and day as the form gives them.
std::pair<std::string, std::string> Tomorrow() {
  const morvane::CivilDate day = morvane::AddDays(morvane::demo::DateOf(morvane::demo::ChinaMinuteNow()), 1);
  return {morvane::TwoDigits(day.Month), morvane::TwoDigits(day.Day)};
}

morvane::demo::FormFields TicketFields(const std::string& from, const std::string& to) {
  const auto [month, day] = Tomorrow();
  return {{"nmonth3", month}, {"nday3", day}, {"startStation_ticketLeft", from}, {"arriveStation_ticketLeft", to}};
}

void BM_TicketPage(benchmark::State& state) {
  const auto* route = morvane::demo::FindDemoRoute(morvane::kRemainingTicketPath);
  std::vector<morvane::demo::FormFields> forms;
  for (const auto& [from, to] : Pairs()) forms.push_back(TicketFields(from, to));
  const morvane::demo::ServiceClock clock;
  benchmark::DoNotOptimize(route->answer(forms[0], clock.Now()));  // whatever is built once
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(route->answer(forms[i], clock.Now()));
    i = (i + 1) % forms.size();
  }
}
BENCHMARK(BM_TicketPage);

void BM_TicketExchange(benchmark::State& state) {
  morvane::demo::DemoService service;
  service.Start("127.0.0.1", 0);
  const std::string url = service.BaseUrl() + std::string(morvane::kRemainingTicketPath);
  std::vector<std::string> bodies;
  for (const auto& [from, to] : Pairs()) {
    const auto [month, day] = Tomorrow();
    bodies.push_back(morvane::BuildRemainingTicketBody(
        month, day, morvane::EncodeQueryValue(morvane::AnsiFromUtf8(from)),
        morvane::EncodeQueryValue(morvane::AnsiFromUtf8(to))));
  }
  morvane::FormPostClient client;
  benchmark::DoNotOptimize(client.PostForm(bodies[0], url));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(client.PostForm(bodies[i], url));
    i = (i + 1) % bodies.size();
  }
}
BENCHMARK(BM_TicketExchange)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
