#pragma once

// The words a shell completion offers for the option values of morvane-query
// (data/completion/morvane-query.bash reads them through --completion-words).

#include <ostream>

#include "queries/query_dates.h"

namespace morvane::cli {

// "value VALUE_NAME WORD" lines: the days on sale from today, the train types, the seat classes
// by key and caption, and each station of the list by name and by full pinyin.
void WriteValueWords(CivilDate today, std::ostream& out);

}  // namespace morvane::cli
