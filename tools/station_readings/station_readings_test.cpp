#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "han_latin.h"
#include "queries/station_list.h"
#include "queries/station_pinyin.h"

namespace morvane {
namespace {

// The built-in table is what the generator makes of the list with the ICU at hand: a list changed
// without the table being written again, or an ICU that reads otherwise, shows here.
TEST(StationReadings, BuiltInReadingsAreICUsForEveryStation) {
  const auto table = StationPinyinTable();
  ASSERT_EQ(table.size(), StationNames().size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const StationPinyin& station = table[i];
    EXPECT_EQ(station.Name, StationNames()[i]);
    const std::string syllables = StationSyllables(station.Name);
    EXPECT_EQ(station.Syllables, syllables) << station.Name;
    std::string full = syllables;
    std::erase(full, ' ');
    EXPECT_EQ(station.Full, full) << station.Name;
    EXPECT_EQ(station.Initials.front(), syllables.front()) << station.Name;
    EXPECT_EQ(station.Initials.size(), std::count(syllables.begin(), syllables.end(), ' ') + 1) << station.Name;
  }
}

// An override that ICU already reads the same way would hide a change in ICU's data; one for a
// name outside the list would never be used.
TEST(StationReadings, EachPlaceNameReadingIsNeeded) {
  for (const PlaceNameReading& reading : PlaceNameReadings()) {
    EXPECT_NE(std::find(StationNames().begin(), StationNames().end(), reading.Name), StationNames().end())
        << reading.Name;
    EXPECT_NE(HanLatinSyllables(reading.Name), reading.Syllables) << reading.Name;
    EXPECT_EQ(StationSyllables(reading.Name), reading.Syllables) << reading.Name;
  }
}

TEST(StationReadings, HanLatinReadsCharacterByCharacterWithoutTones) {
  EXPECT_EQ(HanLatinSyllables("北京"), "bei jing");
  EXPECT_EQ(HanLatinSyllables("泸州"), "lu zhou");  // ICU reads the word as one: "luzhou"
  EXPECT_EQ(HanLatinSyllables("G1"), "g 1");
  EXPECT_EQ(HanLatinSyllables(""), "");
}

// No typed pinyin could find such a station: the build stops rather than leave it out.
TEST(StationReadings, ANameThatReadsAsNoSyllablesStopsTheSource) {
  for (const char* name : {"G1", "北京南站(1)", "", "北京\"南"}) {
    EXPECT_THROW(StationReadingsSource({"北京", name}), std::runtime_error) << name;
  }
  EXPECT_NO_THROW(StationReadingsSource({"北京", "重庆"}));
}

}  // namespace
}  // namespace morvane
