#include "platform/sdl/memory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform::sdl {

// SDL's large blocks (the pixels of a picture scaled for a large UI
// scale: 28 MB for the table's background at scale 3) and the window's own
// surface are written whole as soon as they are made. Touching fresh memory
// a page at a time costs a fault for every 4 KiB (tens of microseconds each
// on a virtual machine: most of the first paint at scale 3 went there), so
// such a block is asked for in huge pages where they fit and mapped in one
// call. Either request may be refused (an older kernel, shared memory
// without huge pages); the block then fills by faults as before.
void MapInWhole(void* p, size_t n) {
  constexpr size_t kPage = 4096, kHuge = size_t{2} << 20;
  if (!p || n < 64 * kPage) return;
  const auto at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t hugeFrom = (at + kHuge - 1) & ~(kHuge - 1), hugeTo = (at + n) & ~(kHuge - 1);
  if (hugeTo > hugeFrom) madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
  const uintptr_t from = at & ~(kPage - 1), to = (at + n + kPage - 1) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

namespace {

// The blocks come from the C library as ever, so a block SDL allocated
// before these functions were set is freed the same way.
void* SdlMalloc(size_t n) {
  void* p = std::malloc(n);
  MapInWhole(p, n);
  return p;
}

void* SdlCalloc(size_t count, size_t size) {
  void* p = std::calloc(count, size);
  if (p && size && count <= SIZE_MAX / size) MapInWhole(p, count * size);
  return p;
}

void* SdlRealloc(void* old, size_t n) {
  void* p = std::realloc(old, n);
  MapInWhole(p, n);
  return p;
}

void SdlFree(void* p) { std::free(p); }

}  // namespace

void UseLargeBlockMemory() { SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree); }

}  // namespace platform::sdl
