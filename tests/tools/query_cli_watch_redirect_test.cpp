// The watch's poll floor when a service on this machine sends the poll on to another host.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "query/query_cli.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// An IPv4 address of this machine beyond the loopback network, which a test server can listen on
// and the watch must treat as another host.
std::optional<std::string> AddressBeyondLoopback() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

// One poll of a loopback service that redirects to a server on target; the watch's stderr.
std::string WatchThroughRedirect(const std::string& target) {
  test::ScriptedServer local;
  test::ScriptedServer elsewhere(target.c_str());
  local.Enqueue({test::MakeReply("moved", "302 Found", "Location: " + elsewhere.BaseUrl() + "/tickets\r\n")});
  elsewhere.Enqueue(
      {test::MakeReply(test::TicketPage({test::TrainRow("G1", "--,--,无,--,--,--,有,--,无")}))});
  const std::vector<std::string> args = {
      "watch", "--service", local.BaseUrl(), "--date", "2031-05-05", "--from", "北京",
      "--to",  "上海",      "--every",       "1",      "--count",    "1"};
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunQueryCli(args, out, err, CliContext{kToday, "/nonexistent"});
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(elsewhere.Requests().size(), 1u) << "the redirect was not followed";
  return err.str();
}

TEST(WatchCommandRedirect, APollThatEndsOnAnotherHostGetsItsFloor) {
  const std::optional<std::string> remote = AddressBeyondLoopback();
  if (!remote) GTEST_SKIP() << "this machine has no address beyond the loopback network";
  const std::string err = WatchThroughRedirect(*remote);
  EXPECT_NE(
      err.find("the poll went on to " + *remote + ", which is not on this machine: polling every 30.0 s"),
      std::string::npos)
      << err;
}

TEST(WatchCommandRedirect, APollThatStaysOnThisMachineKeepsItsInterval) {
  const std::string err = WatchThroughRedirect("127.0.0.2");
  EXPECT_EQ(err.find("polling every"), std::string::npos) << err;
}

}  // namespace
}  // namespace morvane::cli
