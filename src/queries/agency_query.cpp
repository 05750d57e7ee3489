#include "queries/agency_query.h"

#include <iterator>

#include "queries/province_table.h"

namespace morvane {

TStringArray CitiesOfProvince(std::size_t row) {
  const auto& table = ProvinceTable();
  return row < table.size() ? SplitText(table[row].Cities, ',') : TStringArray();
}

std::optional<std::string> ProvinceOfCity(std::string_view city) {
  if (city.empty()) return std::nullopt;
  for (const ProvinceRow& row : ProvinceTable()) {
    if (PosOf(city, row.Cities) > 0) return TrimBlanks(row.Province);
  }
  return std::nullopt;
}

std::string CityOfStationItem(std::string_view caption) {
  // Up to and including the first blank, then trimmed: the text in front of that blank.
  return TrimBlanks(SubText(caption, 1, PosOf(" ", caption)));
}

std::string AgencyFilterOf(std::string_view edit_text) {
  static const std::string placeholder = AnsiFromUtf8("地址中包含");
  std::string filter = TrimBlanks(edit_text);
  if (filter == placeholder) filter.clear();
  return filter;
}

std::string BuildAgencyBody(std::string_view province, std::string_view city) {
  // "==请选择==" as UTF-8, every byte percent-encoded.
  static constexpr std::string_view kCountry = "%3D%3D%E8%AF%B7%E9%80%89%E6%8B%A9%3D%3D";
  std::string body = "province=";
  body += EncodeQueryValue(province);
  body += "&province_new_value=false&city=";
  body += EncodeQueryValue(city);
  body += "&city_new_value=false&country=";
  body += kCountry;
  body += "&country_new_value=true";
  return body;
}

std::vector<AgencyRow> ParseAgencyAnswer(std::string_view answer, std::string_view filter) {
  // From "<?xml" (or the start) to the byte behind the closing quote of "xml"...
  const int xml_start = PosOf("<?xml", answer);
  const int xml_end = PosOf("\"xml\"", answer);
  std::string data = SubText(answer, xml_start == 0 ? 1 : xml_start, xml_end - xml_start + 6);
  // ...less the five bytes in front of "parent.mygrid.parse" and all from there.
  const int parse_call = PosOf("parent.mygrid.parse", data);
  data.resize(parse_call > 6 ? static_cast<std::size_t>(parse_call) - 6 : 0);

  ReplaceEveryInPlace(data, "<?xml version='1.0' ?>", "");
  ReplaceEveryInPlace(data, "<rows>", "");
  ReplaceEveryInPlace(data, "</cell>", ",");
  ReplaceEveryInPlace(data, "<cell>", "");
  ReplaceEveryInPlace(data, "</row>", ";");
  ReplaceEveryInPlace(data, "</rows>", ";");
  ReplaceEveryInPlace(data, "#12#", ";");
  ReplaceEveryInPlace(data, ",;", ";");
  ReplaceEveryInPlace(data, ";;;", ";");

  std::vector<AgencyRow> rows;
  TextSplitter pieces(data, ';');
  for (std::string_view piece; pieces.Next(piece);) {
    // Cells 0 to 4 are all a row reads; the pieces come one at a time, so a piece with a huge
    // number of commas costs one scan and no copies.
    std::string_view cells[5];
    std::size_t count = 0;
    TextSplitter splitter(piece, ',');
    for (std::string_view cell; count < std::size(cells) && splitter.Next(cell);) cells[count++] = cell;
    if (count < std::size(cells)) break;  // a short piece ends the list
    const std::string_view address_cell = cells[2];
    if (!filter.empty() && PosOf(filter, address_cell) == 0) continue;
    // The address runs from the 10th byte to the one before the first "^".
    const int link = PosOf("^", address_cell);
    AgencyRow& row = rows.emplace_back();
    row.reserve(4);
    row.emplace_back(cells[1]);
    row.push_back(link > 10 ? SubText(address_cell, 10, link - 10) : std::string());
    row.emplace_back(cells[3]);
    row.emplace_back(cells[4]);
  }
  return rows;
}

std::string AgencyCaption(std::size_t count) {
  static const std::string prefix = AnsiFromUtf8("代售点 ");
  static const std::string suffix = AnsiFromUtf8("个");
  return prefix + std::to_string(count) + suffix;
}

const std::vector<std::string>& AgencyColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"代售点名称", "地址", "营业时间", "窗口数量"}) list.push_back(AnsiFromUtf8(caption));
    return list;
  }();
  return captions;
}

}  // namespace morvane
