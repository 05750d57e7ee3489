#include "web/scan_kernels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace morvane {
namespace {

// A small alphabet makes matches and near-matches dense; every start position and needle length
// up to 20 crosses the sixteen-byte blocks and the tail.
// size bytes drawn from alphabet by a fixed sequence, the same every run.
std::string TextFromAlphabet(std::string_view alphabet, std::size_t size, unsigned seed) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    text += alphabet[(seed >> 16) % alphabet.size()];
  }
  return text;
}

TEST(FindBytesTest, FindsWhatTheStandardSearchFinds) {
  const std::string text = TextFromAlphabet("ab<\xB1", 300, 12345);
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t start = 0; start + length <= text.size(); start += 7) {
      const std::string needle = text.substr(start, length);
      for (std::size_t from = 0; from <= text.size() + 1; from += 5) {
        ASSERT_EQ(FindBytes(text, needle, from), std::string_view(text).find(needle, from))
            << "needle length " << length << " from " << from;
      }
    }
  }
  EXPECT_EQ(FindBytes("abc", "abcd"), std::string_view::npos);
  EXPECT_EQ(FindBytes("", ""), 0u);
}

// Texts of every length around the 64-byte blocks, asked from every position, walking forward as
// a walk does and also jumping back inside the loaded block.
TEST(ByteMarksTest, FindsWhatAPlainWalkFinds) {
  const std::string text = TextFromAlphabet("a,;\xB1<-", 200, 777);
  for (const std::string_view bytes : {std::string_view(","), std::string_view(",;"), std::string_view("<#,;")}) {
    for (std::size_t size : {0, 1, 15, 16, 63, 64, 65, 127, 128, 129, 200}) {
      const std::string_view piece = std::string_view(text).substr(0, size);
      const auto plain = [&](std::size_t from) {
        std::size_t at = std::min(from, size);
        while (at < size && bytes.find(piece[at]) == std::string_view::npos) ++at;
        return at;
      };
      ByteMarks marks(piece, bytes);
      for (std::size_t from = 0; from <= size + 1; ++from) {
        ASSERT_EQ(marks.Next(from), plain(from)) << "bytes " << bytes << " size " << size << " from " << from;
        if (from % 3 == 0 && from >= 5) {
          ASSERT_EQ(marks.Next(from - 5), plain(from - 5)) << "back from " << from;
        }
      }
    }
  }
}

// Texts that share their first four bytes, one that ends where the input does, and inputs cut
// short inside a text.
TEST(LeadingTextIndexTest, FindsTheTextThatStartsAtAPosition) {
  const std::string_view texts[] = {"</row>", "</rows>", "<cell>", "#12#", " class=\"gridout\" long attribute"};
  const LeadingTextIndex index(texts);
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"</row>", 0},  {"</rows>x", 1},   {"</rowx", LeadingTextIndex::kNone}, {"<cell>", 2}, {"<cel", LeadingTextIndex::kNone},
      {"#12#", 3},    {"#12", LeadingTextIndex::kNone}, {" class=\"gridout\" long attribute", 4},
      {" class=\"gridout\" long attributE", LeadingTextIndex::kNone}, {"", LeadingTextIndex::kNone}};
  for (const auto& [text, expected] : cases) {
    const std::string input = "ab" + std::string(text);
    EXPECT_EQ(index.At(input, 2), expected) << text;
  }
  EXPECT_EQ(index.At("</row>", 7), LeadingTextIndex::kNone);  // behind the end
  const std::string_view beginning_of_another[] = {"</row>", "</row>s"};
  EXPECT_THROW(LeadingTextIndex{beginning_of_another}, std::invalid_argument);
  const std::string_view too_short[] = {"<a>"};
  EXPECT_THROW(LeadingTextIndex{too_short}, std::invalid_argument);
}

}  // namespace
}  // namespace morvane
