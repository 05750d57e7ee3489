#pragma once

// The stations' readings as ICU's Han-Latin transliteration gives them, and the C++ source that
// holds them. Only the build's generator and its tests link this: the programs read the source.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// ICU's Han-Latin reading of text, character by character, tones stripped, lower case, one blank
// between syllables. A character ICU cannot read stays as it is.
std::string HanLatinSyllables(std::string_view text);

// Stations whose place-name reading differs from the common reading of their characters.
struct PlaceNameReading {
  std::string_view Name;
  std::string_view Syllables;
};
std::span<const PlaceNameReading> PlaceNameReadings();

// The place-name reading of a station where it has one, ICU's otherwise.
std::string StationSyllables(std::string_view name);

// A C++ source defining StationPinyinTable() (queries/station_pinyin.h) over names, in their
// order. Throws std::runtime_error naming the first name whose reading is not syllables of
// lower-case letters, since no typed pinyin could find it.
std::string StationReadingsSource(const std::vector<std::string>& names);

}  // namespace morvane
