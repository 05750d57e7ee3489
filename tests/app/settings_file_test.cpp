/*
 * Checks reading and changing settings kept as INI text, and the file access below them. The INI
 * tests work on strings alone. The file tests each get a fresh temporary directory, and provoke
 * failing writes to see that these throw, keep an old file's contents and leave no temporary file
 * behind.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "web/text_primitives.h"

namespace morvane {
namespace {

// An absent key is nullopt and a key with nothing after its equals sign is an empty string; the
// cases keep the two apart. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct ReadCase {
  const char* name;
  std::string text;
  std::optional<std::string> start;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheKeyInItsSectionOnly) { EXPECT_EQ(IniValue(GetParam().text, "init", "start"), GetParam().start); }

// Section and key match in either case and blanks around names and values are dropped, so "  Start
// =  北京 " under "[ INIT ]" gives 北京. Of two equal keys the first counts.
INSTANTIATE_TEST_SUITE_P(
    Files, IniReadTest,
    ::testing::Values(ReadCase{"Plain", "[init]\nstart=北京\n", std::string("北京")},
                      ReadCase{"CrLfAndBlanks", "[ INIT ]\r\n  Start =  北京 \r\n", std::string("北京")},
                      ReadCase{"PresentButEmpty", "[init]\r\nstart=\r\n", std::string()},
                      ReadCase{"OutsideItsSection", "start=北京\n[other]\nstart=上海\n", std::nullopt},
                      ReadCase{"CommentedOut", "[init]\n;start=北京\n", std::nullopt},
                      ReadCase{"FirstOfTwo", "[init]\nstart=a\nstart=b\n", std::string("a")},
                      ReadCase{"NoFinalLineEnd", "[init]\nstart=x", std::string("x")},
                      ReadCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  std::string before;
  std::string after;  // with start=S
};

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Every byte but the written key's line stays as it was.
TEST_P(IniWriteTest, SetsTheKeyAndKeepsEverythingElse) {
  EXPECT_EQ(WithIniValue(GetParam().before, "init", "start", "S"), GetParam().after);
}

// A found key has its whole line rewritten, "Start = old" becoming "start=S", with its line end
// kept. A new key goes after the section's last filled line, ahead of the blank line before the
// next section. Added lines take the line end the file already uses, and CR LF in an empty file.
INSTANTIATE_TEST_SUITE_P(
    Files, IniWriteTest,
    ::testing::Values(
        WriteCase{"ReplacesTheLineKeepingCrLf", "; mine\r\n[init]\r\nStart = old\r\nx=1\r\n[other]\r\nk=v\r\n",
                  "; mine\r\n[init]\r\nstart=S\r\nx=1\r\n[other]\r\nk=v\r\n"},
        WriteCase{"AddsAfterTheSectionsLastLine", "[init]\nx=1\n\n[other]\nk=v\n", "[init]\nx=1\nstart=S\n\n[other]\nk=v\n"},
        WriteCase{"AddsTheSectionAtTheEnd", "[other]\r\nk=v", "[other]\r\nk=v\r\n[init]\r\nstart=S\r\n"},
        WriteCase{"NewFile", "", "[init]\r\nstart=S\r\n"},
        WriteCase{"SectionAtTheEndWithoutLineEnd", "[init]\nx=1", "[init]\nx=1\nstart=S\n"},
        // A last line ending in a lone CR keeps its value: only the LF is added.
        WriteCase{"LastLineEndsInALoneCr", "[init]\r\nx=a\r", "[init]\r\nx=a\r\nstart=S\r\n"},
        WriteCase{"SectionHeaderEndsInALoneCr", "[init\r", "[init\r\nstart=S\r\n"},
        WriteCase{"OtherSectionEndsInALoneCr", "[other]\nk=v\r", "[other]\nk=v\r\n[init]\nstart=S\n"},
        WriteCase{"KeyOutsideTheSectionIsNotTouched", "start=out\n[init]\n", "start=out\n[init]\nstart=S\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A default stands in only for a missing key: the empty arrive below stays empty and does not
// become 上海, while the absent expand reads as "1".
TEST(InitSettingsTest, DefaultsForWhatIsMissingAndGbkValuesAsTheyStand) {
  const InitSettings defaults = ReadInitSettings("");
  EXPECT_EQ(defaults.Start, AnsiFromUtf8("长沙"));
  EXPECT_EQ(defaults.Arrive, AnsiFromUtf8("上海"));
  EXPECT_EQ(defaults.Expand, "1");

  const std::string file = "[init]\r\nstart=" + AnsiFromUtf8("北京") + "\r\narrive=\r\n";
  const InitSettings read = ReadInitSettings(file);
  EXPECT_EQ(read.Start, AnsiFromUtf8("北京"));
  EXPECT_EQ(read.Arrive, "");
  EXPECT_EQ(read.Expand, "1");

  // The three values are start, arrive and expand. The existing arrive line is changed where it
  // stands; the two missing keys are added after it in that order.
  EXPECT_EQ(WithInitSettings("[init]\r\narrive=x\r\n", {"a", "b", "0"}), "[init]\r\narrive=b\r\nstart=a\r\nexpand=0\r\n");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so it needs a writable buffer, and pattern
    // holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane_ini_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    // A test may have taken away the write permission, without which the directory's entries could
    // not be removed.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path directory_;
};

TEST_F(SettingsFileTest, WritesAtomicallyAndReadsBack) {
  const auto file = directory_ / kSettingsFileName;
  // A missing file reads as no value, not as empty text.
  EXPECT_FALSE(ReadTextFile(file).has_value());
  WriteTextFileAtomically(file, "[init]\r\nstart=x\r\n");
  EXPECT_EQ(ReadTextFile(file), std::string("[init]\r\nstart=x\r\n"));
  // Shorter than the first text, so a leftover tail of the old contents would show.
  WriteTextFileAtomically(file, "second");
  EXPECT_EQ(ReadTextFile(file), std::string("second"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);  // no temporary left
}

TEST_F(SettingsFileTest, UnwritableDirectoryKeepsTheOldFileAndNamesTheFile) {
  // Permissions do not stop root, so the write would succeed and the test would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  const auto file = directory_ / kSettingsFileName;
  WriteTextFileAtomically(file, "old");
  // Read and execute stay, so the old file can still be opened for the check at the end.
  std::filesystem::permissions(directory_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  try {
    WriteTextFileAtomically(file, "new");
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "Unable to write to " + file.string());
  }
  EXPECT_EQ(ReadTextFile(file), std::string("old"));
}

// A disk that fills during the write: the file-size limit makes write() fail the same way.
TEST_F(SettingsFileTest, DiskFullDuringTheWriteKeepsTheOldFile) {
  const auto file = directory_ / kSettingsFileName;
  WriteTextFileAtomically(file, "old");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process; when it is ignored,
  // write() returns an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, as a process without privileges may raise that again up to the
  // hard one. The limit holds for the whole process, so it is restored before anything else is
  // checked.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(WriteTextFileAtomically(file, std::string(64 * 1024, 'x')), std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(ReadTextFile(file), std::string("old"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
}

// A plain file stands where the directory should be, which fails for root too, so this test needs
// no skip.
TEST_F(SettingsFileTest, CurrentDirectoryThatIsNoDirectory) {
  const auto not_a_directory = directory_ / "plain";
  std::ofstream(not_a_directory) << "x";
  const auto file = not_a_directory / kSettingsFileName;
  try {
    WriteTextFileAtomically(file, "new");
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "Unable to write to " + file.string());
  }
}

// The one entry counted at the end is the directory itself: the failed write left nothing beside
// it.
TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFile) {
  const auto file = directory_ / kSettingsFileName;
  std::filesystem::create_directory(file);
  EXPECT_FALSE(ReadTextFile(file).has_value());
  EXPECT_THROW(WriteTextFileAtomically(file, "x"), std::runtime_error);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1);
}

}  // namespace
}  // namespace morvane
