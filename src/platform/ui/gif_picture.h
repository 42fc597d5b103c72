// A still picture of the program's own from GIF bytes that live as long as
// the program (pictures embedded at build time): the size comes from the
// header's logical screen, the canvas the decoder fills, and the pixels of
// the first frame are decoded when first drawn.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/picture.h"

namespace platform::ui {

// nullptr when the bytes are not a GIF.
PicturePtr LazyGifPicture(std::span<const uint8_t> bytes, int resourceId = -1, std::string name = {});

}  // namespace platform::ui
