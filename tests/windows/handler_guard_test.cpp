// The general error report that catches what no handler caught.

#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>

#include "platform/handler_guard.h"
#include "platform/recording_seams.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

// The tests check the text of the general error report and when RunHandler shows it, with recorded
// dialogs in place of real boxes. A table covers the closing full stop; two tests run a handler
// that throws and one that succeeds.
struct ReportCase {
  const char* failure;
  const char* shown;
};

class ErrorReportTextTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportTextTest, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
  EXPECT_EQ(ErrorReportText(QString::fromUtf8(GetParam().failure)), QString::fromUtf8(GetParam().shown));
}

// The last character is compared with the full stop: "!" and "-" sort before it and get none,
// while "4" and 败 sort after it and do. An empty text stays empty.
INSTANTIATE_TEST_SUITE_P(HandlerGuard, ErrorReportTextTest,
                         ::testing::Values(ReportCase{"Unable to write to /x/init.ini", "Unable to write to /x/init.ini."},
                                           ReportCase{"Done.", "Done."}, ReportCase{"Stop!", "Stop!"},
                                           ReportCase{"a-", "a-"}, ReportCase{"code 404", "code 404."},
                                           ReportCase{"写入失败", "写入失败."}, ReportCase{"", ""}));

TEST(HandlerGuardTest, ShowsAnEscapedFailureAsAnErrorTitledWithTheApplication) {
  RecordingDialogs dialogs;
  // The exception carries its text in the ANSI encoding, and the box must show it decoded.
  RunHandler(dialogs, [] { throw std::runtime_error(AnsiFromUtf8("剪贴板被占用")); });
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, RecordingDialogs::Kind::Error);
  EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Morvane"));
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8("剪贴板被占用."));
}

TEST(HandlerGuardTest, AHandlerThatSucceedsShowsNothing) {
  RecordingDialogs dialogs;
  bool ran = false;
  RunHandler(dialogs, [&ran] { ran = true; });
  // Shows that the handler ran, so the missing box means success.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace morvane
