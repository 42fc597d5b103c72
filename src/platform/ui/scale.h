// Scaling a part of an RGBA picture to another size, filtered: what a
// picture drawn at a UI scale of 1.5 and up is made into once, then copied
// pixel for pixel (see the painter).
#pragma once

#include <cstdint>

namespace platform::ui {

// Bilinear scaling of the `sw` x `sh` pixels at `src` (rows `srcPitch`
// bytes apart, RGBA with straight alpha) to `dw` x `dh` pixels at `dst`.
// Pixel centres map onto pixel centres; edges repeat their last pixel, so a
// picture of one colour stays that colour. The result depends only on the
// two sizes and the pixels, never on where or how often it is drawn.
void ScaleBilinear(const uint8_t* src, int sw, int sh, int srcPitch, uint8_t* dst, int dw, int dh, int dstPitch);

// Whether every pixel of the `w` x `h` area at `src` has full alpha.
bool Opaque(const uint8_t* src, int w, int h, int pitch);

}  // namespace platform::ui
