// The filtered scaling of pictures drawn at a UI scale, against bilinear
// scaling computed in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/ui/scale.h"

namespace {

using platform::ui::Opaque;
using platform::ui::ScaleBilinear;

// Pixel centres on pixel centres, edges repeated.
double Reference(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, int x, int y, int c) {
  auto at = [&](int i, int n) { return std::clamp(i, 0, n - 1); };
  double fx = std::max(0.0, (x + 0.5) * sw / dw - 0.5), fy = std::max(0.0, (y + 0.5) * sh / dh - 0.5);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  double ax = fx - x0, ay = fy - y0;
  auto px = [&](int xx, int yy) { return src[(static_cast<size_t>(at(yy, sh)) * sw + at(xx, sw)) * 4 + c]; };
  double top = px(x0, y0) * (1 - ax) + px(x0 + 1, y0) * ax;
  double bottom = px(x0, y0 + 1) * (1 - ax) + px(x0 + 1, y0 + 1) * ax;
  return top * (1 - ay) + bottom * ay;
}

TEST(PictureScale, FollowsBilinearScalingWithinRoundingAtEveryRatio) {
  struct Size {
    int sw, sh, dw, dh;
  };
  // The ratios the table draws at (1.5, 2, 3 and a double scaled by 1.5),
  // a stretch that shrinks, a single pixel and a single row.
  const Size sizes[] = {{17, 11, 51, 33}, {20, 14, 30, 21}, {9, 7, 18, 14}, {40, 30, 13, 9},
                        {1, 1, 5, 4},     {8, 1, 24, 3},    {23, 19, 23, 19}};
  std::mt19937 rng(7);
  for (const Size& s : sizes) {
    std::vector<uint8_t> src(static_cast<size_t>(s.sw) * s.sh * 4);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    // A destination row longer than the pixels it holds, as a texture's pitch may be.
    const int pitch = s.dw * 4 + 12;
    std::vector<uint8_t> dst(static_cast<size_t>(pitch) * s.dh, 0xAB);
    ScaleBilinear(src.data(), s.sw, s.sh, s.sw * 4, dst.data(), s.dw, s.dh, pitch);
    int worst = 0;
    for (int y = 0; y < s.dh; ++y)
      for (int x = 0; x < s.dw; ++x)
        for (int c = 0; c < 4; ++c) {
          double want = Reference(src, s.sw, s.sh, s.dw, s.dh, x, y, c);
          worst = std::max(worst, static_cast<int>(std::ceil(std::abs(dst[y * pitch + x * 4 + c] - want))));
        }
    // Weights in 1/256 and two roundings: two steps of 255 at most.
    EXPECT_LE(worst, 2) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
    for (int y = 0; y < s.dh; ++y)
      for (int b = s.dw * 4; b < pitch; ++b) ASSERT_EQ(dst[y * pitch + b], 0xAB) << "written past the row";
  }
}

TEST(PictureScale, APictureOfOneColourStaysThatColourAndItsPartsScaleAlone) {
  // One colour with every channel at a value where rounding could drift.
  std::vector<uint8_t> src(64 * 48 * 4);
  for (size_t i = 0; i < src.size(); i += 4) {
    src[i] = 1;
    src[i + 1] = 127;
    src[i + 2] = 254;
    src[i + 3] = 255;
  }
  std::vector<uint8_t> dst(96 * 72 * 4);
  ScaleBilinear(src.data(), 64, 48, 64 * 4, dst.data(), 96, 72, 96 * 4);
  for (size_t i = 0; i < dst.size(); i += 4) {
    ASSERT_EQ(dst[i], 1);
    ASSERT_EQ(dst[i + 1], 127);
    ASSERT_EQ(dst[i + 2], 254);
    ASSERT_EQ(dst[i + 3], 255);
  }
  EXPECT_TRUE(Opaque(src.data(), 64, 48, 64 * 4));
  // A part of a picture (its rows further apart than its width) reads only
  // that part: a transparent pixel just outside it changes nothing.
  src[(10 * 64 + 40) * 4 + 3] = 0;
  EXPECT_FALSE(Opaque(src.data(), 64, 48, 64 * 4));
  EXPECT_TRUE(Opaque(src.data() + (0 * 64 + 0) * 4, 40, 48, 64 * 4));
  EXPECT_TRUE(Opaque(src.data() + (11 * 64 + 0) * 4, 64, 37, 64 * 4));
}

}  // namespace
