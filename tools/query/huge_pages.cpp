#include "query/huge_pages.h"

#include <sys/mman.h>

namespace morvane::cli {

AddressRange HugePageRangeOf(std::uintptr_t block, std::size_t size) {
  constexpr std::uintptr_t kMask = kHugePageSize - 1;
  if (size < kHugePageSize || block > UINTPTR_MAX - size) return {};
  const std::uintptr_t begin = (block + kMask) & ~kMask;
  const std::uintptr_t end = (block + size) & ~kMask;
  return begin < end ? AddressRange{begin, end} : AddressRange{};
}

void AdviseHugePages(void* block, std::size_t size) {
  const AddressRange range = HugePageRangeOf(reinterpret_cast<std::uintptr_t>(block), size);
  if (range.begin == range.end) return;
  // Only advice: a kernel without transparent huge pages refuses it, and the block works as before.
  (void)::madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_HUGEPAGE);
}

}  // namespace morvane::cli
