#include "web/scan_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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


// The lengths around the block edges that every block scan below is tried with.
constexpr std::size_t kEdgeSizes[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 130};

// The marks a plain loop finds: every position of text holding one of bytes.
std::vector<std::size_t> PlainMarks(std::string_view text, std::string_view bytes) {
  std::vector<std::size_t> marks;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (bytes.find(text[at]) != std::string_view::npos) marks.push_back(at);
  }
  return marks;
}

// One mark at every position, in texts of every edge length: the bit of each block, Next from
// every position, and no mark past the end, also for a zero byte, which is what a short last
// block is filled with.
TEST(ByteMarksTest, FindsAMarkAtEveryPositionOfEveryBlock) {
  for (const std::string_view bytes : {std::string_view("<"), std::string_view("\0", 1), std::string_view("<#,;")}) {
    for (const std::size_t size : kEdgeSizes) {
      for (std::size_t mark = 0; mark <= size; ++mark) {  // mark == size: no mark at all
        std::string text(size, 'a');
        if (mark < size) text[mark] = bytes.back();
        ByteMarks marks(text, bytes);
        for (std::size_t block = 0; block * 64 < size; ++block) {
          const std::uint64_t expected = mark < size && mark / 64 == block ? std::uint64_t{1} << (mark % 64) : 0;
          ASSERT_EQ(marks.MarksInBlock(block), expected) << "size " << size << " mark " << mark << " block " << block;
        }
        for (std::size_t from = 0; from <= size; ++from) {
          ASSERT_EQ(marks.Next(from), from <= mark ? mark : size) << "size " << size << " mark " << mark;
        }
      }
    }
  }
  EXPECT_THROW(ByteMarks("text", ""), std::invalid_argument);
  EXPECT_THROW(ByteMarks("text", "abcde"), std::invalid_argument);
}

// A walk that takes some marks with long texts behind them (past one or more blocks) meets the
// marks a plain loop over every mark meets, in the same order and from the same reading.
TEST(ByteMarksTest, TakesTheMarksAPlainWalkTakes) {
  const std::string text = TextFromAlphabet("a,;<aaaaaaaaaa", 400, 99);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                 std::size_t{130}, text.size()}) {
    const std::string_view piece = std::string_view(text).substr(0, size);
    for (const std::size_t jump : {1, 2, 63, 64, 65, 150}) {
      // Every third mark takes jump bytes, the others just themselves.
      const auto reading_after = [&](std::size_t at) { return std::min(size, at % 3 == 0 ? at + jump : at + 1); };
      std::vector<std::pair<std::size_t, std::size_t>> plain;
      std::size_t plain_read = 0;
      for (const std::size_t at : PlainMarks(piece, ",;<")) {
        if (at < plain_read) continue;
        plain.emplace_back(plain_read, at);
        plain_read = reading_after(at);
      }
      std::vector<std::pair<std::size_t, std::size_t>> taken;
      ByteMarks marks(piece, ",;<");
      const std::size_t read = marks.TakeInOrder([&](std::size_t from, std::size_t at) {
        taken.emplace_back(from, at);
        return reading_after(at);
      });
      EXPECT_EQ(taken, plain) << "size " << size << " jump " << jump;
      EXPECT_EQ(read, plain_read) << "size " << size << " jump " << jump;
    }
  }
}

// Neighbouring marks that a plain loop pairs: the next mark at most max_distance behind.
std::vector<std::pair<std::size_t, std::size_t>> PlainClosePairs(std::string_view text, std::string_view bytes,
                                                                 std::size_t max_distance) {
  const std::vector<std::size_t> marks = PlainMarks(text, bytes);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
    if (marks[k + 1] - marks[k] <= max_distance) pairs.emplace_back(marks[k], marks[k + 1]);
  }
  return pairs;
}

std::vector<std::pair<std::size_t, std::size_t>> ClosePairs(std::string_view text, std::string_view bytes,
                                                            std::size_t max_distance) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  ForEachCloseMarkPair(text, bytes, max_distance, [&](std::size_t at, std::size_t next) { pairs.emplace_back(at, next); });
  return pairs;
}

// Two marks at every distance up to nine, the first at every position around the block edge of
// 64, so that pairs lie within a block, across it, and at its last bit; then texts dense in marks.
TEST(ForEachCloseMarkPairTest, PairsWhatAPlainLoopPairs) {
  for (std::size_t max_distance = 1; max_distance <= 8; ++max_distance) {
    for (std::size_t first = 50; first < 80; ++first) {
      for (std::size_t distance = 1; distance <= 9; ++distance) {
        std::string text(130, 'a');
        text[first] = '<';
        text[first + distance] = '#';
        ASSERT_EQ(ClosePairs(text, "<#", max_distance), PlainClosePairs(text, "<#", max_distance))
            << "first " << first << " distance " << distance << " max " << max_distance;
      }
    }
    for (const std::size_t size : kEdgeSizes) {
      const std::string text = TextFromAlphabet("<#aaa", size, static_cast<unsigned>(size + max_distance));
      ASSERT_EQ(ClosePairs(text, "<#", max_distance), PlainClosePairs(text, "<#", max_distance))
          << "size " << size << " max " << max_distance;
    }
  }
}

// A separator is every ',' and every '"' not right behind a ','; '^' marks are found on their own.
// Texts of every edge length, and a ',' at the end of each word with a '"' opening the next.
TEST(CellSeparatorMarksTest, MarksWhatAPlainLoopMarks) {
  std::vector<std::string> texts;
  for (const std::size_t size : kEdgeSizes) texts.push_back(TextFromAlphabet(",\"^a", size, static_cast<unsigned>(size)));
  for (const std::size_t comma : {62, 63, 64, 127}) {
    std::string text(130, 'a');
    text[comma] = ',';
    text[comma + 1] = '"';
    texts.push_back(text);
  }
  CellSeparatorMarks marks;  // kept from text to text, as from row to row
  for (const std::string& text : texts) {
    marks.Find(text);
    const std::vector<std::uint64_t>& words = marks.Separators();
    ASSERT_GE(words.size() * 64, text.size());
    for (std::size_t at = 0; at < words.size() * 64; ++at) {
      const bool plain = at < text.size() && (text[at] == ',' || (text[at] == '"' && (at == 0 || text[at - 1] != ',')));
      ASSERT_EQ((words[at / 64] >> (at % 64)) & 1, plain ? 1u : 0u) << "size " << text.size() << " at " << at;
    }
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const std::size_t link = text.find('^', from);
      ASSERT_EQ(marks.NextLink(from), link) << "size " << text.size() << " from " << from;
    }
  }
}

// Texts that share their head (and more) sit in one slot; long ones are compared a word at a time.
// At every position of a text made of them, the index finds what trying each text in turn finds.
TEST(LeadingTextIndexTest, FindsWhatTryingEveryTextFinds) {
  const std::string_view texts[] = {"<abcX", "<abcY", "<abdZZ", "<abc0123456789ABCDEF", "<abc01234567Z",
                                    "</td>", "</tr>", "#12#",  "<TD>"};
  const LeadingTextIndex index(texts);
  std::string input;
  for (unsigned k = 0; k < 60; ++k) {
    const std::string_view text = texts[(k * 7) % std::size(texts)];
    input.append(text.substr(0, k % 3 == 0 ? text.size() - 1 : text.size()));  // some cut short by a byte
    input += k % 2 == 0 ? "" : "<ab";
  }
  for (std::size_t size : {input.size(), input.size() - 1, input.size() - 5}) {
    const std::string_view s = std::string_view(input).substr(0, size);
    for (std::size_t at = 0; at <= s.size() + 1; ++at) {
      std::size_t plain = LeadingTextIndex::kNone;
      for (std::size_t k = 0; k < std::size(texts); ++k) {
        if (at <= s.size() && s.substr(at).starts_with(texts[k])) plain = k;
      }
      ASSERT_EQ(index.At(s, at), plain) << "size " << size << " at " << at;
    }
  }
}

// Runs of every length from every offset in a word, ended by another byte or by the text's end.
TEST(EndOfRunTest, EndsWhereAPlainLoopEnds) {
  for (std::size_t start = 0; start < 9; ++start) {
    for (std::size_t length = 0; length <= 25; ++length) {
      for (const bool ended_by_byte : {true, false}) {
        std::string text = std::string(start, 'x') + std::string(length, ',') + (ended_by_byte ? ";,,," : "");
        ASSERT_EQ(EndOfRun(text, start, ','), start + length)
            << "start " << start << " length " << length << " ended by a byte " << ended_by_byte;
      }
    }
  }
}

// Every length around the word and block sizes, moved down by every distance up to a word and a
// half: the same bytes as memmove leaves.
TEST(MoveDownTest, LeavesWhatMemmoveLeaves) {
  const std::string source = TextFromAlphabet("abcdefghijklmnopqrstuvwxyz", 120, 5);
  for (std::size_t n = 0; n <= 70; ++n) {
    for (std::size_t distance = 1; distance <= 12; ++distance) {
      std::string moved = source;
      std::string expected = source;
      MoveDown(moved.data() + 2, moved.data() + 2 + distance, n);
      std::memmove(expected.data() + 2, expected.data() + 2 + distance, n);
      ASSERT_EQ(moved, expected) << "n " << n << " distance " << distance;
    }
  }
}

// The width of the character at i, as code page 936 reads it.
std::size_t PlainCharWidth(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x81 || lead > 0xFE || i + 1 >= s.size()) return 1;
  const auto trail = static_cast<unsigned char>(s[i + 1]);
  return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE) ? 2 : 1;
}

// From every known boundary to every target: the boundary a walk character by character finds.
// Lead bytes whose trail is a byte below 0x40 or plain text, and plain runs longer than a word.
TEST(CharBoundaryTest, FindsWhatACharacterWalkFinds) {
  const std::string text = TextFromAlphabet("\xB1\xB1\x5E<aaaaaaaaa\x81\x30", 200, 31);
  std::vector<std::size_t> boundaries;  // every character start of a walk from 0, and the end
  for (std::size_t i = 0; i < text.size(); i += PlainCharWidth(text, i)) boundaries.push_back(i);
  boundaries.push_back(text.size());
  for (const std::size_t boundary : boundaries) {
    for (std::size_t target = boundary; target <= text.size(); ++target) {
      const std::size_t expected = *std::lower_bound(boundaries.begin(), boundaries.end(), target);
      ASSERT_EQ(CharBoundaryAtOrAfter(text, boundary, target), expected) << "from " << boundary << " to " << target;
    }
  }
}

// Every occurrence, flagged when it starts a character; the character walk starts afresh behind
// each match that starts one.
TEST(ForEachOccurrenceTest, MeetsWhatAPlainWalkMeets) {
  const std::string text = TextFromAlphabet("\xB1^a^\x5E\xB1", 300, 7);
  for (const std::string_view needle : {std::string_view("^"), std::string_view("^a"), std::string_view("\x5E\xB1"),
                                        std::string_view("\xB1^"), std::string_view("a^\xB1")}) {
    std::vector<std::pair<std::size_t, bool>> plain;
    std::size_t boundary = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;) {
      while (boundary < at) boundary += PlainCharWidth(text, boundary);
      const bool starts_character = boundary == at;
      plain.emplace_back(at, starts_character);
      if (starts_character) boundary = at + needle.size();
      at = text.find(needle, starts_character ? at + needle.size() : at + 1);
    }
    std::vector<std::pair<std::size_t, bool>> met;
    ForEachOccurrence(text, needle, [&](std::size_t at, bool starts_character) { met.emplace_back(at, starts_character); });
    EXPECT_EQ(met, plain) << needle;
  }
}

}  // namespace
}  // namespace morvane
