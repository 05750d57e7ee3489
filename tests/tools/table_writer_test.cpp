#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "query/table_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Cells given as working text must come out as the same cells given in UTF-8 do, also when the
// output passes the writer's buffer many times and cells need converting or escaping, and when a
// cell ends in the middle of a character (a tab-separated line is converted whole).
TEST(TableWriterTest, WritesWhatTheWholeTableWriterWrites) {
  const std::vector<std::string> captions = {"车次", "发站", "备注", "其他"};
  const std::string broken[] = {"\x81", "ab\xFE", "\x80", "\xFF\xA1", "\xD6\xD0\x81", "\xB1\x7F"};
  for (const std::size_t row_count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
    std::vector<std::vector<std::string>> work_rows;
    std::vector<TextRow> utf8_rows;
    for (std::size_t r = 0; r < row_count; ++r) {
      std::string caption = "K";  // appended: GCC 12 warns falsely on "K" + std::string
      caption += std::to_string(r);
      caption += "(北京-上海)";
      std::vector<std::string> cells = {AnsiFromUtf8(caption), "\"q\"\t\\", std::string(r % 3, '\x01'),
                                        broken[r % std::size(broken)]};
      if (r % 7 == 0) cells.resize(2);  // a short row
      TextRow utf8;
      for (const std::string& cell : cells) utf8.push_back(Utf8FromAnsi(cell));
      work_rows.push_back(std::move(cells));
      utf8_rows.push_back(std::move(utf8));
    }
    for (const OutputFormat format : {OutputFormat::kTsv, OutputFormat::kCsv}) {
      std::ostringstream whole;
      WriteTable(captions, utf8_rows, format, whole);
      std::ostringstream streamed;
      {
        TableWriter writer(captions, format, streamed);
        for (const auto& cells : work_rows) {
          const std::vector<std::string_view> views(cells.begin(), cells.end());
          writer.Row(views);
        }
      }
      EXPECT_EQ(streamed.str(), whole.str()) << row_count << " rows";
    }
  }
}

// What a service's text becomes on its way to a terminal.
TEST(TerminalSafeTest, BlanksForLineBreaksAndTabsReplacementCharacterForOtherControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"北京 K1 --", "北京 K1 --"},
      {"a\tb\nc\rd", "a b c d"},
      {"\x1B[2J\x1B]0;t\x07", "\xEF\xBF\xBD[2J\xEF\xBF\xBD]0;t\xEF\xBF\xBD"},
      {std::string("\0\x01\x1F\x7F", 4), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xC2\x9By\xC2\x85", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},  // C1: CSI, NEL
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},                // no controls: as it stands
  };
  for (const auto& [text, safe] : cases) EXPECT_EQ(TerminalSafe(text), safe) << text;
}

// A CSV field as RFC 4180 has it, with the terminal's replacements made first.
TEST(CsvFieldTest, QuotesWhatNeedsQuotingAndReplacesControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"北京", "北京"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\r\nb\tc", "a  b c"},
      {" both ", " both "},
      {"\x1B[2J\x07", "\xEF\xBF\xBD[2J\xEF\xBF\xBD"},
      {std::string("\0\x7F", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xC2\x9By", "x\xEF\xBF\xBDy"},  // C1: CSI
      {"\x1B,\"\n", "\"\xEF\xBF\xBD,\"\" \""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// A cell of many control bytes (more than a counter lane holds) still keeps the line's fields.
TEST(TerminalSafeTest, LongCellsOfControlsKeepTheFieldsOfTheLine) {
  const std::vector<std::string> captions = {"a", "b"};
  for (const std::size_t length : {std::size_t{15}, std::size_t{256}, std::size_t{4096 * 4 + 7}}) {
    const std::string cell(length, '\t');
    std::ostringstream out;
    {
      TableWriter writer(captions, OutputFormat::kTsv, out);
      const std::string_view cells[] = {cell, "x"};
      writer.Row(cells);
    }
    EXPECT_EQ(out.str(), "a\tb\n" + std::string(length, ' ') + "\tx\n") << length;
  }
}

// A line's control bytes are counted a block at a time, with the bytes behind the last whole block
// counted one by one: one control anywhere in a line, also past the point where the counters are
// emptied on a long line, sends the line to the replacing path; the bytes next to the controls'
// range are written as they are.
TEST(TableWriterTest, OneControlByteAnywhereInALineIsReplaced) {
  struct Byte {
    char byte;
    std::string written;
  };
  const Byte bytes[] = {
      {'\x00', kReplacement}, {'\x01', kReplacement}, {'\x1F', kReplacement}, {'\x7F', kReplacement},
      {'\n', " "},           {' ', " "},             {'~', "~"},
  };
  const std::vector<std::string> captions = {"a", "b"};
  for (const Byte& b : bytes) {
    for (const std::size_t tail : {std::size_t{0}, std::size_t{4200}}) {
      for (std::size_t at = 0; at < 48; ++at) {
        const std::string cell = std::string(at, 'a') + b.byte + std::string(tail, 'b');
        std::ostringstream out;
        {
          TableWriter writer(captions, OutputFormat::kTsv, out);
          const std::string_view cells[] = {cell, "x"};
          writer.Row(cells);
        }
        EXPECT_EQ(out.str(), "a\tb\n" + std::string(at, 'a') + b.written + std::string(tail, 'b') + "\tx\n")
            << "byte " << static_cast<int>(b.byte) << " at " << at << " tail " << tail;
      }
    }
  }
}

// Cells that a short row was completed with are empty views that hold no pointer, and a table
// may have no columns at all: a line is still written whole, and nothing reads or writes outside
// the cells and the line (the sanitizer build checks the copies).
TEST(TableWriterTest, EmptyViewsAndNoColumnsGiveWholeLines) {
  struct Case {
    const char* name;
    std::vector<std::string> captions;
    std::vector<std::string_view> cells;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty views between cells", {"a", "b", "c"}, {std::string_view(), "x", std::string_view()}, "a\tb\tc\n\tx\t\n"},
      {"only empty views", {"a", "b"}, {std::string_view(), std::string_view()}, "a\tb\n\t\n"},
      {"fewer cells than columns", {"a", "b", "c"}, {"x"}, "a\tb\tc\nx\t\t\n"},
      {"no columns", {}, {"x"}, "\n\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    {
      TableWriter writer(c.captions, OutputFormat::kTsv, out);
      writer.Row(c.cells);
    }
    EXPECT_EQ(out.str(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace morvane::cli
