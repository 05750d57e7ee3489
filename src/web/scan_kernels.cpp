#include "web/scan_kernels.h"

#include <stdexcept>

namespace morvane {
namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Width in bytes of the character that starts at s[i].
std::size_t CharWidthAt(std::string_view s, std::size_t i) {
  if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
      IsTrailByte(static_cast<unsigned char>(s[i + 1]))) {
    return 2;
  }
  return 1;
}

}  // namespace

// A byte below 0x40 is neither a lead nor a trail byte, so a character starts right behind it:
// the walk starts behind the last such byte in front of target, which in markup is a few bytes
// back. The look back never goes behind boundary, so the walks stay linear in total.
std::size_t CharBoundaryAtOrAfter(std::string_view s, std::size_t boundary, std::size_t target) {
  for (std::size_t k = target; k > boundary; --k) {
    if (static_cast<unsigned char>(s[k - 1]) < 0x40) {
      boundary = k;
      break;
    }
  }
  while (boundary < target) boundary += CharWidthAt(s, boundary);
  return boundary;
}

std::size_t FindBytes(std::string_view s, std::string_view needle, std::size_t from) {
  if (from > s.size()) return std::string_view::npos;
  const std::size_t length = needle.size();
  if (length == 0) return from;
  if (length > s.size() - from) return std::string_view::npos;
  const char* const data = s.data();
  if (length == 1) {
    const void* hit = std::memchr(data + from, needle.front(), s.size() - from);
    return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
  }
#if defined(MORVANE_SSE2_KERNELS)
  // Sixteen candidates at a time: only those whose first two and last two bytes all match are
  // compared further. Markup is dense in a needle's first byte ("<", "/", "p"), and tags differ
  // near their ends ("</td>" and "</tr>"), where a search on the first byte alone stops at every one.
  const std::size_t last_start = s.size() - length;
  const auto load = [data](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i second = _mm_set1_epi8(needle[1]);
  const __m128i before_last = _mm_set1_epi8(needle[length - 2]);
  const __m128i last = _mm_set1_epi8(needle[length - 1]);
  std::size_t at = from;
  for (; at + 15 <= last_start; at += 16) {
    const __m128i heads = _mm_and_si128(_mm_cmpeq_epi8(load(at), first), _mm_cmpeq_epi8(load(at + 1), second));
    const __m128i tails = _mm_and_si128(_mm_cmpeq_epi8(load(at + length - 2), before_last),
                                        _mm_cmpeq_epi8(load(at + length - 1), last));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(heads, tails))); mask != 0; mask &= mask - 1) {
      const auto bit = static_cast<std::size_t>(std::countr_zero(mask));
      if (length <= 4 || std::memcmp(data + at + bit + 2, needle.data() + 2, length - 4) == 0) return at + bit;
    }
  }
  return s.find(needle, at);
#else
  return s.find(needle, from);
#endif
}

namespace {

std::array<std::string_view, 1> OneToFourBytes(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 4) throw std::invalid_argument("ByteMarks takes one to four bytes");
  return {bytes};
}

}  // namespace

ByteMarks::ByteMarks(std::string_view text, std::string_view bytes) : text_(text), loader_(OneToFourBytes(bytes)) {}

void CellSeparatorMarks::Find(std::string_view piece) {
  static const BlockLoader<3, 1> loader({",", "\"", "^"});
  const std::size_t words = piece.size() / kBlockBytes + 1;
  separators_.resize(words);
  links_.resize(words);
  std::uint64_t comma_carry = 0;  // whether the byte in front of the word is a ','
  for (std::size_t word = 0; word < words; ++word) {
    const auto [commas, quotes, links] = loader.Load(piece, word * kBlockBytes);
    separators_[word] = commas | (quotes & ~((commas << 1) | comma_carry));
    links_[word] = links;
    comma_carry = commas >> (kBlockBytes - 1);
  }
}

void LeadingTextIndex::Build(const std::vector<std::string_view>& texts) {
  if (texts.size() > kMostTexts) throw std::invalid_argument("LeadingTextIndex: too many texts");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() < sizeof(Head)) throw std::invalid_argument("LeadingTextIndex: a text shorter than its head");
    for (std::size_t j = 0; j < i; ++j) {
      if (texts[i].starts_with(texts[j]) || texts[j].starts_with(texts[i])) {
        throw std::invalid_argument("LeadingTextIndex: a text begins another");
      }
    }
  }
  // An odd multiplier under which different heads take different slots; with at most 16 heads in
  // 64 slots, a few tries find one.
  for (Head multiplier = 2654435761u;; multiplier += 2) {
    multiplier_ = multiplier;
    bool collides = false;
    for (std::size_t i = 0; i < texts.size() && !collides; ++i) {
      for (std::size_t j = 0; j < i && !collides; ++j) {
        const Head a = HeadOf(texts[i].data());
        const Head b = HeadOf(texts[j].data());
        collides = a != b && SlotOf(a) == SlotOf(b);
      }
    }
    if (!collides) break;
  }
  std::size_t next = 0;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    slots_[slot] = Slot{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const Head head = HeadOf(texts[i].data());
      if (SlotOf(head) != slot) continue;
      if (slots_[slot].count == 0) slots_[slot] = Slot{head, static_cast<std::uint8_t>(next), 0};
      entries_[next++] = Entry{texts[i], i};
      ++slots_[slot].count;
    }
  }
}

}  // namespace morvane
