#pragma once

// Hands the pages that freed memory still holds back to the system. A long answer is converted and
// cut in buffers the size of the answer, and the view lays out its rows in growing arrays: once
// they are freed, the C library keeps most of them mapped for later use, and the window would go
// on holding several times the answer.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvane {

inline void ReturnFreedMemoryToSystem() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace morvane
