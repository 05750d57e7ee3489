/*
 * Exercises the functions that read and rewrite the settings text, and those that read and write
 * the file itself. The text half is table-driven: a row holds a text and its expected result, and
 * whole strings are compared, so a changed line end or a lost comment fails the test. The file
 * half works in a temporary directory: a row's prepare function builds it, then the test notes
 * text, owners and entry count, writes, and compares again. Root passes permission checks that
 * stop other users, so several rows choose their setup or expected outcome by the effective user.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {
namespace {

struct ReadCase {
  // Becomes the last part of the test's name, so it has to be unique within its table and free of
  // blanks and punctuation.
  const char* name;
  std::string text;
  // nullopt means the key is not found; an empty string means it is there with nothing after the
  // equals sign. ReadInitSettings relies on the difference: a default replaces the first, not the
  // second.
  std::optional<std::string> start;
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheKeyInItsSectionOnly) { EXPECT_EQ(IniValue(GetParam().text, "init", "start"), GetParam().start); }

// The lookup asks for lower-case init and start, so "[ INIT ]" and "  Start =" match without
// regard to case or blanks. The value loses its outer blanks and the CR, and of two equal keys the
// first counts.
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
  // A replaced line is written anew in the caller's spelling: "Start = old" becomes "start=S",
  // without the blanks around the equals sign.
  EXPECT_EQ(WithIniValue(GetParam().before, "init", "start", "S"), GetParam().after);
}

// An added line takes the line end the text already uses, and CRLF when the text is empty. A last
// line without an end gets one first: "[init]\nx=1" becomes "[init]\nx=1\nstart=S\n", where plain
// appending would give "x=1start=S". In SectionHeaderEndsInALoneCr the header lacks its closing
// bracket and still counts as the section, so no second header is added.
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

using Lines = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Copies the parsed lines into pairs that compare as a whole, so order, number of lines and a
// missing as against an empty value all count in the tests.
Lines SectionLines(std::string_view text, std::string_view section) {
  Lines lines;
  for (const IniLine& line : IniSectionLines(text, section)) lines.emplace_back(line.Key, line.Value);
  return lines;
}

struct SectionReadCase {
  const char* name;
  std::string text;
  Lines lines;
};

class IniSectionReadTest : public ::testing::TestWithParam<SectionReadCase> {};

TEST_P(IniSectionReadTest, ReadsEveryLineOfTheSectionInOrder) {
  EXPECT_EQ(SectionLines(GetParam().text, "watch"), GetParam().lines);
}

// A section that appears twice reads as one, here b from the first place and then a from the
// second. A line splits at its first equals sign: "k=a=b" gives k and "a=b", "=v" gives an empty
// key, and a line without the sign is kept with no value. The header name must match in full, so
// [watchlist] is not taken for watch.
INSTANTIATE_TEST_SUITE_P(
    Files, IniSectionReadTest,
    ::testing::Values(
        SectionReadCase{"EveryPlaceOfTheSection", "[watch]\nb = 2 \r\n[other]\nx=9\n[ WATCH ] ; again\na=1\n",
                        Lines{{"b", "2"}, {"a", "1"}}},
        SectionReadCase{"CommentsAndBlanksAreNoLines", "[watch]\n; c=1\n\n \t\r\nk=\n", Lines{{"k", ""}}},
        SectionReadCase{"LinesWithoutAnEqualsSign", "[watch]\n  junk line \r\n=v\nk=a=b\n",
                        Lines{{"junk line", std::nullopt}, {"", "v"}, {"k", "a=b"}}},
        SectionReadCase{"OnlyItsOwnSection", "k=1\n[watchlist]\nk=2\n[watch\n", Lines{}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SectionWriteCase {
  const char* name;
  std::string before;
  bool empty;  // written without entries, else with a=1 and b=2
  std::string after;
};

class IniSectionWriteTest : public ::testing::TestWithParam<SectionWriteCase> {};

// The section's lines give way to the entries; every byte outside it stays.
TEST_P(IniSectionWriteTest, ReplacesTheSectionsLines) {
  const SectionWriteCase& c = GetParam();
  const std::vector<std::pair<std::string, std::string>> entries =
      c.empty ? std::vector<std::pair<std::string, std::string>>{}
              : std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}};
  const std::string written = WithIniSection(c.before, "watch", entries);
  EXPECT_EQ(written, c.after);
  EXPECT_EQ(SectionLines(written, "watch"), c.empty ? Lines{} : (Lines{{"a", "1"}, {"b", "2"}}));
  // A second write of the same entries must change nothing; otherwise blank lines or line ends
  // could pile up with repeated writes.
  EXPECT_EQ(WithIniSection(written, "watch", entries), written);
}

// The entries stand where the first key line stood: old=1 gives way to a=1 and b=2, while junk and
// old2=2 further down go and the comments and blank lines between them stay. Without a key line
// they follow the last non-blank line of the section. A later place of the same section goes
// whole, its comments included. With no entries every place of the section goes, header and all,
// and a text without the section comes back unchanged, even without a final line end.
INSTANTIATE_TEST_SUITE_P(
    Files, IniSectionWriteTest,
    ::testing::Values(
        SectionWriteCase{
            "InPlaceKeepingHeaderCommentsAndBlanks",
            "x=0\r\n[Watch] ; mine\r\n; note\r\nold=1\r\n\r\n; end\r\njunk\r\nold2=2\r\n\r\n[other]\r\nk=v",
            false, "x=0\r\n[Watch] ; mine\r\n; note\r\na=1\r\nb=2\r\n\r\n; end\r\n\r\n[other]\r\nk=v"},
        SectionWriteCase{"LaterPlacesGo", "[watch]\nold=1\n[other]\nk=v\n[WATCH]\nold=2\n; there\n", false,
                         "[watch]\na=1\nb=2\n[other]\nk=v\n"},
        SectionWriteCase{"AfterTheLastNonBlankLineOfASectionWithoutKeys", "[watch]\n; note\n\n[other]\n",
                         false, "[watch]\n; note\na=1\nb=2\n\n[other]\n"},
        SectionWriteCase{"KeysOutsideTheSectionStay", "old=1\n[watch]\n", false,
                         "old=1\n[watch]\na=1\nb=2\n"},
        SectionWriteCase{"AddedAtTheEnd", "[other]\r\nk=v", false,
                         "[other]\r\nk=v\r\n[watch]\r\na=1\r\nb=2\r\n"},
        SectionWriteCase{"NewFile", "", false, "[watch]\r\na=1\r\nb=2\r\n"},
        SectionWriteCase{"HeaderWithoutLineEnd", "[other]\nk=v\n[watch]", false,
                         "[other]\nk=v\n[watch]\na=1\nb=2\n"},
        SectionWriteCase{"CommentEndingInALoneCr", "[watch]\r\n; c\r", false,
                         "[watch]\r\n; c\r\na=1\r\nb=2\r\n"},
        SectionWriteCase{"KeyLineWithoutLineEnd", "[watch]\nold=1", false, "[watch]\na=1\nb=2\n"},
        SectionWriteCase{"RemovedWithItsCommentsEverywhere",
                         "[init]\nstart=a\n[watch]\n; c\nold=1\n\n[other]\nk=v\n[watch]\nold=2", true,
                         "[init]\nstart=a\n[other]\nk=v\n"},
        SectionWriteCase{"NothingToRemove", "[other]\nk=v", true, "[other]\nk=v"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InitSettingsTest, DefaultsForWhatIsMissingAndGbkValuesAsTheyStand) {
  const InitSettings defaults = ReadInitSettings("");
  EXPECT_EQ(defaults.Start, AnsiFromUtf8("长沙"));
  EXPECT_EQ(defaults.Arrive, AnsiFromUtf8("上海"));
  EXPECT_EQ(defaults.Expand, "1");

  // The file's bytes are already in the working code page and must come back unconverted. The key
  // arrive is present, so it stays empty instead of falling back to its default, while the absent
  // expand still reads as 1.
  const std::string file = "[init]\r\nstart=" + AnsiFromUtf8("北京") + "\r\narrive=\r\n";
  const InitSettings read = ReadInitSettings(file);
  EXPECT_EQ(read.Start, AnsiFromUtf8("北京"));
  EXPECT_EQ(read.Arrive, "");
  EXPECT_EQ(read.Expand, "1");

  // The three values are start, arrive and expand. The existing arrive is replaced on its own
  // line; the two missing keys follow the section's last line, start before expand.
  EXPECT_EQ(WithInitSettings("[init]\r\narrive=x\r\n", {"a", "b", "0"}), "[init]\r\narrive=b\r\nstart=a\r\nexpand=0\r\n");
}

namespace fs = std::filesystem;

fs::path MakeTemporaryDirectory() {
  std::string pattern = (fs::temp_directory_path() / "morvane_ini_XXXXXX").string();
  // mkdtemp overwrites the six X in place, so it needs a writable buffer; the length stays the
  // same and the string remains valid.
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Counts direct entries alone, a subdirectory as one. A file made inside a subdirectory does not
// show here and has to be looked for by its own path.
std::size_t EntriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), {}));
}

mode_t ModeOf(const fs::path& file) {
  // stat follows a symbolic link, so this gives the mode of the file behind it. The mask drops the
  // file type and keeps the permission, setuid, setgid and sticky bits.
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_mode & 07777;
}

std::pair<uid_t, gid_t> OwnersOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return {status.st_uid, status.st_gid};
}

void WriteFile(const fs::path& file, const std::string& text, mode_t mode = 0644) {
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the mode changes. Setting the mode afterwards also gets round the umask and allows read-only
  // files.
  std::ofstream(file, std::ios::binary) << text;
  ::chmod(file.c_str(), mode);
}

// Writes as a user without privileges: root would pass every permission check. Run as root, the
// write happens in a child process that has become "nobody"; true when it succeeded.
bool WriteAsPlainUser(const fs::path& file, std::string_view text) {
  if (::geteuid() != 0) {
    try {
      WriteTextFileInPlace(file, text);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }
  const pid_t child = ::fork();
  // The child reports through its exit code: 0 for written, 1 for refused, 2 when it could not
  // change user. It leaves by _exit, because returning would run the rest of the test, including
  // TearDown, a second time.
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    try {
      WriteTextFileInPlace(file, text);
    } catch (const std::runtime_error&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the user set on the file stays: where the write lands, its mode, the link, the directory's
// entries; a failure changes nothing and leaves nothing behind.
struct FileWriteCase {
  const char* name;
  // Prepares the directory; gives the file the program writes to.
  std::function<fs::path(const fs::path& directory)> prepare;
  bool succeeds;
  // Differs from the written path where that is a link. In a failing row it names what must stay
  // as it was.
  std::string lands_in;  // the file that then holds the text, relative to the directory
  // Not looked at when lands_in does not exist after the write, hence the 0 in such rows.
  mode_t mode;           // its mode afterwards
  bool as_plain_user = false;
};

// A fresh directory for each test, removed afterwards whatever the test made of its mode.
class SettingsFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // A row may leave the directory at 0555, where a plain user cannot unlink entries, so
    // remove_all needs the permissions back first.
    fs::permissions(directory_, fs::perms::owner_all);
    fs::remove_all(directory_);
  }
  fs::path directory_ = MakeTemporaryDirectory();
};

// The parameter comes in through WithParamInterface because SettingsFileTest is already a Test and
// also serves the tests without parameters.
class SettingsFileWriteTest : public SettingsFileTest, public ::testing::WithParamInterface<FileWriteCase> {};

TEST_P(SettingsFileWriteTest, KeepsWhatTheUserSet) {
  const FileWriteCase& c = GetParam();
  // Has to run before the readings below, which describe the directory it built and are compared
  // again after the write.
  const fs::path file = c.prepare(directory_);
  const fs::path lands_in = directory_ / c.lands_in;
  // Also called where lands_in is a directory or a FIFO; whatever the answer is there, a failed
  // write must leave it the same.
  const std::optional<std::string> old_text = ReadTextFile(lands_in);
  const std::size_t entries = EntriesIn(directory_);
  const bool link = fs::is_symlink(file);
  // A file that does not exist yet has no owners to keep, so the effective user and group of this
  // process are expected.
  const auto owners = fs::exists(lands_in) ? OwnersOf(lands_in) : std::pair<uid_t, gid_t>(::geteuid(), ::getegid());

  bool succeeded = false;
  if (c.as_plain_user) {
    succeeded = WriteAsPlainUser(file, "[init]\r\nstart=new\r\n");
  } else {
    try {
      WriteTextFileInPlace(file, "[init]\r\nstart=new\r\n");
      succeeded = true;
    } catch (const std::runtime_error& failure) {
      // The message names the path as it was given; for a link that is the link, not its target.
      EXPECT_EQ(std::string(failure.what()), "Unable to write to " + file.string());
    }
  }

  EXPECT_EQ(succeeded, c.succeeds);
  EXPECT_EQ(ReadTextFile(lands_in), c.succeeds ? std::optional<std::string>("[init]\r\nstart=new\r\n") : old_text);
  if (fs::exists(lands_in)) {
    EXPECT_EQ(ModeOf(lands_in), c.mode);
    EXPECT_EQ(OwnersOf(lands_in), owners) << "owner or group changed";
  }
  EXPECT_EQ(fs::is_symlink(file), link);
  // The count grows by one just when a successful write made the file, from 0 to 1 in
  // NewFileGetsTheUsualMode. Overwriting and failing leave it alone, so a temporary file left
  // behind shows up here.
  EXPECT_EQ(EntriesIn(directory_), entries + (c.succeeds && !old_text ? 1 : 0)) << "a file left behind or lost";
}

mode_t NewFileMode() {
  // The umask can be read only by setting it, so it is cleared and put back at once. With 022 the
  // result is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Expectations that call geteuid or NewFileMode are worked out while the table is built, before
// the tests run. The user and the umask therefore have to stay the same until then;
// WriteAsPlainUser changes the user in a child process alone.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileWriteTest,
    ::testing::Values(
        FileWriteCase{"NewFileGetsTheUsualMode", [](const fs::path& d) { return d / "init.ini"; }, true, "init.ini",
                      NewFileMode()},
        FileWriteCase{"LongerTextOverAShorterFile",
                      [](const fs::path& d) {
                        WriteFile(d / "init.ini", "x");
                        return d / "init.ini";
                      },
                      true, "init.ini", 0644},
        FileWriteCase{"ShorterTextOverALongerFile",
                      [](const fs::path& d) {
                        // The new text has 19 bytes. If the file were not cut to that length, 4077
                        // of the old x would follow it.
                        WriteFile(d / "init.ini", std::string(4096, 'x'));
                        return d / "init.ini";
                      },
                      true, "init.ini", 0644},
        FileWriteCase{"ModeAndGroupKept",
                      [](const fs::path& d) {
                        // 0604 differs from the 0644 a new file gets under umask 022, so putting a
                        // new file in place of the old one would be noticed.
                        WriteFile(d / "init.ini", "old", 0604);
                        // Another group than a new file would get, where the user may set one.
                        if (::geteuid() == 0) ::chown((d / "init.ini").c_str(), static_cast<uid_t>(-1), 65534);
                        return d / "init.ini";
                      },
                      true, "init.ini", 0604},
        FileWriteCase{"ReadOnlyFileFails",
                      [](const fs::path& d) {
                        // This row is written as the current user even when that is root, whom the
                        // system would let write. The refusal therefore has to come from the
                        // writer looking at the mode itself.
                        WriteFile(d / "init.ini", "old", 0444);
                        return d / "init.ini";
                      },
                      false, "init.ini", 0444},
        FileWriteCase{"SymbolicLinkWrittenThrough",
                      [](const fs::path& d) {
                        fs::create_directory(d / "elsewhere");
                        WriteFile(d / "elsewhere" / "settings.ini", "old", 0600);
                        // A relative target is resolved from the directory that holds the link,
                        // not from the working directory.
                        fs::create_symlink("elsewhere/settings.ini", d / "init.ini");
                        return d / "init.ini";
                      },
                      true, "elsewhere/settings.ini", 0600},
        FileWriteCase{"LinkToAReadOnlyFileFails",
                      [](const fs::path& d) {
                        WriteFile(d / "target.ini", "old", 0444);
                        fs::create_symlink("target.ini", d / "init.ini");
                        return d / "init.ini";
                      },
                      false, "target.ini", 0444},
        // A link that points nowhere would make a file wherever it points.
        FileWriteCase{"DanglingLinkFailsAndMakesNoFile",
                      [](const fs::path& d) {
                        fs::create_symlink("elsewhere/made.ini", d / "init.ini");
                        // With the directory in place, an ordinary creating open through the link
                        // would succeed and make made.ini, so the failure does not come from a
                        // missing directory.
                        fs::create_directory(d / "elsewhere");
                        return d / "init.ini";
                      },
                      false, "elsewhere/made.ini", 0},
        // Written through as root, another user's link would let that user choose what root writes.
        FileWriteCase{"LinkToAnotherUsersFileFails",
                      [](const fs::path& d) {
                        // Mode 0666 lets everyone write, so the mode is not what stops root. A
                        // plain user cannot give the file away, so it stays their own and the
                        // write is expected to succeed.
                        WriteFile(d / "theirs.ini", "old", 0666);
                        if (::geteuid() == 0) {
                          EXPECT_EQ(::chown((d / "theirs.ini").c_str(), 65534, 65534), 0);
                        }
                        fs::create_symlink("theirs.ini", d / "init.ini");
                        return d / "init.ini";
                      },
                      ::geteuid() != 0, "theirs.ini", 0666},
        FileWriteCase{"LinkToADirectoryFails",
                      [](const fs::path& d) {
                        fs::create_directory(d / "folder");
                        fs::create_symlink("folder", d / "init.ini");
                        return d / "init.ini";
                      },
                      false, "folder", 0755},
        FileWriteCase{"WritableFileInAReadOnlyDirectory",
                      [](const fs::path& d) {
                        // Writing in place needs write permission on the file and just search
                        // permission on the directory. A writer that made a temporary file beside
                        // it and renamed that would fail here.
                        WriteFile(d / "init.ini", "old", 0666);
                        // Root writes anywhere; the write runs as nobody then, who may only
                        // enter the directory.
                        if (::geteuid() == 0) {
                          // mkdtemp makes the directory 0700, which would keep nobody out, so it
                          // is opened to 0755 below. As the file's owner, nobody may then write it
                          // at 0644.
                          EXPECT_EQ(::chown((d / "init.ini").c_str(), 65534, 65534), 0);
                          ::chmod((d / "init.ini").c_str(), 0644);
                          ::chmod(d.c_str(), 0755);
                        } else {
                          ::chmod(d.c_str(), 0555);
                        }
                        return d / "init.ini";
                      },
                      true, "init.ini", static_cast<mode_t>(::geteuid() == 0 ? 0644 : 0666), true},
        FileWriteCase{"NoNewFileInAReadOnlyDirectory",
                      [](const fs::path& d) {
                        ::chmod(d.c_str(), ::geteuid() == 0 ? 0755 : 0555);
                        // Either way the writing user may enter the directory but not add to it:
                        // nobody does not own the 0755 one, and a plain user has no write bit at
                        // 0555.
                        return d / "init.ini";
                      },
                      false, "init.ini", 0, true},
        FileWriteCase{"DirectoryInPlaceOfTheFile",
                      [](const fs::path& d) {
                        fs::create_directory(d / "init.ini");
                        return d / "init.ini";
                      },
                      false, "init.ini", 0755},
        FileWriteCase{"CurrentDirectoryThatIsNoDirectory",
                      [](const fs::path& d) {
                        // The parent in the returned path is a regular file, so nothing can be
                        // opened below it; lands_in points at that file to show that its x
                        // survives.
                        WriteFile(d / "plain", "x");
                        return d / "plain" / "init.ini";
                      },
                      false, "plain", 0644},
        // A FIFO would hold the program until someone reads it.
        FileWriteCase{"FifoInPlaceOfTheFile",
                      [](const fs::path& d) {
                        // The test also reads lands_in, so ReadTextFile has to come back from the
                        // FIFO without waiting for a writer.
                        EXPECT_EQ(::mkfifo((d / "init.ini").c_str(), 0644), 0);
                        return d / "init.ini";
                      },
                      false, "init.ini", 0644}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills during the write: the file-size limit makes the reservation fail the same way.
TEST_F(SettingsFileTest, DiskFullKeepsTheOldFileAndLeavesNoNewOne) {
  const auto file = directory_ / kSettingsFileName;
  const auto new_file = directory_ / "second.ini";
  WriteTextFileInPlace(file, "old");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the call fail with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit goes down. The hard limit stays, so that a process without privileges can
  // raise the soft one again.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // 65536 bytes against a limit of 1024. The old text survives only if the file is not cut before
  // the room for the new text is certain.
  EXPECT_THROW(WriteTextFileInPlace(file, std::string(64 * 1024, 'x')), std::runtime_error);
  // Here the file is made by the failing write itself and has to be gone again, which the entry
  // count at the end checks.
  EXPECT_THROW(WriteTextFileInPlace(new_file, std::string(64 * 1024, 'x')), std::runtime_error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  // The limit and the handler belong to the whole process, so both are restored before the checks
  // and before later tests run.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(ReadTextFile(file), std::string("old"));
  EXPECT_EQ(EntriesIn(directory_), 1u);
}

TEST_F(SettingsFileTest, ReadsUpToItsLimitAndRefusesALargerFile) {
  const auto file = directory_ / kSettingsFileName;
  WriteFile(file, std::string(10, 'x'));
  // The limit is inclusive: 10 bytes pass at 10 and are refused at 9, by an exception and not by a
  // shortened text.
  EXPECT_EQ(ReadTextFile(file, 10), std::string(10, 'x'));
  EXPECT_THROW(ReadTextFile(file, 9), FileTooLarge);
  // A sparse file of a hundred gigabytes costs nothing to refuse.
  fs::resize_file(file, std::uintmax_t{100} << 30);
  EXPECT_THROW(ReadTextFile(file), FileTooLarge);
}

// The names a user gives copies of the file, and names a temporary file of an editor could have,
// stay untouched by a write, whatever they hold.
TEST_F(SettingsFileTest, FilesBesideTheSettingsFileSurviveAWrite) {
  const auto file = directory_ / kSettingsFileName;
  const std::vector<std::string> names = {"init.ini.backup", "init.ini.202412", "init.ini.Ab3xYz", "init.ini.000000",
                                          "init.ini.bak", "other.ini.Ab3xYz"};
  for (const std::string& name : names) WriteFile(directory_ / name, "mine " + name);
  // The first write creates the settings file and the second overwrites it, so both ways are tried
  // beside the other names.
  WriteTextFileInPlace(file, "[init]\r\nstart=new\r\n");
  WriteTextFileInPlace(file, "[init]\r\nstart=again\r\n");
  for (const std::string& name : names) EXPECT_EQ(ReadTextFile(directory_ / name), "mine " + name) << name;
  EXPECT_EQ(EntriesIn(directory_), names.size() + 1);
}

// A directory name that is no UTF-8 (a GBK name, say) shows in the message with "?" for the bytes
// that cannot be shown, instead of an empty name.
TEST_F(SettingsFileTest, MessageShowsANameThatIsNoUtf8) {
  const fs::path gbk_name = directory_ / "\xB1\xB1\xBE\xA9";
  // A regular file under this name makes the write below it fail, which brings the name into the
  // message. Each of its four bytes is expected as one question mark.
  WriteFile(gbk_name, "not a directory");
  try {
    WriteTextFileInPlace(gbk_name / kSettingsFileName, "x");
    FAIL() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "Unable to write to " + directory_.string() + "/" + std::string(4, '?') + "/init.ini");
  }
}

}  // namespace
}  // namespace morvane
