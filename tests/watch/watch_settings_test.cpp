#include "watch/watch_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

StoredWatch Watch(const char* from_utf8, std::vector<std::string> trains, std::vector<std::size_t> classes,
                  long minimum, bool paused) {
  StoredWatch stored;
  stored.Watch.Date = {2031, 5, 5};
  stored.Watch.From = AnsiFromUtf8(from_utf8);
  stored.Watch.To = AnsiFromUtf8("上海");
  stored.Watch.Trains = std::move(trains);
  stored.Watch.SeatClasses = std::move(classes);
  stored.Watch.MinimumSeats = minimum;
  stored.Paused = paused;
  return stored;
}

void ExpectSame(const StoredWatch& a, const StoredWatch& b) {
  EXPECT_EQ(a.Watch.Date, b.Watch.Date);
  EXPECT_EQ(a.Watch.From, b.Watch.From);
  EXPECT_EQ(a.Watch.To, b.Watch.To);
  EXPECT_EQ(a.Watch.Trains, b.Watch.Trains);
  EXPECT_EQ(a.Watch.SeatClasses, b.Watch.SeatClasses);
  EXPECT_EQ(a.Watch.MinimumSeats, b.Watch.MinimumSeats);
  EXPECT_EQ(a.Paused, b.Paused);
}

// Watches come back as they were written, also with the separators and line breaks in a
// station text, and the file's other sections keep every byte.
TEST(WatchSettingsTest, WatchesSurviveTheFileAndLeaveTheRestAlone) {
  const std::vector<StoredWatch> watches = {
      Watch("北京", {"G1", "D5"}, {6, 8}, 2, false),
      Watch("北|京%2C,\r\n[init]", {}, {}, 1, true),
  };
  const std::string before = "[init]\r\nstart=长沙\r\narrive=\r\nexpand=1\r\n[other]\r\nkey=value\r\n";
  const std::string written = WithStoredWatches(before, watches);
  EXPECT_TRUE(written.starts_with(before)) << written;
  const StoredWatches read = ReadStoredWatches(written);
  EXPECT_TRUE(read.Dropped.empty());
  ASSERT_EQ(read.Watches.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) ExpectSame(read.Watches[i], watches[i]);
  EXPECT_EQ(IniValue(written, "init", "start"), "长沙");
  // Rewriting replaces the section where it stands; no watches left removes it.
  const std::string in_the_middle = "[init]\nstart=a\n[watch]\nwatch1=old\nwatch7=old\n[other]\nkey=value\n";
  EXPECT_EQ(WithStoredWatches(in_the_middle, {watches[0]}),
            "[init]\nstart=a\n[watch]\nwatch1=" + StoredWatchValue(watches[0]) + "\n[other]\nkey=value\n");
  EXPECT_EQ(WithStoredWatches(in_the_middle, {}), "[init]\nstart=a\n[other]\nkey=value\n");
  EXPECT_EQ(WithStoredWatches("", {}), "");
}

struct HeaderCase {
  const char* name;
  std::string line;
  bool opens_init;  // else a comment, so that the lines below it stay in the watch section
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.line); }

class WatchHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// A line after the watch section either opens [init] for the settings and the watches alike or
// for neither: a save of the watches keeps every line of another section, the header as written.
TEST_P(WatchHeaderTest, TheWatchesAndTheSettingsAgreeWhereASectionBegins) {
  const HeaderCase& c = GetParam();
  const std::string one = StoredWatchValue(Watch("北京", {"G1"}, {}, 1, false));
  const std::string two = StoredWatchValue(Watch("南京", {}, {6}, 2, true));
  const std::string start = AnsiFromUtf8("北京");
  const std::string tail = "\r\n[other]\r\nk=v";
  const std::string text =
      "; mine\r\n[watch]\r\nwatch1=" + one + "\r\n" + c.line + "\r\nstart=" + start + "\r\n" + tail;

  EXPECT_EQ(IniValue(text, "init", "start"), c.opens_init ? std::optional(start) : std::nullopt);
  const StoredWatches read = ReadStoredWatches(text);
  ASSERT_EQ(read.Watches.size(), 1u);
  EXPECT_EQ(read.Dropped, c.opens_init ? std::vector<std::string>{} : std::vector<std::string>{"start"});

  // A line in the watch section that does not read as a watch goes with the next save.
  const std::string kept = c.line + "\r\n" + (c.opens_init ? "start=" + start + "\r\n" : "") + tail;
  const std::string written = WithStoredWatches(text, {read.Watches[0], *StoredWatchOfValue(two)});
  EXPECT_EQ(written, "; mine\r\n[watch]\r\nwatch1=" + one + "\r\nwatch2=" + two + "\r\n" + kept);
  EXPECT_EQ(ReadStoredWatches(written).Watches.size(), 2u);
  EXPECT_EQ(WithStoredWatches(text, {}), c.opens_init ? "; mine\r\n" + kept : "; mine\r\n" + tail.substr(2));
}

INSTANTIATE_TEST_SUITE_P(Lines, WatchHeaderTest,
                         ::testing::Values(HeaderCase{"Plain", "[init]", true},
                                           HeaderCase{"CommentAfterTheHeader", "[init] ; last stations",
                                                      true},
                                           HeaderCase{"TextAfterTheHeader", "[init]x", true},
                                           HeaderCase{"BlanksAndCase", " \t[ INIT ]\t", true},
                                           HeaderCase{"NoClosingBracket", "[init", true},
                                           HeaderCase{"TwoClosingBrackets", "[init]]", true},
                                           HeaderCase{"LoneCrBeforeTheLineEnd", "[init]\r", true},
                                           HeaderCase{"CommentedOut", ";[init]", false},
                                           HeaderCase{"IndentedComment", "  ; [init]", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WatchHeaderForm {
  const char* name;
  std::string header;
};

void PrintTo(const WatchHeaderForm& form, std::ostream* out) {
  *out << ::testing::PrintToString(form.header);
}

class WatchSectionHeaderTest : public ::testing::TestWithParam<WatchHeaderForm> {};

// The watch section's own header, however written, is where the watches are read and written.
TEST_P(WatchSectionHeaderTest, WatchesAreReadAndWrittenUnderIt) {
  const std::string& header = GetParam().header;
  const std::string one = StoredWatchValue(Watch("北京", {"G1"}, {}, 1, false));
  const std::string two = StoredWatchValue(Watch("南京", {}, {6}, 2, true));
  const std::string text = "[init]\nstart=a\n" + header + "\n; mine\nwatch1=" + one + "\n\n[other]\nk=v\n";
  const StoredWatches read = ReadStoredWatches(text);
  ASSERT_EQ(read.Watches.size(), 1u);
  EXPECT_TRUE(read.Dropped.empty());
  EXPECT_EQ(IniValue(text, "init", "start"), "a");
  EXPECT_EQ(WithStoredWatches(text, {*StoredWatchOfValue(two)}),
            "[init]\nstart=a\n" + header + "\n; mine\nwatch1=" + two + "\n\n[other]\nk=v\n");
  EXPECT_EQ(WithStoredWatches(text, {}), "[init]\nstart=a\n[other]\nk=v\n");
}

INSTANTIATE_TEST_SUITE_P(Headers, WatchSectionHeaderTest,
                         ::testing::Values(WatchHeaderForm{"Plain", "[watch]"},
                                           WatchHeaderForm{"Case", "[ Watch ]"},
                                           WatchHeaderForm{"CommentAfterIt", "[watch] ; trains for May"},
                                           WatchHeaderForm{"NoClosingBracket", "\t[WATCH"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A watch that does not read is dropped by its key; the others are kept.
TEST(WatchSettingsTest, UnreadableWatchesAreDropped) {
  const std::string good = StoredWatchValue(Watch("北京", {}, {}, 1, false));
  const char* const bad[] = {
      "",
      "2031-05-05|a|b||||active",
      "2031-02-31|a|b|||1|active",
      "2031-05-05|a|b|||0|active",
      "2031-05-05|a|b||bunk|1|active",
      "2031-05-05|a|b|||1|sleeping",
      "2031-05-05|a%zz|b|||1|active",
      "2031-05-05|a%4|b|||1|active",
      "2031-05-05||b|||1|active",
      "2031-05-05|a|b|G1,,D5||1|active",
      "05/05/2031|a|b|||1|active",
      "2031-05-05|a|b|||1|active|extra",
  };
  std::string text = "[watch]\nwatch1=" + good + "\n";
  for (std::size_t i = 0; i < std::size(bad); ++i) text.append("bad").append(std::to_string(i)).append("=").append(bad[i]).append("\n");
  text += "no equals sign\n";
  const StoredWatches read = ReadStoredWatches(text);
  EXPECT_EQ(read.Watches.size(), 1u);
  EXPECT_EQ(read.Dropped.size(), std::size(bad) + 1);
}

}  // namespace
}  // namespace morvane
