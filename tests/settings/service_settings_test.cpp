#include "settings/service_settings.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTicketDefault = "http://127.0.0.1:18080";
constexpr const char* kTimetableDefault = "http://127.0.0.1:18080";

class ServiceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvane_services_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  void WriteFile(const std::string& content) const {
    std::ofstream out(directory_ / kServiceSettingsFileName, std::ios::binary);
    out << content;
  }

  fs::path directory_;
};

TEST_F(ServiceSettingsTest, MissingFileGivesDefaults) {
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.TicketServiceBase, kTicketDefault);
  EXPECT_EQ(settings.TimetableServiceBase, kTimetableDefault);
}

TEST_F(ServiceSettingsTest, MissingDirectoryGivesDefaults) {
  const ServiceSettings settings = LoadServiceSettings(directory_ / "absent");
  EXPECT_EQ(settings.TicketServiceBase, kTicketDefault);
}

TEST_F(ServiceSettingsTest, DirectoryInPlaceOfFileGivesDefaults) {
  fs::create_directory(directory_ / kServiceSettingsFileName);
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.TicketServiceBase, kTicketDefault);
  EXPECT_EQ(settings.TimetableServiceBase, kTimetableDefault);
}

// A file over the size the program reads (here a sparse one) is not read at all: the defaults
// apply and the reason is kept for the window and the client to say.
TEST_F(ServiceSettingsTest, TooLargeFileGivesDefaultsAndSaysWhy) {
  WriteFile("[services]\nTicketServiceBase=http://elsewhere.example\n");
  fs::resize_file(directory_ / kServiceSettingsFileName, kMaxSettingsFileBytes + 1);
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.TicketServiceBase, kTicketDefault);
  EXPECT_EQ(settings.FileProblem, "File too large: " + (directory_ / kServiceSettingsFileName).string() + " is over " +
                                      std::to_string(kMaxSettingsFileBytes) + " bytes; the built-in addresses apply");
}

struct FileCase {
  const char* Name;
  const char* Content;
  const char* Ticket;
  const char* Timetable;
};

class ServiceSettingsFileTest : public ServiceSettingsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ServiceSettingsFileTest, ReadsServicesSection) {
  WriteFile(GetParam().Content);
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.TicketServiceBase, GetParam().Ticket);
  EXPECT_EQ(settings.TimetableServiceBase, GetParam().Timetable);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ServiceSettingsFileTest,
    ::testing::Values(
        FileCase{"BothKeys",
                 "[services]\nTicketServiceBase=http://tickets.example:8080\n"
                 "TimetableServiceBase=http://times.example\n",
                 "http://tickets.example:8080", "http://times.example"},
        FileCase{"OneKeyKeepsOtherDefault", "[services]\nTimetableServiceBase=http://times.example\n",
                 kTicketDefault, "http://times.example"},
        FileCase{"NamesIgnoreCaseBlanksTrimmed",
                 "  [ SERVICES ]  \r\n  ticketservicebase  =  http://a.example  \r\n"
                 "TIMETABLESERVICEBASE=\thttp://b.example\t\r\n",
                 "http://a.example", "http://b.example"},
        FileCase{"OtherSectionsIgnored",
                 "TicketServiceBase=http://before.example\n[init]\nTicketServiceBase=http://init.example\n"
                 "[services]\nTimetableServiceBase=http://times.example\n[other]\n"
                 "TicketServiceBase=http://after.example\n",
                 kTicketDefault, "http://times.example"},
        FileCase{"CommentsSkipped",
                 "[services]\n;TicketServiceBase=http://semicolon.example\n"
                 "#TimetableServiceBase=http://hash.example\n",
                 kTicketDefault, kTimetableDefault},
        FileCase{"BrokenLinesIgnored",
                 "[services\nTicketServiceBase=http://open.example\n[services]\nTicketServiceBase\n"
                 "=http://nokey.example\ngarbage line\n]\nTimetableServiceBase=http://times.example\n",
                 kTicketDefault, "http://times.example"},
        FileCase{"TrailingSlashDropped",
                 "[services]\nTicketServiceBase=http://a.example/\nTimetableServiceBase=http://b.example//\n",
                 "http://a.example", "http://b.example"},
        FileCase{"NonHttpValuesKeepDefaults",
                 "[services]\nTicketServiceBase=https://secure.example\nTimetableServiceBase=\n",
                 kTicketDefault, kTimetableDefault},
        FileCase{"SchemeWithoutHostKeepsDefault",
                 "[services]\nTicketServiceBase=http://\nTimetableServiceBase=http:///path\n", kTicketDefault,
                 kTimetableDefault},
        FileCase{"AddressWithBlankKeepsDefault", "[services]\nTicketServiceBase=http://a b.example\n",
                 kTicketDefault, kTimetableDefault},
        FileCase{"UserPartOrPathKeepsDefault",
                 "[services]\nTicketServiceBase=http://u:p@a.example\nTimetableServiceBase=http://b.example/x\n",
                 kTicketDefault, kTimetableDefault},
        FileCase{"LaterValidLineWins",
                 "[services]\nTicketServiceBase=http://first.example\nTicketServiceBase=ftp://bad\n"
                 "TicketServiceBase=http://second.example\n",
                 "http://second.example", kTimetableDefault},
        FileCase{"ByteOrderMarkAndNoFinalNewline",
                 "\xEF\xBB\xBF[services]\nTicketServiceBase=http://a.example", "http://a.example",
                 kTimetableDefault},
        FileCase{"BinaryContent", "\x01\xFF\xFE[\x80]=\n\n=\n[", kTicketDefault, kTimetableDefault}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.Name); });

struct AddressCase {
  const char* value;
  const char* address;  // empty when refused
  const char* problem;  // a part of the reason
};

class ServiceAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddressTest, TakesOnlyHttpHostAndPort) {
  std::string problem;
  EXPECT_EQ(CheckServiceAddress(GetParam().value, problem), GetParam().address) << GetParam().value;
  EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << GetParam().value << ": " << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ServiceAddressTest,
    ::testing::Values(AddressCase{"http://127.0.0.1:18080", "http://127.0.0.1:18080", ""},
                      AddressCase{"HTTP://Tickets.Example/", "http://Tickets.Example", ""},
                      AddressCase{"http://[::1]:8080", "http://[::1]:8080", ""},
                      AddressCase{"http://a-b.example:65535//", "http://a-b.example:65535", ""},
                      AddressCase{"https://secure.example", "", "http://"},
                      AddressCase{"ftp://files.example", "", "http://"},
                      AddressCase{"tickets.example", "", "http://"},
                      AddressCase{"http://user:secret@tickets.example", "", "user part"},
                      AddressCase{"http://user@tickets.example", "", "user part"},
                      AddressCase{"http://tickets.example/TrainQuery", "", "path"},
                      AddressCase{"http://tickets.example?x=1", "", "query"},
                      AddressCase{"http://tickets.example#top", "", "fragment"},
                      AddressCase{"http://tickets.example:0", "", "port"},
                      AddressCase{"http://tickets.example:65536", "", "port"},
                      AddressCase{"http://tickets.example:80a", "", "port"},
                      AddressCase{"http://tickets.example:", "", "port"},
                      AddressCase{"http://", "", "no host"},
                      AddressCase{"http://:8080", "", "no host"},
                      AddressCase{"http://tick_ets.example", "", "host"},
                      AddressCase{"http://[::1", "", "host"},
                      AddressCase{"http://a b.example", "", "blank"}));

TEST(SiteAddressTest, SitesTakeHttpsAndPagesAPath) {
  struct Case {
    const char* value;
    const char* site;  // empty: refused as a site
    const char* page;  // empty: refused as a page
  };
  const Case cases[] = {
      {"https://www.12306.cn/", "https://www.12306.cn", "https://www.12306.cn/"},
      {"HTTP://a.example:8080", "http://a.example:8080", "http://a.example:8080"},
      {"https://a.example/download/x.htm?v=4", "", "https://a.example/download/x.htm?v=4"},
      {"https://u:p@a.example/", "", ""},
      {"https://a.example/a b", "", ""},
      {"ftp://a.example", "", ""},
      {"https://", "", ""},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(CheckSiteAddress(c.value, problem), c.site) << c.value;
    EXPECT_EQ(CheckPageAddress(c.value, problem), c.page) << c.value;
  }
  std::string problem;
  EXPECT_EQ(CheckServiceAddress("https://a.example", problem), "");  // the services speak http only
}

TEST(SiteAddressTest, HostOfDropsSchemePortAndPath) {
  const std::pair<const char*, const char*> cases[] = {{"https://www.12306.cn", "www.12306.cn"},
                                                       {"http://127.0.0.1:18080", "127.0.0.1"},
                                                       {"http://[::1]:80/x", "[::1]"},
                                                       {"https://a.example/b?c", "a.example"}};
  for (const auto& [address, host] : cases) EXPECT_EQ(HostOf(address), host);
}

TEST_F(ServiceSettingsTest, LinkAddressesComeFromTheFileToo) {
  WriteFile("[services]\ncustomerservicebase=https://kyfw.example\nGoogleMapsBase=http://maps.example/\n"
            "DownloadPageAddress=https://example.org/morvane/download.html\nBaiduMapsBase=https://u@map.example\n");
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.CustomerServiceBase, "https://kyfw.example");
  EXPECT_EQ(settings.GoogleMapsBase, "http://maps.example");
  EXPECT_EQ(settings.DownloadPageAddress, "https://example.org/morvane/download.html");
  EXPECT_EQ(settings.BaiduMapsBase, ServiceSettings{}.BaiduMapsBase);
  ASSERT_EQ(settings.Ignored.size(), 1u);
  EXPECT_EQ(settings.Ignored[0].Key, "BaiduMapsBase");
}

// The sites that are gone have no address until the file gives one; a value of the wrong form
// leaves the site unset.
TEST_F(ServiceSettingsTest, SitesWithoutAnAddressStayUnsetUntilTheFileSetsThem) {
  const ServiceSettings defaults;
  for (const std::string* unset : {&defaults.KuxunTicketsBase, &defaults.TrainTicketNetBase, &defaults.TrainNetBase,
                                   &defaults.RailTimetableNetBase, &defaults.JipinTimetableBase,
                                   &defaults.DownloadPageAddress}) {
    EXPECT_EQ(*unset, "");
  }
  WriteFile("[services]\nKuxunTicketsBase=https://kuxun.example/\nJipinTimetableBase=jipin.example\n"
            "DownloadPageAddress=\n");
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.KuxunTicketsBase, "https://kuxun.example");
  EXPECT_EQ(settings.JipinTimetableBase, "");
  EXPECT_EQ(settings.DownloadPageAddress, "");
  ASSERT_EQ(settings.Ignored.size(), 2u);
  EXPECT_EQ(settings.Ignored[0].Key, "JipinTimetableBase");
  EXPECT_EQ(settings.Ignored[1].Key, "DownloadPageAddress");
}

TEST_F(ServiceSettingsTest, IgnoredKeysAreListedWithTheirReason) {
  WriteFile("[services]\nTicketServiceBase=http://user:pw@tickets.example\nOther=1\n"
            "TimetableServiceBase=http://times.example/lieche\n");
  const ServiceSettings settings = LoadServiceSettings(directory_);
  EXPECT_EQ(settings.TicketServiceBase, kTicketDefault);
  EXPECT_EQ(settings.TimetableServiceBase, kTimetableDefault);
  ASSERT_EQ(settings.Ignored.size(), 2u);
  EXPECT_EQ(settings.Ignored[0].Key, "TicketServiceBase");
  EXPECT_NE(settings.Ignored[0].Reason.find("user part"), std::string::npos);
  EXPECT_EQ(settings.Ignored[1].Key, "TimetableServiceBase");
  EXPECT_NE(settings.Ignored[1].Reason.find("path"), std::string::npos);
}

// SaleOpens is a time of day; anything else keeps 08:00 and is named, a later good line wins.
TEST(SaleOpensSettingTest, ATimeOfDayOrTheDefault) {
  const struct {
    const char* lines;
    int opens;
    bool ignored;
  } cases[] = {
      {"", 8 * 60, false},
      {"SaleOpens=15:30\n", 15 * 60 + 30, false},
      {"saleopens = 00:00\n", 0, false},
      {"SaleOpens=23:59\n", 23 * 60 + 59, false},
      {"SaleOpens=24:00\n", 8 * 60, true},
      {"SaleOpens=8:00\n", 8 * 60, true},
      {"SaleOpens=08:60\n", 8 * 60, true},
      {"SaleOpens=0a:00\n", 8 * 60, true},
      {"SaleOpens=\n", 8 * 60, true},
      {"SaleOpens=nine\nSaleOpens=09:00\n", 9 * 60, true},
  };
  for (const auto& c : cases) {
    const ServiceSettings settings = ServiceSettingsFromText(std::string("[services]\n") + c.lines);
    EXPECT_EQ(settings.SaleOpens, c.opens) << c.lines;
    EXPECT_EQ(!settings.Ignored.empty(), c.ignored) << c.lines;
    if (c.ignored) {
      EXPECT_EQ(settings.Ignored.front().Key, "SaleOpens");
    }
  }
}

}  // namespace
}  // namespace morvane

namespace morvane {
namespace {

TEST(ServiceSettingsText, MinimumChangeIsWholeMinutesUpToSixHours) {
  EXPECT_FALSE(ServiceSettingsFromText("[services]\n").MinimumChangeMinutes);
  EXPECT_EQ(ServiceSettingsFromText("[services]\nMinimumChangeMinutes = 35\n").MinimumChangeMinutes, 35);
  for (const char* bad : {"361", "-1", "20 min", ""}) {
    const ServiceSettings settings =
        ServiceSettingsFromText(std::string("[services]\nMinimumChangeMinutes=") + bad + "\n");
    EXPECT_FALSE(settings.MinimumChangeMinutes) << bad;
    ASSERT_EQ(settings.Ignored.size(), 1u) << bad;
    EXPECT_EQ(settings.Ignored[0].Key, "MinimumChangeMinutes");
  }
}

}  // namespace
}  // namespace morvane
