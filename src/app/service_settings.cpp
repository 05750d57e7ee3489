/*
 * Reads the service addresses from an ini file into settings that start out with the built-in
 * defaults. LoadServiceSettings takes in the whole file, ApplyLines walks its lines and tracks the
 * section, and TakeAddress writes a value only once it has passed its checks. A file that can't be
 * read, an unknown key or a refused value therefore leaves the address as it was.
 */
#include "app/service_settings.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "web/ascii_case.h"

namespace morvane {
namespace {

constexpr std::string_view kSection = "services";
constexpr std::string_view kTicketKey = "TicketServiceBase";
constexpr std::string_view kTimetableKey = "TimetableServiceBase";
constexpr std::string_view kScheme = "http://";

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The program appends absolute paths to these addresses, so only a plain http:// address with a
// host is taken, without its trailing slashes. Anything else keeps the built-in default.
void TakeAddress(std::string_view value, std::string& target) {
  while (!value.empty() && value.back() == '/') value.remove_suffix(1);
  if (value.size() <= kScheme.size() || !EqualsNoCaseAscii(value.substr(0, kScheme.size()), kScheme)) {
    return;
  }
  const std::string_view rest = value.substr(kScheme.size());
  // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
  const bool has_blank = std::any_of(
      rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
  if (has_blank || rest.front() == '/') return;
  target.assign(value);
}

void ApplyLines(std::string_view text, ServiceSettings& settings) {
  // With the mark left in place, a header on the first line would not start with '['.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8 byte order mark
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without '\n' empties text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // "[ Services ]" matches too; a header without ']' closes the current section.
      in_section =
          close != std::string_view::npos && EqualsNoCaseAscii(Trim(line.substr(1, close - 1)), kSection);
      continue;
    }
    if (!in_section) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    // Split at the first '=' only, so further ones stay in the value.
    const std::string_view value = Trim(line.substr(equals + 1));
    // A later valid line overrides an earlier one.
    if (EqualsNoCaseAscii(key, kTicketKey)) {
      TakeAddress(value, settings.TicketServiceBase);
    } else if (EqualsNoCaseAscii(key, kTimetableKey)) {
      TakeAddress(value, settings.TimetableServiceBase);
    }
  }
}

}  // namespace

ServiceSettings LoadServiceSettings(const std::filesystem::path& directory) {
  ServiceSettings settings;
  const std::filesystem::path file = directory / kServiceSettingsFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return settings;

  std::ifstream stream(file, std::ios::binary);
  if (!stream) return settings;
  std::ostringstream content;
  content << stream.rdbuf();
  if (stream.bad()) return settings;
  ApplyLines(content.view(), settings);
  return settings;
}

}  // namespace morvane
