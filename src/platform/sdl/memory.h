// Memory for SDL's large blocks, made ready in one call instead of a page
// fault for every page as it is first written.
#pragma once

#include <cstddef>

namespace platform::sdl {

// Maps in the `n` bytes at `p` (in huge pages where they fit) before they
// are written whole; a request the kernel refuses leaves them as they were.
void MapInWhole(void* p, size_t n);

// Makes SDL's allocations of large blocks go through MapInWhole. Blocks
// still come from the C library, so blocks allocated before are freed the
// same way: it may be called at any time, more than once.
void UseLargeBlockMemory();

}  // namespace platform::sdl
