/*
 * Checks how a memory block is narrowed to the whole huge pages inside it, and that advising the
 * kernel about a block leaves its bytes alone. The narrowing is tested on plain numbers, so blocks
 * at the very top of the address space can be tried without owning them; the advice is tested on a
 * real allocation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "query/huge_pages.h"

namespace morvane::cli {
namespace {

constexpr std::uintptr_t kHuge = kHugePageSize;

// The advice covers whole huge pages inside the block and never reaches past either end of it.
TEST(HugePagesTest, RangeIsTheBlocksAlignedInterior) {
  struct Case {
    const char* name;
    std::uintptr_t block;
    std::size_t size;
    std::uintptr_t begin;
    std::uintptr_t end;
  };
  // The begin rounds up and the end rounds down: 4 * kHuge + 16 with five pages of size ends at 9
  // * kHuge + 16, giving 5 * kHuge to 9 * kHuge. When no whole page is left, both are 0.
  const Case cases[] = {
      {"aligned, whole pages", 4 * kHuge, 3 * kHuge, 4 * kHuge, 7 * kHuge},
      {"aligned, a part page at the end", 4 * kHuge, 3 * kHuge + 100, 4 * kHuge, 7 * kHuge},
      {"a malloc header in front", 4 * kHuge + 16, 5 * kHuge, 5 * kHuge, 9 * kHuge},
      {"one byte short of a page at either end", 4 * kHuge + 1, 2 * kHuge - 2, 0, 0},
      {"exactly one page, unaligned", 4 * kHuge + 4096, kHuge, 0, 0},
      {"smaller than a page", 4 * kHuge, kHuge - 1, 0, 0},
      {"empty", 4 * kHuge, 0, 0, 0},
      {"ends at the top of the address space", UINTPTR_MAX - 3 * kHuge + 1, 3 * kHuge - 1, UINTPTR_MAX - 3 * kHuge + 1,
       UINTPTR_MAX - kHuge + 1},
      {"would wrap around", UINTPTR_MAX - kHuge, 4 * kHuge, 0, 0},
  };
  for (const Case& c : cases) {
    const AddressRange range = HugePageRangeOf(c.block, c.size);
    EXPECT_EQ(range.begin, c.begin) << c.name;
    EXPECT_EQ(range.end, c.end) << c.name;
    if (range.begin != range.end) {
      EXPECT_GE(range.begin, c.block) << c.name;
      // Compares lengths because c.block + c.size could overflow near the top.
      EXPECT_LE(range.end - c.block, c.size) << c.name;
    }
  }
}

// Advice on a live block keeps what it holds, whether or not the kernel has huge pages.
TEST(HugePagesTest, AdviceKeepsTheBlocksBytes) {
  const std::size_t size = 5 * kHugePageSize + 123;
  auto* block = static_cast<unsigned char*>(std::malloc(size));
  ASSERT_NE(block, nullptr);
  // A step just under 4096 marks every 4 KiB page at least once, at a shifting offset.
  for (std::size_t i = 0; i < size; i += 4093) block[i] = static_cast<unsigned char>(i % 251);
  AdviseHugePages(block, size);
  for (std::size_t i = 0; i < size; i += 4093) EXPECT_EQ(block[i], static_cast<unsigned char>(i % 251)) << i;
  std::free(block);
}

}  // namespace
}  // namespace morvane::cli
