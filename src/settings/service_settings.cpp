/*
 * Builds a ServiceSettings from the text of a settings file. ApplyLines walks the text line by
 * line and, inside the services section, sends each known key's value through a parser or one of
 * the address checks. A value that passes replaces the member; one that fails leaves the member as
 * it was and adds the key with its reason to Ignored. The address checks share CheckAddress and
 * differ only in whether https and a path are allowed. LoadServiceSettings and
 * ServiceSettingsFromText differ only in where the text comes from.
 */
#include "settings/service_settings.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "queries/transfer_plans.h"
#include "settings/settings_file.h"
#include "web/ascii_case.h"

namespace morvane {
namespace {

constexpr std::string_view kSection = "services";
constexpr std::string_view kScheme = "http://";
constexpr std::string_view kSecureScheme = "https://";

// kService takes http only, kSite also https, both without a path; kPage takes either scheme and
// may have a path, query or fragment.
enum class AddressForm { kService, kSite, kPage };

struct SettingKey {
  std::string_view name;
  std::string ServiceSettings::*member;
  AddressForm form;
};

// Adding an address setting takes one entry here: the member pointer says where the value goes,
// the form which check it must pass. Names match without regard to case, and Ignored reports them
// as spelled here.
constexpr SettingKey kKeys[] = {
    {"TicketServiceBase", &ServiceSettings::TicketServiceBase, AddressForm::kService},
    {"TimetableServiceBase", &ServiceSettings::TimetableServiceBase, AddressForm::kService},
    {"KuxunTicketsBase", &ServiceSettings::KuxunTicketsBase, AddressForm::kSite},
    {"TrainTicketNetBase", &ServiceSettings::TrainTicketNetBase, AddressForm::kSite},
    {"TrainNetBase", &ServiceSettings::TrainNetBase, AddressForm::kSite},
    {"RailTimetableNetBase", &ServiceSettings::RailTimetableNetBase, AddressForm::kSite},
    {"Tickets58Base", &ServiceSettings::Tickets58Base, AddressForm::kSite},
    {"CustomerServiceBase", &ServiceSettings::CustomerServiceBase, AddressForm::kSite},
    {"JipinTimetableBase", &ServiceSettings::JipinTimetableBase, AddressForm::kSite},
    {"GoogleMapsBase", &ServiceSettings::GoogleMapsBase, AddressForm::kSite},
    {"BaiduMapsBase", &ServiceSettings::BaiduMapsBase, AddressForm::kSite},
    {"DownloadPageAddress", &ServiceSettings::DownloadPageAddress, AddressForm::kPage},
};

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// control characters.
bool HasBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// The scheme the value starts with (lower case), or empty.
std::string_view SchemeOf(std::string_view value, bool secure_allowed) {
  if (value.size() >= kScheme.size() && EqualsNoCaseAscii(value.substr(0, kScheme.size()), kScheme)) return kScheme;
  if (secure_allowed && value.size() >= kSecureScheme.size() &&
      EqualsNoCaseAscii(value.substr(0, kSecureScheme.size()), kSecureScheme)) {
    return kSecureScheme;
  }
  return {};
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII only: an underscore or a name in Chinese characters is refused.
bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The point is for an IPv4 tail, as in ::ffff:1.2.3.4. Only the characters are checked, not how
// the groups are arranged.
bool IsIpv6Character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// "host" or "host:port"; the problem with it, or empty.
std::string CheckAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address has colons of its own, so the port is looked for only after the closing
  // bracket: "[::1]:8080" splits into "[::1]" and ":8080".
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1 ||
        !std::all_of(host.begin() + 1, host.begin() + static_cast<std::ptrdiff_t>(close), IsIpv6Character)) {
      return "the host is not a host name or IP address";
    }
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && !port.starts_with(':')) return "the host is not a host name or IP address";
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    // The port keeps its colon for now, so that "host:" differs from "host" and is refused below
    // for having no digits.
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (host.empty()) return "it names no host";
  if (!host.starts_with('[') && !std::all_of(host.begin(), host.end(), IsHostCharacter)) {
    return "the host is not a host name or IP address";
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    int number = 0;
    // At most five digits, so the number cannot overflow an int. Leading zeros pass: "00080"
    // counts as 80.
    const bool digits = !port.empty() && port.size() <= 5 &&
                        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      for (const char c : port) number = number * 10 + (c - '0');
    }
    if (!digits || number < 1 || number > 65535) return "the port is not a number from 1 to 65535";
  }
  return {};
}

constexpr std::string_view kRequestTimeoutKey = "RequestTimeout";
constexpr std::string_view kSaleOpensKey = "SaleOpens";
constexpr std::string_view kMinimumChangeKey = "MinimumChangeMinutes";

// Works on views into text and makes strings only for what it stores. Lines before the first
// section header are skipped, and a services section that appears again is read as well.
void ApplyLines(std::string_view text, ServiceSettings& settings) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8 byte order mark
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without a newline uses up the rest of the text, which ends the loop. The
    // carriage return of a CRLF file goes with Trim.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    // Only a whole line can be a comment; a ';' or '#' after a value belongs to the value.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without its closing bracket also ends the section, so the lines after it are
      // skipped. "[ Services ]" matches, as blanks and case do not count.
      in_section =
          close != std::string_view::npos && EqualsNoCaseAscii(Trim(line.substr(1, close - 1)), kSection);
      continue;
    }
    if (!in_section) continue;
    // Splits at the first '=', so a page address may hold more of them in its query.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    // A later valid line overrides an earlier one.
    if (EqualsNoCaseAscii(key, kRequestTimeoutKey)) {
      // A bad line does not undo an earlier good one: "20" and then "abc" leaves 20 seconds in
      // force and one entry in Ignored.
      if (const auto timeout = ParseSeconds(value)) {
        settings.RequestTimeout = timeout;
      } else {
        settings.Ignored.push_back({std::string(kRequestTimeoutKey), "it is not a number of seconds above 0 and up to 86400 (a day)"});
      }
      continue;
    }
    if (EqualsNoCaseAscii(key, kSaleOpensKey)) {
      // The time is held as minutes after midnight, so "08:00" gives 480.
      if (const auto opens = ParseClockTime(value)) {
        settings.SaleOpens = *opens;
      } else {
        settings.Ignored.push_back({std::string(kSaleOpensKey), "it is not a time of day HH:MM from 00:00 to 23:59"});
      }
      continue;
    }
    if (EqualsNoCaseAscii(key, kMinimumChangeKey)) {
      if (const auto minutes = ParseChangeMinutes(value)) {
        settings.MinimumChangeMinutes = minutes;
      } else {
        settings.Ignored.push_back({std::string(kMinimumChangeKey), "it is not a whole number of minutes from 1 to 360"});
      }
      continue;
    }
    const auto known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [key](const SettingKey& entry) { return EqualsNoCaseAscii(key, entry.name); });
    // An unknown key is passed over without an entry in Ignored.
    if (known == std::end(kKeys)) continue;
    std::string problem;
    std::string address = known->form == AddressForm::kService ? CheckServiceAddress(value, problem)
                          : known->form == AddressForm::kSite  ? CheckSiteAddress(value, problem)
                                                               : CheckPageAddress(value, problem);
    // An empty address is the sign of failure; an accepted one holds at least its scheme and host,
    // and problem is filled just when the address is empty.
    if (address.empty()) {
      settings.Ignored.push_back({std::string(known->name), std::move(problem)});
    } else {
      settings.*(known->member) = std::move(address);
    }
  }
}

}  // namespace

namespace {

// scheme, host[:port] and, where a path is allowed, the rest; the address with a lower-case scheme.
std::string CheckAddress(std::string_view value, bool secure_allowed, bool path_allowed, std::string& problem) {
  // Cleared first, so that text left from an earlier check is not taken for a problem of this
  // value.
  problem.clear();
  value = Trim(value);
  const std::string_view scheme = SchemeOf(value, secure_allowed);
  if (scheme.empty()) {
    problem = secure_allowed ? "it is not an http:// or https:// address" : "it is not an http:// address";
    return {};
  }
  std::string_view rest = value.substr(scheme.size());
  if (!path_allowed) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  }
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  // The order of the tests decides which reason is reported. The user part is looked for before
  // CheckAuthority, which would call "user:word@host" a bad port. An '@' after the authority is
  // allowed in a page address.
  if (HasBlankOrControl(rest)) {
    problem = "it holds a blank or a control character";
  } else if (authority.find('@') != std::string_view::npos) {
    problem = "it holds a user part (credentials are never sent)";
  } else if (!path_allowed && authority_end < rest.size()) {
    problem = secure_allowed ? "it has a path, query or fragment (only the scheme and host[:port] are taken)"
                             : "it has a path, query or fragment (only http://host[:port] is taken)";
  } else {
    problem = CheckAuthority(authority);
  }
  if (!problem.empty()) return {};
  std::string address(scheme);
  address += rest;
  return address;
}

}  // namespace

std::string CheckServiceAddress(std::string_view value, std::string& problem) {
  return CheckAddress(value, false, false, problem);
}

std::string CheckSiteAddress(std::string_view value, std::string& problem) {
  return CheckAddress(value, true, false, problem);
}

std::string CheckPageAddress(std::string_view value, std::string& problem) {
  return CheckAddress(value, true, true, problem);
}

std::optional<int> ParseClockTime(std::string_view text) {
  // -100 outweighs whatever the other digit adds, so one bad character makes the number negative:
  // "1x" gives 10 - 100 = -90. It reads text unchecked and may be called only after the length
  // test.
  const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -100; };
  // Both parts need two digits: "8:00" is refused, "08:00" taken.
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const int hour = digit(0) * 10 + digit(1);
  const int minute = digit(3) * 10 + digit(4);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text) {
  // Digits, at most one point, at most three decimals: whole milliseconds.
  long long whole = 0;
  long long thousandths = 0;
  // -1 until the point is seen, then the number of decimals read. A second point or a fourth
  // decimal matches no branch and is refused.
  int decimals = -1;
  // Twelve characters keep whole * 1000 below 10^15, well inside long long.
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (const char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 0) {
      whole = whole * 10 + (c - '0');
    } else if (c >= '0' && c <= '9' && decimals < 3) {
      thousandths = thousandths * 10 + (c - '0');
      ++decimals;
    } else {
      return std::nullopt;
    }
  }
  // Scales the decimals to thousandths: "1.5" has 5 with one decimal, becomes 500 and gives 1500
  // ms. Without a point there is only a zero to scale.
  for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d) thousandths *= 10;
  const long long ms = whole * 1000 + thousandths;
  // "0" and a lone "." both come to 0 ms and are refused here.
  if (ms <= 0 || ms > kLongestSeconds.count()) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

std::string HostOf(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end != std::string_view::npos) address.remove_prefix(scheme_end + 3);
  address = address.substr(0, std::min(address.find_first_of("/?#"), address.size()));
  if (address.starts_with('[')) return std::string(address.substr(0, address.find(']') + 1));
  return std::string(address.substr(0, std::min(address.find(':'), address.size())));
}

ServiceSettings LoadServiceSettings(const std::filesystem::path& directory) {
  ServiceSettings settings;
  // One buffer of the file's size: a huge file costs one read, not a string grown step by step.
  try {
    // The file is read before a line is applied, so a FileTooLarge leaves the defaults untouched.
    // When ReadTextFile gives nothing, they stand with no FileProblem set. Other exceptions go on
    // to the caller.
    if (const auto content = ReadTextFile(directory / kServiceSettingsFileName)) ApplyLines(*content, settings);
  } catch (const FileTooLarge& too_large) {
    settings.FileProblem = std::string(too_large.what()) + "; the built-in addresses apply";
  }
  return settings;
}

ServiceSettings ServiceSettingsFromText(std::string_view text) {
  ServiceSettings settings;
  ApplyLines(text, settings);
  return settings;
}

}  // namespace morvane
