#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/text_primitives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = morvane::AnsiFromWide(morvane::WideFromUtf8(bytes));
  if (morvane::AnsiFromUtf8(bytes) != text) __builtin_trap();
  (void)morvane::EncodeQueryValue(text);
  (void)morvane::ReplaceEvery(bytes, "^", "");
  (void)morvane::SplitText(bytes, ';');
  (void)morvane::Utf8FromWide(morvane::WideFromAnsi(bytes));
  return 0;
}
