// Scaling a part of an RGBA picture to another size, filtered: what a
// picture drawn at a UI scale of 1.5 and up is made into once, then copied
// pixel for pixel, or, for the largest, scaled straight into the window
// under the clip of each frame (see the painter).
#pragma once

#include <cstdint>

namespace platform::ui {

// Bilinear scaling of the `sw` x `sh` pixels at `src` (rows `srcPitch`
// bytes apart, RGBA with straight alpha) to `dw` x `dh` pixels at `dst`.
// Pixel centres map onto pixel centres; edges repeat their last pixel, so a
// picture of one colour stays that colour. The result depends only on the
// two sizes and the pixels, never on where or how often it is drawn.
void ScaleBilinear(const uint8_t* src, int sw, int sh, int srcPitch, uint8_t* dst, int dw, int dh, int dstPitch);

// A rectangle of the scaled picture's pixels.
struct ScalePart {
  int x = 0, y = 0, w = 0, h = 0;
};

// The pixels of `part` of what ScaleBilinear makes at dw x dh (clipped to
// it), written with the part's top-left pixel at `dst`: the very pixels the
// whole scaling puts there, so a picture scaled in pieces under changing
// clips shows no seam. With `swapRedBlue` the red and blue bytes trade
// places (BGRA, a window surface's order on this byte order).
void ScaleBilinearPart(const uint8_t* src, int sw, int sh, int srcPitch, int dw, int dh, const ScalePart& part,
                       uint8_t* dst, int dstPitch, bool swapRedBlue = false);

// Whether every pixel of the `w` x `h` area at `src` has full alpha.
bool Opaque(const uint8_t* src, int w, int h, int pitch);

}  // namespace platform::ui
