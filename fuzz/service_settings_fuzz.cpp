#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/service_settings.h"

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SchemeOf(std::string_view address) {
  if (address.starts_with("http://")) return "http://";
  if (address.starts_with("https://")) return "https://";
  return {};
}

// An accepted address: a lower-case scheme (https only where allowed), a host that HostOf finds
// again, an optional port, then a path only where allowed; no user part, blank or control byte.
void CheckAccepted(std::string_view address, bool secure_allowed, bool path_allowed) {
  const std::string_view scheme = SchemeOf(address);
  if (scheme.empty() || (!secure_allowed && scheme != "http://")) __builtin_trap();
  for (const char c : address) {
    if (IsBlankOrControl(c)) __builtin_trap();
  }
  const std::string_view rest = address.substr(scheme.size());
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  if (!path_allowed && authority_end != rest.size()) __builtin_trap();
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) __builtin_trap();

  const std::string host = morvane::HostOf(address);
  if (host.empty() || !authority.starts_with(host)) __builtin_trap();
  const std::string_view port = authority.substr(host.size());
  if (!port.empty()) {
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) __builtin_trap();
    for (const char c : port.substr(1)) {
      if (!IsDigit(c)) __builtin_trap();
    }
  }
}

// A check either takes the value, with no problem given, or refuses it and says why; what it
// takes it takes again unchanged.
template <typename Check>
std::string Checked(Check check, std::string_view value, bool secure_allowed, bool path_allowed) {
  std::string problem = "unset";
  const std::string address = check(value, problem);
  if (address.empty() == problem.empty()) __builtin_trap();
  if (address.empty()) return address;
  CheckAccepted(address, secure_allowed, path_allowed);
  std::string again_problem;
  if (check(address, again_problem) != address || !again_problem.empty()) __builtin_trap();
  return address;
}

// The file's text goes straight to the reader: a file written per run cost most of each run, and
// reading the file is one call the tests cover.
void CheckSettingsText(std::string_view text) {
  const morvane::ServiceSettings settings = morvane::ServiceSettingsFromText(text);
  // Whatever the file holds, every address kept has the form of its key.
  for (const std::string* service : {&settings.TicketServiceBase, &settings.TimetableServiceBase}) {
    Checked(morvane::CheckServiceAddress, *service, false, false);
    std::string problem;
    if (morvane::CheckServiceAddress(*service, problem) != *service) __builtin_trap();
  }
  for (const std::string* site :
       {&settings.KuxunTicketsBase, &settings.TrainTicketNetBase, &settings.TrainNetBase,
        &settings.RailTimetableNetBase, &settings.Tickets58Base, &settings.CustomerServiceBase,
        &settings.JipinTimetableBase, &settings.GoogleMapsBase, &settings.BaiduMapsBase}) {
    std::string problem;
    if (morvane::CheckSiteAddress(*site, problem) != *site) __builtin_trap();
    if (!site->empty()) CheckAccepted(*site, true, false);  // empty: a site the file did not set
  }
  std::string problem;
  if (morvane::CheckPageAddress(settings.DownloadPageAddress, problem) != settings.DownloadPageAddress) {
    __builtin_trap();
  }
  if (!settings.DownloadPageAddress.empty()) CheckAccepted(settings.DownloadPageAddress, true, true);
  for (const morvane::IgnoredSetting& ignored : settings.Ignored) {
    if (ignored.Key.empty() || ignored.Reason.empty()) __builtin_trap();
  }
}

}  // namespace

// Input: the value of one setting, and the text of services.ini.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)morvane::HostOf(bytes);

  const std::string service = Checked(morvane::CheckServiceAddress, bytes, false, false);
  const std::string site = Checked(morvane::CheckSiteAddress, bytes, true, false);
  const std::string page = Checked(morvane::CheckPageAddress, bytes, true, true);
  // Each form is wider than the one before it.
  if (!service.empty() && site != service) __builtin_trap();
  if (!site.empty()) {
    std::string problem;
    if (morvane::CheckPageAddress(site, problem) != site) __builtin_trap();
  }

  CheckSettingsText(bytes);
  return 0;
}
