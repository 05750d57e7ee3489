#pragma once

// Working text is a byte string in code page 936 (GBK). Positions are 1-based and count bytes.
// Every operation here is pure and linear in the length of its input.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane {

using WorkText = std::string;
using WideText = std::u16string;
using TStringArray = std::vector<std::string>;

// Byte-wise: 1-based position of the first occurrence of sub in s; 0 when absent or either is empty.
int PosOf(std::string_view sub, std::string_view s);

// An index below 1 counts as 1 (count unchanged); past the end or count <= 0 gives the empty text.
std::string SubText(std::string_view s, int index, int count);

// Removes count bytes from index on; out-of-range index or count <= 0 removes nothing.
void CutRange(std::string& s, int index, int count);

// Drops every byte <= 0x20 at both ends.
std::string TrimBlanks(std::string_view s);
std::string_view TrimBlanksView(std::string_view s);
void TrimBlanksInPlace(std::string& s);

// Byte-wise: the index of the first occurrence of needle in s at or after from, or npos. An empty
// needle is found at from. The same result as std::string_view::find, faster on long texts.
std::size_t FindBytes(std::string_view s, std::string_view needle, std::size_t from = 0);

// The positions of one to four given bytes in a text, found a block of 64 bytes at a time (sixteen
// at a time within it), for walks from mark to mark that cost little per mark. A walk may change
// the bytes behind the position it asks from, never those at or after it.
class ByteMarks final {
 public:
  ByteMarks(std::string_view text, std::string_view bytes);

  // The first position at or after at holding one of the bytes; the text's size when none does.
  std::size_t Next(std::size_t at) {
    if (at >= text_.size()) return text_.size();
    std::size_t block = at / 64;
    if (block != block_) Load(block);
    std::uint64_t bits = mask_ & (~std::uint64_t{0} << (at % 64));
    while (bits == 0) {
      if (++block * 64 >= text_.size()) return text_.size();
      Load(block);
      bits = mask_;
    }
    return block * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
  }

  // The marks of block k (bytes 64 k to 64 k + 63), one bit each, lowest byte first.
  std::uint64_t MarksInBlock(std::size_t block) {
    if (block != block_) Load(block);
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
    const std::size_t blocks = (text_.size() + 63) / 64;
    for (std::size_t block = 0; block < blocks; block = std::max(block + 1, read / 64)) {
      for (std::uint64_t bits = MarksInBlock(block); bits != 0; bits &= bits - 1) {
        const std::size_t at = block * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (at >= read) read = take(read, at);
      }
    }
    return read;
  }

 private:
  void Load(std::size_t block) {
    block_ = block;
    const std::size_t base = block * 64;
#if defined(__SSE2__)
    if (text_.size() - base >= 64) {
      mask_ = 0;
      for (std::size_t at = 0; at < 64; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_.data() + base + at));
        const __m128i first_two = _mm_or_si128(_mm_cmpeq_epi8(bytes, wanted_[0]), _mm_cmpeq_epi8(bytes, wanted_[1]));
        const __m128i last_two = _mm_or_si128(_mm_cmpeq_epi8(bytes, wanted_[2]), _mm_cmpeq_epi8(bytes, wanted_[3]));
        const __m128i found = _mm_or_si128(first_two, last_two);
        mask_ |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << at;
      }
      return;
    }
#endif
    LoadTail(base);
  }
  void LoadTail(std::size_t base);

  std::string_view text_;
  char bytes_[4];
#if defined(__SSE2__)
  __m128i wanted_[4];
#endif
  std::size_t block_ = static_cast<std::size_t>(-1);
  std::uint64_t mask_ = 0;
};

// Calls on_pair(at, next) for every two neighbouring marks (positions holding one of marks, one to
// four bytes) at most max_distance (1 to 8) apart, left to right. Found from the block masks, so a
// text whose marks mostly stand further apart costs little more than the block search itself.
template <typename OnPair>
void ForEachCloseMarkPair(std::string_view text, std::string_view marks, std::size_t max_distance, OnPair on_pair) {
  ByteMarks finder(text, marks);
  const std::size_t blocks = (text.size() + 63) / 64;
  std::uint64_t current = blocks > 0 ? finder.MarksInBlock(0) : 0;
  for (std::size_t block = 0; block < blocks; ++block) {
    const std::uint64_t following = block + 1 < blocks ? finder.MarksInBlock(block + 1) : 0;
    std::uint64_t close = 0;  // a mark within max_distance after this bit
    for (std::size_t distance = 1; distance <= max_distance; ++distance) {
      close |= (current >> distance) | (following << (64 - distance));
    }
    for (std::uint64_t pairs = current & close; pairs != 0; pairs &= pairs - 1) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(pairs));
      const std::uint64_t after = bit == 63 ? 0 : current & (~std::uint64_t{0} << (bit + 1));
      const std::size_t next = after != 0 ? block * 64 + static_cast<std::size_t>(__builtin_ctzll(after))
                                          : (block + 1) * 64 + static_cast<std::size_t>(__builtin_ctzll(following));
      on_pair(block * 64 + bit, next);
    }
    current = following;
  }
}

// Which of a few texts (at most 16, each at least four bytes long, none the beginning of another)
// starts at a position: one look in a small table by the first four bytes, hashed so that texts
// with different first bytes never share a slot, then a compare of the rest in line. For walks that
// meet a candidate every few bytes and can afford no call, search or probe loop per candidate.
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
    if (at > s.size() || s.size() - at < 4) return kNone;
    std::uint32_t head;
    std::memcpy(&head, s.data() + at, sizeof head);
    const Slot& slot = slots_[SlotOf(head)];
    if (slot.count == 0 || slot.head != head) return kNone;
    for (std::size_t k = slot.first; k < slot.first + slot.count; ++k) {
      const Entry& entry = entries_[k];
      if (s.size() - at >= entry.text.size() && RestMatches(entry.text, s.data() + at)) return entry.index;
    }
    return kNone;
  }

 private:
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMostTexts = 16;
  struct Slot {
    std::uint32_t head = 0;
    std::uint8_t first = 0;  // in entries_; the texts of one slot stand side by side
    std::uint8_t count = 0;
  };
  struct Entry {
    std::string_view text;
    std::size_t index = 0;
  };

  std::size_t SlotOf(std::uint32_t head) const { return (head * multiplier_) >> 26; }  // 64 slots

  // Eight bytes at a time, then byte by byte: std::equal on chars becomes a call to memcmp, which
  // costs more for these short texts.
  static bool RestMatches(std::string_view text, const char* at) {
    std::size_t i = 4;
    for (std::uint64_t a, b; i + 8 <= text.size(); i += 8) {
      std::memcpy(&a, text.data() + i, sizeof a);
      std::memcpy(&b, at + i, sizeof b);
      if (a != b) return false;
    }
    for (; i < text.size(); ++i) {
      if (text[i] != at[i]) return false;
    }
    return true;
  }

  void Build(const std::vector<std::string_view>& texts);

  std::uint32_t multiplier_ = 2654435761u;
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

// Character-aware, left to right, without overlap; never matches from a GBK trail byte.
std::string ReplaceEvery(std::string_view s, std::string_view old_text, std::string_view new_text);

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

// The same replacement done in s itself; cheaper when new_text is not longer than old_text.
void ReplaceEveryInPlace(std::string& s, std::string_view old_text, std::string_view new_text);

// The same replacement in the bytes [data, data + size), for a new_text not longer than old_text:
// the result starts at data; returns its length.
std::size_t ReplaceEveryInRange(char* data, std::size_t size, std::string_view old_text, std::string_view new_text);

bool TextsEqual(std::string_view a, std::string_view b);
// Byte order as unsigned values, a prefix before the longer text: -1, 0 or 1.
int CompareTexts(std::string_view a, std::string_view b);

// Splits at a one-byte separator; every piece after the first starts behind the trimmed rest.
TStringArray SplitText(std::string_view text, char separator);

// The pieces of SplitText one at a time, as views into text, for callers that keep only some.
class TextSplitter final {
 public:
  TextSplitter(std::string_view text, char separator) : rest_(text), separator_(separator) {}
  bool Next(std::string_view& piece);

 private:
  std::string_view rest_;
  char separator_;
};

WideText WideFromAnsi(std::string_view text);
// A character that code page 936 cannot hold becomes "?".
WorkText AnsiFromWide(std::u16string_view wide);
// The first character (code point) of wide that code page 936 cannot hold; 0 when it holds all.
char32_t FirstCharacterWithoutAnsiForm(std::u16string_view wide);
std::string Utf8FromWide(std::u16string_view wide);
// The empty text for any malformed input, never a partial result.
WideText WideFromUtf8(std::string_view bytes);
// Standard UTF-8 (RFC 3629: four-byte sequences become surrogate pairs; overlong forms, surrogates
// and values above U+10FFFF are malformed), for text that people type; nothing when malformed.
std::optional<WideText> WideFromStandardUtf8(std::string_view bytes);
// Standard UTF-8 as far as it is well formed; every byte that starts no well-formed sequence
// becomes U+FFFD. For names the system hands over as bytes (file names), to be shown.
WideText WideFromUtf8Replacing(std::string_view bytes);
std::string PercentEncodeBytes(std::string_view bytes);
// Every byte but the unreserved URL characters (A-Z a-z 0-9 - . _ ~) as "%" and two upper-case
// hexadecimal digits: for outside text that goes into a form body or a URL unchanged.
std::string PercentEncodeExceptUnreserved(std::string_view bytes);
std::string EncodeQueryValue(std::string_view text);

// Border conversions: UTF-8 in and out of working text. AnsiFromUtf8 gives exactly
// AnsiFromWide(WideFromUtf8(utf8)), the empty text for malformed input included.
WorkText AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view text);

// AnsiFromUtf8 in the text's own bytes (code page 936 is never longer than UTF-8): a large answer
// is converted without a second buffer. Malformed input leaves the empty text.
void AnsiFromUtf8InPlace(std::string& text);

// Appends Utf8FromAnsi(text) to out; plain text and valid pairs go through a table, anything else
// through the converter, with the same result.
void AppendUtf8FromAnsi(std::string& out, std::string_view text);

}  // namespace morvane
