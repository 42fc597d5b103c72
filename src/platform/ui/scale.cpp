#include "platform/ui/scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::ui {

namespace {

// Weights in 1/256: a destination pixel takes (256 - f) of the first source
// pixel and f of the next.
struct Tap {
  int at;  // first source index
  int f;   // weight of the next one, 0..256
};

std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  // Fixed point with 16 fractional bits: the centre of destination pixel i
  // is at source position (i + 0.5) * from / to - 0.5.
  const int64_t step = (static_cast<int64_t>(from) << 16) / to;
  int64_t pos = step / 2 - (1 << 15);
  for (int i = 0; i < to; ++i, pos += step) {
    int64_t p = std::max<int64_t>(pos, 0);
    int at = static_cast<int>(p >> 16);
    int f = static_cast<int>(((p & 0xFFFF) + 128) >> 8);
    if (f == 256) {
      ++at;
      f = 0;
    }
    if (at >= from - 1) {
      at = from - 1;
      f = 0;
    }
    taps[static_cast<size_t>(i)] = {at, f};
  }
  return taps;
}

// Two pixels mixed, (256 - f) of `a` and f of `b`, all four channels at
// once: two channels a time in the halves of a 32-bit word.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t lo = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t hi = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) & 0xFF00FF00u;
  return lo | hi;
}

// One source row scaled across to the `n` destination pixels whose taps
// are `xs`, two at a time in 16-bit lanes (eight channels in one vector).
// With kSwap the first and third byte of each pixel trade places.
template <bool kSwap>
void ScaleRow(const uint8_t* row, const Tap* xs, size_t n, uint32_t* out) {
  using U8x8 = uint8_t __attribute__((vector_size(8)));
  using U16x8 = uint16_t __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const Tap t0 = xs[i], t1 = xs[i + 1];
    U8x8 a8, b8;
    // The pixel itself and the one after it (itself where its weight is 0,
    // so the last pixel of a row reads nothing beyond the row).
    std::memcpy(&a8, row + t0.at * 4, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&a8) + 4, row + t1.at * 4, 4);
    std::memcpy(&b8, row + (t0.at + (t0.f ? 1 : 0)) * 4, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&b8) + 4, row + (t1.at + (t1.f ? 1 : 0)) * 4, 4);
    const U16x8 a = __builtin_convertvector(a8, U16x8), b = __builtin_convertvector(b8, U16x8);
    const auto f0 = static_cast<uint16_t>(t0.f), f1 = static_cast<uint16_t>(t1.f);
    const U16x8 f = {f0, f0, f0, f0, f1, f1, f1, f1};
    const U16x8 mixed = (a * (256 - f) + b * f + 128) >> 8;
    U8x8 r = __builtin_convertvector(mixed, U8x8);
    if constexpr (kSwap) r = __builtin_shufflevector(r, r, 2, 1, 0, 3, 6, 5, 4, 7);
    std::memcpy(out + i, &r, 8);
  }
  for (; i < n; ++i) {
    uint32_t a, b;
    std::memcpy(&a, row + xs[i].at * 4, 4);
    std::memcpy(&b, row + (xs[i].at + (xs[i].f ? 1 : 0)) * 4, 4);
    uint32_t v = Mix(a, b, static_cast<uint32_t>(xs[i].f));
    if constexpr (kSwap) v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(out + i, &v, 4);
  }
}

template <bool kSwap>
void Scale(const uint8_t* src, int sw, int sh, int srcPitch, int dw, int dh, int px, int py, int pw, int ph,
           uint8_t* dst, int dstPitch) {
  // Taps of the whole destination, of which the part takes its own: every
  // pixel is what the whole scaling makes there.
  const std::vector<Tap> xsAll = Taps(sw, dw), ys = Taps(sh, dh);
  const Tap* xs = xsAll.data() + px;
  const size_t n = static_cast<size_t>(pw);
  // The two source rows a destination row lies between, scaled across once
  // and kept while the rows below use them too.
  std::vector<uint32_t> upper(n), lower(n);
  int upperAt = -1, lowerAt = -1;
  for (int y = 0; y < ph; ++y) {
    const Tap t = ys[static_cast<size_t>(py + y)];
    const int next = t.f ? t.at + 1 : t.at;
    if (upperAt != t.at) {
      if (lowerAt == t.at) {
        std::swap(upper, lower);
        std::swap(upperAt, lowerAt);
      } else {
        ScaleRow<kSwap>(src + static_cast<size_t>(t.at) * srcPitch, xs, n, upper.data());
        upperAt = t.at;
      }
    }
    uint8_t* out = dst + static_cast<size_t>(y) * dstPitch;
    if (next == t.at) {
      std::memcpy(out, upper.data(), n * 4);
      continue;
    }
    if (lowerAt != next) {
      ScaleRow<kSwap>(src + static_cast<size_t>(next) * srcPitch, xs, n, lower.data());
      lowerAt = next;
    }
    // Down: byte by byte in 16-bit arithmetic, which the compiler does
    // many lanes at a time.
    const auto* a = reinterpret_cast<const uint8_t*>(upper.data());
    const auto* b = reinterpret_cast<const uint8_t*>(lower.data());
    const uint16_t f = static_cast<uint16_t>(t.f), g = static_cast<uint16_t>(256 - t.f);
    for (size_t i = 0; i < n * 4; ++i)
      out[i] = static_cast<uint8_t>((static_cast<uint16_t>(a[i] * g + b[i] * f + 128)) >> 8);
  }
}

}  // namespace

void ScaleBilinear(const uint8_t* src, int sw, int sh, int srcPitch, uint8_t* dst, int dw, int dh, int dstPitch) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  Scale<false>(src, sw, sh, srcPitch, dw, dh, 0, 0, dw, dh, dst, dstPitch);
}

void ScaleBilinearPart(const uint8_t* src, int sw, int sh, int srcPitch, int dw, int dh, const ScalePart& part,
                       uint8_t* dst, int dstPitch, bool swapRedBlue) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int x0 = std::max(part.x, 0), y0 = std::max(part.y, 0);
  const int x1 = std::min(part.x + part.w, dw), y1 = std::min(part.y + part.h, dh);
  if (x1 <= x0 || y1 <= y0) return;
  // The part outside the picture is not written; the rest stays where the
  // whole part would have put it.
  dst += static_cast<size_t>(y0 - part.y) * dstPitch + static_cast<size_t>(x0 - part.x) * 4;
  if (swapRedBlue)
    Scale<true>(src, sw, sh, srcPitch, dw, dh, x0, y0, x1 - x0, y1 - y0, dst, dstPitch);
  else
    Scale<false>(src, sw, sh, srcPitch, dw, dh, x0, y0, x1 - x0, y1 - y0, dst, dstPitch);
}

bool Opaque(const uint8_t* src, int w, int h, int pitch) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * pitch;
    uint8_t all = 0xFF;
    for (int x = 0; x < w; ++x) all &= row[x * 4 + 3];
    if (all != 0xFF) return false;
  }
  return true;
}

}  // namespace platform::ui
