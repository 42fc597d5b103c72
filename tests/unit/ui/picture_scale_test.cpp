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
using platform::ui::ScaleBilinearPart;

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

// A picture scaled in pieces, as frames redraw what their clip shows of a
// background straight into the window, is the picture scaled whole: at odd
// and even offsets, pieces of one pixel, pieces reaching past the picture
// (only what lies inside is written), and with red and blue traded.
TEST(PictureScale, APictureScaledInPiecesIsThePictureScaledWhole) {
  std::mt19937 rng(11);
  struct Size {
    int sw, sh, dw, dh;
  };
  for (const Size s : {Size{17, 11, 51, 33}, Size{20, 14, 30, 21}, Size{9, 7, 27, 21}, Size{40, 30, 13, 9}}) {
    std::vector<uint8_t> src(static_cast<size_t>(s.sw) * s.sh * 4);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> whole(static_cast<size_t>(s.dw) * s.dh * 4);
    ScaleBilinear(src.data(), s.sw, s.sh, s.sw * 4, whole.data(), s.dw, s.dh, s.dw * 4);
    for (bool swap : {false, true}) {
      // Pieces land on a surface with a margin round the picture and a
      // longer row, where nothing outside the picture may be written.
      const int margin = 3, pitch = (s.dw + 2 * margin) * 4 + 8;
      std::vector<uint8_t> pieces(static_cast<size_t>(pitch) * (s.dh + 2 * margin), 0xAB);
      uint8_t* origin = pieces.data() + margin * pitch + margin * 4;
      std::vector<platform::ui::ScalePart> parts = {{0, 0, 1, 1}, {-2, -2, 5, 4}, {s.dw - 2, s.dh - 3, 6, 6}};
      for (int i = 0; i < 40; ++i) {
        const int x = static_cast<int>(rng() % s.dw), y = static_cast<int>(rng() % s.dh);
        parts.push_back({x, y, 1 + static_cast<int>(rng() % s.dw), 1 + static_cast<int>(rng() % s.dh)});
      }
      // Stripes covering everything, so every pixel is checked.
      for (int y = 0; y < s.dh; y += 4) parts.push_back({0, y, s.dw, 4});
      for (const auto& p : parts)
        ScaleBilinearPart(src.data(), s.sw, s.sh, s.sw * 4, s.dw, s.dh, p, origin + p.y * pitch + p.x * 4, pitch,
                          swap);
      for (int y = -margin; y < s.dh + margin; ++y)
        for (int x = -margin; x < s.dw + margin; ++x)
          for (int c = 0; c < 4; ++c) {
            const uint8_t got = origin[y * pitch + x * 4 + c];
            const bool inside = x >= 0 && y >= 0 && x < s.dw && y < s.dh;
            const int from = swap && c != 1 && c != 3 ? 2 - c : c;
            const uint8_t want = inside ? whole[(static_cast<size_t>(y) * s.dw + x) * 4 + from] : 0xAB;
            ASSERT_EQ(got, want) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " swap " << swap
                                 << " at " << x << "," << y << " channel " << c;
          }
    }
  }
}

}  // namespace
