// Decoding speed of platform::gif against giflib, both from the same bytes
// to composed RGBA frames. The pictures are generated deterministically: a
// card face of the table's size (86x118, few colours, transparent corners)
// and a 1024x768 full-screen picture (256 colours, gradients with noise).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/gif.h"
#include "support/gif_writer.h"
#include "support/giflib_rgba.h"

namespace {

using gif_test::Color;
using gif_test::FrameSpec;
using gif_test::GifSpec;

std::vector<uint8_t> CardGif() {
  const int w = 86, h = 118;
  GifSpec s;
  s.width = w, s.height = h;
  // 0 transparent, 1 white, 2 black, 3 red, 4 grey border, 5.. shades of a blue pattern
  std::vector<Color> pal = {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {200, 0, 0}, {128, 128, 128}};
  for (int i = 0; i < 27; ++i)
    pal.push_back({uint8_t(20 + i * 8), uint8_t(40 + i * 6), uint8_t(120 + i * 4)});
  s.globalPalette = pal;
  FrameSpec f;
  f.width = w, f.height = h;
  f.indices.assign(size_t(w) * h, 1);
  f.control = true, f.transparent = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t& p = f.indices[size_t(y) * w + x];
      const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
      if (dx < 4 && dy < 4 && (4 - dx) * (4 - dx) + (4 - dy) * (4 - dy) > 16) {
        p = 0;  // rounded corner
      } else if (dx == 0 || dy == 0) {
        p = 4;
      } else if (x >= 18 && x < 68 && y >= 24 && y < 94) {
        // The picture in the middle: a woven pattern.
        p = static_cast<uint8_t>(5 + ((x * 3 + y * 5) / 7 + (x ^ y) % 5) % 27);
      } else if ((x - 10) * (x - 10) + (y - 12) * (y - 12) < 20 ||
                 (x - 75) * (x - 75) + (y - 105) * (y - 105) < 20) {
        p = 3;  // suit marks
      } else if (x >= 5 && x < 14 && y >= 20 && y < 30 && (x + y) % 3 == 0) {
        p = 2;  // the rank
      }
    }
  }
  s.frames.push_back(std::move(f));
  return gif_test::WriteGif(s);
}

std::vector<uint8_t> ScreenGif() {
  const int w = 1024, h = 768;
  GifSpec s;
  s.width = w, s.height = h;
  std::vector<Color> pal(256);
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t((i * 3) & 0xFF), uint8_t(255 - i)};
  s.globalPalette = pal;
  FrameSpec f;
  f.width = w, f.height = h;
  f.indices.resize(size_t(w) * h);
  gif_test::Rng rng(1024768);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = 96 + 60 * std::sin(x / 61.0) * std::cos(y / 47.0) + (x + y) / 32.0;
      f.indices[size_t(y) * w + x] = static_cast<uint8_t>(int(v) + rng.Below(4));  // dithering noise
    }
  s.frames.push_back(std::move(f));
  return gif_test::WriteGif(s);
}

const std::vector<uint8_t>& Card() {
  static const auto bytes = CardGif();
  return bytes;
}
const std::vector<uint8_t>& Screen() {
  static const auto bytes = ScreenGif();
  return bytes;
}

void Ours(benchmark::State& state, const std::vector<uint8_t>& (*image)()) {
  const auto& bytes = image();
  for (auto _ : state) {
    auto a = platform::gif::Decode(bytes);
    if (!a || a->truncated) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(a);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Giflib(benchmark::State& state, const std::vector<uint8_t>& (*image)()) {
  const auto& bytes = image();
  for (auto _ : state) {
    auto a = gif_test::GiflibDecode(bytes);
    if (!a) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(a);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK_CAPTURE(Ours, Card86x118, Card);
BENCHMARK_CAPTURE(Giflib, Card86x118, Card);
BENCHMARK_CAPTURE(Ours, Screen1024x768, Screen);
BENCHMARK_CAPTURE(Giflib, Screen1024x768, Screen);

}  // namespace

BENCHMARK_MAIN();
