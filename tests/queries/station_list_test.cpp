#include "queries/station_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace morvane {
namespace {

TEST(StationList, HoldsEveryNameOnceInStoredOrder) {
  const auto& names = StationNames();
  ASSERT_EQ(names.size(), 294u);
  EXPECT_EQ(names.front(), "阿克苏");
  EXPECT_EQ(names[15], "北京");
  EXPECT_EQ(names.back(), "遵化");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

  // The pieces of the stored text join without a lost or doubled comma.
  std::string joined;
  for (const std::string& name : names) {
    EXPECT_EQ(name.find_first_of(", \""), std::string::npos) << name;
    joined += (joined.empty() ? "" : ",") + name;
  }
  EXPECT_EQ(joined, StationListText());
}

}  // namespace
}  // namespace morvane
