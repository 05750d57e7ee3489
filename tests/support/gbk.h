#pragma once

// Working text (code page 936) from a UTF-8 literal, so that tests can write their answers and
// captions in Chinese as they read.

#include <string>
#include <string_view>

#include "web/text_primitives.h"

namespace morvane {

inline std::string Gbk(std::string_view utf8) { return AnsiFromUtf8(utf8); }

}  // namespace morvane
