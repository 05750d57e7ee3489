#pragma once

// Word-at-a-time scans for the answer parsers and for text_primitives.cpp: bytes found a block of
// 64 at a time as bit words, walks from mark to mark, searches and short moves. Nothing here is
// for window code; the plain text operations are in text_primitives.h.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The SSE2 paths where the machine has SSE2, unless the build asks for the plain loops everywhere
// (MORVANE_PORTABLE_KERNELS), which lets the tests run the plain loops on any machine. Every
// vector path has a plain one beside it under #else.
#if defined(__SSE2__) && !defined(MORVANE_PORTABLE_KERNELS)
#define MORVANE_SSE2_KERNELS 1
#include <emmintrin.h>
#endif

namespace morvane {

// A word read from memory has its first byte in its lowest bits: countr_zero / 8 of a word of byte
// flags is the first flagged byte.
static_assert(std::endian::native == std::endian::little, "the word scans take the lowest byte as the first");

inline constexpr std::size_t kBlockBytes = 64;                        // one bit of a std::uint64_t each
inline constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;      // a one in every byte
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;     // the top bit of every byte

// The index of the first byte whose flag (any bit of the byte) is set in a non-zero word of flags.
inline std::size_t FirstFlaggedByte(std::uint64_t flags) { return static_cast<std::size_t>(std::countr_zero(flags)) / 8; }

// The number of blocks that cover size bytes.
inline constexpr std::size_t BlocksOf(std::size_t size) { return (size + kBlockBytes - 1) / kBlockBytes; }

// For Sets sets of one to PerSet bytes each, the bytes of one block of a text that are one of a
// set's bytes, one bit per byte, lowest byte first; bits past the text's end are 0. Every block
// scan goes through this one load.
template <std::size_t Sets, std::size_t PerSet>
class BlockLoader final {
 public:
  using Masks = std::array<std::uint64_t, Sets>;

  // sets[k] holds the bytes of set k; a set given fewer bytes repeats its first.
  explicit BlockLoader(const std::array<std::string_view, Sets>& sets);

  // The masks of text[base, base + 64).
  Masks Load(std::string_view text, std::size_t base) const {
    const std::size_t size = text.size() - base;
    if (size >= kBlockBytes) return LoadWhole(text.data() + base);
    char block[kBlockBytes] = {};
    std::memcpy(block, text.data() + base, size);
    Masks masks = LoadWhole(block);
    const std::uint64_t inside = (std::uint64_t{1} << size) - 1;  // size < 64
    for (std::uint64_t& mask : masks) mask &= inside;
    return masks;
  }

 private:
  Masks LoadWhole(const char* block) const {
    Masks masks{};
#if defined(MORVANE_SSE2_KERNELS)
    for (std::size_t at = 0; at < kBlockBytes; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
      for (std::size_t set = 0; set < Sets; ++set) {
        __m128i found = _mm_cmpeq_epi8(bytes, wanted_[set][0]);
        for (std::size_t k = 1; k < PerSet; ++k) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, wanted_[set][k]));
        masks[set] |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << at;
      }
    }
#else
    for (std::size_t at = 0; at < kBlockBytes; ++at) {
      for (std::size_t set = 0; set < Sets; ++set) {
        bool found = false;
        for (std::size_t k = 0; k < PerSet; ++k) found |= block[at] == bytes_[set][k];
        masks[set] |= static_cast<std::uint64_t>(found) << at;
      }
    }
#endif
    return masks;
  }

#if defined(MORVANE_SSE2_KERNELS)
  __m128i wanted_[Sets][PerSet];
#else
  char bytes_[Sets][PerSet];
#endif
};

template <std::size_t Sets, std::size_t PerSet>
BlockLoader<Sets, PerSet>::BlockLoader(const std::array<std::string_view, Sets>& sets) {
  for (std::size_t set = 0; set < Sets; ++set) {
    const std::string_view bytes = sets[set];
    for (std::size_t k = 0; k < PerSet; ++k) {
      const char byte = k < bytes.size() ? bytes[k] : bytes[0];
#if defined(MORVANE_SSE2_KERNELS)
      wanted_[set][k] = _mm_set1_epi8(byte);
#else
      bytes_[set][k] = byte;
#endif
    }
  }
}

// The positions of one to four given bytes in a text, found a block at a time, for walks from
// mark to mark that cost little per mark. A walk may change the bytes behind the position it asks
// from, never those at or after it.
class ByteMarks final {
 public:
  ByteMarks(std::string_view text, std::string_view bytes);

  // The first position at or after at holding one of the bytes; the text's size when none does.
  std::size_t Next(std::size_t at) {
    if (at >= text_.size()) return text_.size();
    std::size_t block = at / kBlockBytes;
    std::uint64_t bits = MarksInBlock(block) & (~std::uint64_t{0} << (at % kBlockBytes));
    while (bits == 0) {
      if (++block * kBlockBytes >= text_.size()) return text_.size();
      bits = MarksInBlock(block);
    }
    return block * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
  }

  // The marks of block k (bytes 64 k to 64 k + 63), one bit each, lowest byte first.
  std::uint64_t MarksInBlock(std::size_t block) {
    if (block != block_) {
      block_ = block;
      mask_ = loader_.Load(text_, block * kBlockBytes)[0];
    }
    return mask_;
  }

  // For walks that read the text from its start and take some marks whole with the text behind
  // them: hands take(read, at) every mark at or after the reading, in order, and goes on reading
  // where take returns (past at); returns where the reading ends. The marks come from each block's
  // bits rather than from a search from the reading, so finding the next mark never waits for the
  // work on the one before. Marks behind the reading lie within a text already taken and are
  // passed over, as may be bytes the walk has changed; blocks a long text has passed are not loaded.
  template <typename Take>
  std::size_t TakeInOrder(Take take) {
    std::size_t read = 0;
    const std::size_t blocks = BlocksOf(text_.size());
    for (std::size_t block = 0; block < blocks; block = std::max(block + 1, read / kBlockBytes)) {
      for (std::uint64_t bits = MarksInBlock(block); bits != 0; bits &= bits - 1) {
        const std::size_t at = block * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
        if (at >= read) read = take(read, at);
      }
    }
    return read;
  }

 private:
  std::string_view text_;
  BlockLoader<1, 4> loader_;
  std::size_t block_ = static_cast<std::size_t>(-1);
  std::uint64_t mask_ = 0;
};

// Calls on_pair(at, next) for every two neighbouring marks (positions holding one of marks, one to
// four bytes) at most max_distance (1 to 8) apart, left to right. Found from the block masks, so a
// text whose marks mostly stand further apart costs little more than the block search itself.
template <typename OnPair>
void ForEachCloseMarkPair(std::string_view text, std::string_view marks, std::size_t max_distance, OnPair on_pair) {
  ByteMarks finder(text, marks);
  const std::size_t blocks = BlocksOf(text.size());
  std::uint64_t current = blocks > 0 ? finder.MarksInBlock(0) : 0;
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::uint64_t following = block + 1 < blocks ? finder.MarksInBlock(block + 1) : 0;
    std::uint64_t close = 0;  // a mark within max_distance after this bit
    for (std::size_t distance = 1; distance <= max_distance; ++distance) {
      close |= (current >> distance) | (following << (kBlockBytes - distance));
    }
    for (std::uint64_t pairs = current & close; pairs != 0; pairs &= pairs - 1) {
      const auto bit = static_cast<std::size_t>(std::countr_zero(pairs));
      // The next mark in this block, else the first of the following one (close says there is one).
      const std::uint64_t after = current & ~((std::uint64_t{2} << bit) - 1);
      const std::size_t next = after != 0 ? block * kBlockBytes + static_cast<std::size_t>(std::countr_zero(after))
                                          : (block + 1) * kBlockBytes + static_cast<std::size_t>(std::countr_zero(following));
      on_pair(block * kBlockBytes + bit, next);
    }
    current = following;
  }
}

// The marks of a remaining-ticket row piece, one bit per byte, 64 bytes a word: where it separates
// cells and where it holds '^'. A separator is a ',' or a '"' that does not follow a ',' (a ',' and
// the '"' right behind it are one separator). Kept from row to row for its memory.
class CellSeparatorMarks final {
 public:
  void Find(std::string_view piece);

  const std::vector<std::uint64_t>& Separators() const { return separators_; }

  // The first '^' at or after at; npos when there is none.
  std::size_t NextLink(std::size_t at) const {
    std::size_t word = at / kBlockBytes;
    if (word >= links_.size()) return std::string_view::npos;
    std::uint64_t bits = links_[word] & (~std::uint64_t{0} << (at % kBlockBytes));
    while (bits == 0) {
      if (++word == links_.size()) return std::string_view::npos;
      bits = links_[word];
    }
    return word * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
  }

 private:
  std::vector<std::uint64_t> separators_;
  std::vector<std::uint64_t> links_;
};

// Which of a few texts (at most 16, each at least four bytes long, none the beginning of another)
// starts at a position: one look in a small table by the first four bytes, hashed so that texts
// with different first bytes never share a slot, then a compare of the rest. For walks that meet a
// candidate every few bytes and can afford no search or probe loop per candidate.
class LeadingTextIndex final {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  template <typename Texts>
  explicit LeadingTextIndex(const Texts& texts) {
    std::vector<std::string_view> list;
    for (const std::string_view text : texts) list.push_back(text);
    Build(list);
  }

  // The index (in the order given) of the text that starts at at in s; kNone when none does.
  std::size_t At(std::string_view s, std::size_t at) const {
    if (at > s.size() || s.size() - at < sizeof(Head)) return kNone;
    const Head head = HeadOf(s.data() + at);
    const Slot& slot = slots_[SlotOf(head)];
    if (slot.count == 0 || slot.head != head) return kNone;
    for (std::size_t k = slot.first; k < slot.first + slot.count; ++k) {
      const Entry& entry = entries_[k];
      if (s.size() - at >= entry.text.size() && RestMatches(entry.text, s.data() + at)) return entry.index;
    }
    return kNone;
  }

 private:
  using Head = std::uint32_t;  // the first bytes of a text, which pick its slot
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMostTexts = 16;
  // A product's top bits pick the slot.
  static constexpr int kSlotShift = 8 * sizeof(Head) - std::countr_zero(kSlots);
  static_assert(std::has_single_bit(kSlots) && kMostTexts <= 255);
  struct Slot {
    Head head = 0;
    std::uint8_t first = 0;  // in entries_; the texts of one slot stand side by side
    std::uint8_t count = 0;
  };
  struct Entry {
    std::string_view text;
    std::size_t index = 0;
  };

  static Head HeadOf(const char* bytes) {
    Head head;
    std::memcpy(&head, bytes, sizeof head);
    return head;
  }

  std::size_t SlotOf(Head head) const { return static_cast<Head>(head * multiplier_) >> kSlotShift; }

  static bool RestMatches(std::string_view text, const char* at) {
    return std::memcmp(text.data() + sizeof(Head), at + sizeof(Head), text.size() - sizeof(Head)) == 0;
  }

  void Build(const std::vector<std::string_view>& texts);

  Head multiplier_ = 2654435761u;
  Slot slots_[kSlots];
  Entry entries_[kMostTexts];
};

// memmove(to, from, n) for to before from, without a call for the short runs between tags: each
// word is loaded before it is stored, and a store never reaches bytes not yet loaded.
inline void MoveDown(char* to, const char* from, std::size_t n) {
  if (n > 64) {
    std::memmove(to, from, n);
    return;
  }
  if (n >= 8) {
    // The last word is loaded first and stored last, over what the loop stored there.
    std::uint64_t last;
    std::memcpy(&last, from + n - 8, sizeof last);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, from + i, sizeof word);
      std::memcpy(to + i, &word, sizeof word);
    }
    std::memcpy(to + n - 8, &last, sizeof last);
  } else if (n >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + n - 4, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + n - 4, &last, sizeof last);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Byte-wise: the index of the first occurrence of needle in s at or after from, or npos. An empty
// needle is found at from. The same result as std::string_view::find, faster on long texts.
std::size_t FindBytes(std::string_view s, std::string_view needle, std::size_t from = 0);

// Where the run of c that starts at at ends, eight bytes a step: runs may be megabytes long.
inline std::size_t EndOfRun(std::string_view text, std::size_t at, char c) {
  const std::uint64_t run = kLowBits * static_cast<unsigned char>(c);
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (const std::uint64_t other = word ^ run; other != 0) return at + FirstFlaggedByte(other);
  }
  while (at < text.size() && text[at] == c) ++at;
  return at;
}

// The first character boundary at or after target, walking character by character from boundary,
// a known boundary at or before it.
std::size_t CharBoundaryAtOrAfter(std::string_view s, std::size_t boundary, std::size_t target);

// Calls on_match(position, starts_character) for every byte-wise occurrence of needle (not empty)
// in s, left to right. One that starts a character is what ReplaceEvery replaces: the search goes
// on behind it. One that starts on a trail byte is passed over: the search goes on one byte later.
template <typename OnMatch>
void ForEachOccurrence(std::string_view s, std::string_view needle, OnMatch on_match) {
  // A byte below 0x40 is never a trail byte, so a match that starts with one is always on a
  // character boundary and the walk can be skipped.
  const bool needs_walk = static_cast<unsigned char>(needle.front()) >= 0x40;
  std::size_t boundary = 0;  // a character boundary at or behind every candidate still to check
  std::size_t search_from = 0;
  while (true) {
    const std::size_t candidate = FindBytes(s, needle, search_from);
    if (candidate == std::string_view::npos) return;
    if (needs_walk) boundary = CharBoundaryAtOrAfter(s, boundary, candidate);
    if (needs_walk && boundary != candidate) {
      on_match(candidate, false);
      search_from = candidate + 1;
      continue;
    }
    on_match(candidate, true);
    boundary = search_from = candidate + needle.size();
  }
}

}  // namespace morvane
