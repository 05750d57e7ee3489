/*
 * Joins given parts into a map search address and the usage note.
 */
#include "lists/links.h"

#include "web/text_primitives.h"

namespace morvane {

std::string MapSearchAddress(std::string_view base, std::string_view path_and_key, std::string_view address) {
  std::string target(base);
  target += path_and_key;
  // Only the address is encoded; base and path_and_key go in unchanged, so they must already be
  // fit for a URL.
  target += EncodeQueryValue(address);
  return target;
}

std::string UsageNoteText(std::string_view customer_service_host, std::string_view timetable_host) {
  std::string note = "1、本软件需要连上互联网使用\r\n\r\n2、所有数据来源于互联网\r\n\r\n3、余票、票价及代售点数据来源于 ";
  note += customer_service_host;
  note += "\r\n\r\n4、列车时刻查询数据来源于 ";
  note += timetable_host;
  return note;
}

}  // namespace morvane
