#pragma once

// Transparent huge pages for the few large blocks of a run (a received answer of megabytes),
// asked for with madvise. A block of n MiB otherwise takes 256 n page faults as it is first
// written, and on virtual machines a fault costs tens of microseconds.

#include <cstddef>
#include <cstdint>

namespace morvane::cli {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Blocks from this size on are advised.
inline constexpr std::size_t kHugePageAdviceFrom = std::size_t{4} << 20;

struct AddressRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;  // begin == end: nothing to advise
};

// The huge-page-aligned part of a block: huge pages lie only there, and the advice must not reach
// memory outside the block.
AddressRange HugePageRangeOf(std::uintptr_t block, std::size_t size);

// Asks the kernel for huge pages under the block's aligned part; nothing when it has none. The
// block's contents do not change.
void AdviseHugePages(void* block, std::size_t size);

}  // namespace morvane::cli
