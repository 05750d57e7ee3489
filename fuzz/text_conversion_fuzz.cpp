#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/scan_kernels.h"
#include "web/text_primitives.h"

namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTrailByte(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE); }

// Character-aware replacement by a plain walk over the characters: a match is taken where a
// character starts, and the text behind a match starts a character.
std::string ReplaceByWalking(std::string_view s, std::string_view old_text, std::string_view new_text) {
  std::string result;
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i).starts_with(old_text)) {
      result += new_text;
      i += old_text.size();
      continue;
    }
    const bool pair = IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                      IsTrailByte(static_cast<unsigned char>(s[i + 1]));
    const std::size_t width = pair ? 2 : 1;
    result += s.substr(i, width);
    i += width;
  }
  return result;
}

}  // namespace

// Input: the first byte gives the length of a needle taken from the bytes behind it; all the
// bytes are also the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = morvane::AnsiFromWide(morvane::WideFromUtf8(bytes));
  if (morvane::AnsiFromUtf8(bytes) != text) __builtin_trap();
  (void)morvane::EncodeQueryValue(text);
  (void)morvane::SplitText(bytes, ';');

  const std::string utf8 = morvane::Utf8FromAnsi(bytes);
  if (morvane::Utf8FromWide(morvane::WideFromAnsi(bytes)) != utf8) __builtin_trap();
  std::string appended = "x";
  morvane::AppendUtf8FromAnsi(appended, bytes);
  if (std::string_view(appended).substr(1) != utf8) __builtin_trap();

  if (size == 0) return 0;
  const std::string_view needle = bytes.substr(1, data[0] % 24);
  const std::string_view haystack = bytes.substr(1 + needle.size());
  for (std::size_t from = 0; from <= haystack.size() + 1; from += 1 + haystack.size() / 4) {
    if (morvane::FindBytes(haystack, needle, from) != haystack.find(needle, from)) __builtin_trap();
  }
  if (needle.empty()) return 0;
  const std::string replaced = morvane::ReplaceEvery(haystack, needle, "#");
  if (replaced != ReplaceByWalking(haystack, needle, "#")) __builtin_trap();
  std::string in_place(haystack);
  morvane::ReplaceEveryInPlace(in_place, needle, "");
  if (in_place != ReplaceByWalking(haystack, needle, "")) __builtin_trap();
  return 0;
}
