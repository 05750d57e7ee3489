#include "demo_service/agency_data.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "demo_service/demo_random.h"
#include "queries/agency_query.h"
#include "queries/province_table.h"
#include "web/text_primitives.h"

namespace morvane::demo {

namespace {

// The province's city the client means: the one its city list spells so (byte for byte, UTF-8),
// or else the first whose name begins so, as a station search sends "延边" for
// "延边朝鲜族自治州" and "三亚" for "三亚市". Nothing when the province has no such city.
std::optional<std::string> TableCity(std::string_view province_utf8, std::string_view city_utf8) {
  if (city_utf8.empty()) return std::nullopt;
  const auto& table = ProvinceTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (Utf8FromAnsi(TrimBlanks(table[row].Province)) != province_utf8) continue;
    std::optional<std::string> begins;
    for (const std::string& working_city : CitiesOfProvince(row)) {
      const std::string city = Utf8FromAnsi(working_city);
      if (city == city_utf8) return city;
      if (!begins && city.size() > city_utf8.size() && city.compare(0, city_utf8.size(), city_utf8) == 0) {
        begins = city;
      }
    }
    return begins;
  }
  return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "北京" and "广州" take "市"; autonomous prefectures, leagues and districts keep their own ending.
std::string FullCityName(std::string_view city) {
  for (const std::string_view kept : {"市", "自治州", "盟", "区"}) {
    if (EndsWith(city, kept)) return std::string(city);
  }
  std::string name(city);
  name += EndsWith(city, "岭") ? "地区" : "市";
  return name;
}

using Names = std::array<std::string_view, 6>;

constexpr std::array<std::pair<std::string_view, Names>, 4> kMunicipalDistricts{{
    {"北京", {"东城区", "西城区", "朝阳区", "海淀区", "丰台区", "石景山区"}},
    {"天津", {"和平区", "河东区", "河西区", "南开区", "河北区", "红桥区"}},
    {"上海", {"黄浦区", "徐汇区", "长宁区", "静安区", "普陀区", "浦东新区"}},
    {"重庆", {"渝中区", "江北区", "南岸区", "沙坪坝区", "九龙坡区", "渝北区"}},
}};
constexpr Names kDistricts{"城东区", "城西区", "城南区", "城北区", "高新区", "经济开发区"};

constexpr std::array<std::string_view, 16> kRoads{
    "人民路", "解放路", "中山路", "建设路", "和平路", "胜利路",   "文化路", "新华路",
    "光明路", "友谊路", "车站路", "长江路", "黄河路", "迎宾大道", "滨河路", "五一路",
};
constexpr std::array<std::string_view, 10> kLandmarks{
    "火车站",   "汽车站", "人民广场", "百货大楼", "体育馆",
    "新华书店", "大学城", "中心医院", "商业街",   "客运中心",
};

constexpr std::array<std::string_view, 5> kOpening{"07:00", "07:30", "08:00", "08:30", "09:00"};
constexpr std::array<std::string_view, 6> kClosing{"17:00", "17:30", "18:00", "19:00", "20:00", "21:00"};

template <typename List>
std::string_view Pick(const List& list, DemoRandom& random) {
  return list[static_cast<std::size_t>(random.Below(static_cast<int>(list.size())))];
}

const Names& DistrictsOf(std::string_view city) {
  for (const auto& [municipality, districts] : kMunicipalDistricts) {
    if (municipality == city) return districts;
  }
  return kDistricts;
}

// The cells of one grid row; the address cell starts with a nine-digit agency number, which the
// reader skips, and ends with the link behind "^".
std::string RowXml(int id, std::uint64_t area, std::string_view city, std::set<std::string>& names,
                   DemoRandom& random) {
  const std::string full_city = FullCityName(city);
  std::string name;
  std::string address;
  do {
    const std::string_view district = Pick(DistrictsOf(city), random);
    const std::string_view road = Pick(kRoads, random);
    const std::string_view place = random.Percent(50) ? road : Pick(kLandmarks, random);
    name = full_city;
    name.append(district).append(place).append("代售点");
    address = full_city;
    address.append(district).append(road).append(std::to_string(1 + random.Below(399))).append("号");
  } while (!names.insert(name).second);

  const std::string number = std::to_string(area * 1000 + static_cast<std::uint64_t>(id));
  std::string hours(Pick(kOpening, random));
  hours.append("-").append(Pick(kClosing, random));

  std::string row = "<row id='" + std::to_string(id) + "'>";
  for (const std::string& cell :
       {std::to_string(id), name, number + address + "^/TrainQuery/agencyMap.jsp?id=" + number, hours,
        std::to_string(1 + random.Below(4))}) {
    row.append("<cell>").append(cell).append("</cell>");
  }
  row += "</row>";
  return row;
}

}  // namespace

std::optional<std::string> BuildAgencyPage(std::string_view province_utf8, std::string_view asked_city_utf8) {
  const std::optional<std::string> table_city = TableCity(province_utf8, asked_city_utf8);
  if (!table_city) return std::nullopt;
  const std::string_view city_utf8 = *table_city;

  const std::uint64_t seed = HashText(city_utf8, HashText("|", HashText(province_utf8)));
  DemoRandom random(seed);
  const std::uint64_t area = 110000 + seed % 890000;  // six digits
  const int count = 3 + random.Below(10);

  std::string xml = "<?xml version='1.0' ?><rows>";
  std::set<std::string> names;
  for (int id = 1; id <= count; ++id) xml += RowXml(id, area, city_utf8, names, random);
  xml += "</rows>";

  // The reader drops the five bytes in front of the parse call: the quote, the semicolon, the line
  // break and two blanks.
  std::string page =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>代售点查询</title>\n</head>\n<body>\n<script type=\"text/javascript\">\n"
      "parent.mygrid.clearAll();\nvar s=\"";
  page += xml;
  page += "\";\n  parent.mygrid.parse(s,\"xml\");\n";
  page.append("parent.document.getElementById(\"gridbox_caption\").innerHTML='");
  page.append(city_utf8).append(" 代售点 ").append(std::to_string(count)).append("个';\n");
  page += "</script>\n</body>\n</html>\n";
  return page;
}

std::string AnswerAgencyForm(const FormFields& fields) {
  const auto province = fields.find("province");
  const auto city = fields.find("city");
  if (province == fields.end() || city == fields.end()) return "no";
  auto page = BuildAgencyPage(province->second, city->second);
  return page ? std::move(*page) : std::string("no");
}

}  // namespace morvane::demo
