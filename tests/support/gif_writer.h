// A small GIF encoder for tests and benchmarks: builds files of any shape the
// decoder must handle, including ones ordinary encoders never write (a frozen
// LZW table without a clear, a missing end code, odd minimum code sizes,
// frames outside the screen, stray extensions).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gif_test {

struct Color {
  uint8_t r = 0, g = 0, b = 0;
};

enum class ClearPolicy {
  kWhenFull,  // clear code once the table reaches 4096 entries (what encoders do)
  kNever,     // keep coding with the full table frozen (deferred clear)
  kEvery,     // clear after every `clearEvery` codes as well
};

struct LzwOptions {
  int minCodeSize = 0;  // 0: the smallest valid size for the palette
  ClearPolicy clear = ClearPolicy::kWhenFull;
  int clearEvery = 0;
  bool initialClear = true;
  bool endCode = true;
  int subBlockSize = 255;
};

struct FrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;                    // width*height, row-major, natural row order
  std::optional<std::vector<Color>> localPalette;  // size padded up to a power of two
  bool interlaced = false;
  bool control = false;  // write a graphic control extension
  int delayCs = 0;
  int disposal = 0;
  int transparent = -1;
  LzwOptions lzw;
  std::vector<std::vector<uint8_t>> extensionsBefore;  // raw blocks written before the frame
};

struct GifSpec {
  bool gif89a = true;
  int width = 0, height = 0;
  std::optional<std::vector<Color>> globalPalette;
  int background = 0;
  int loopCount = -1;  // NETSCAPE2.0 block when >= 0
  std::vector<FrameSpec> frames;
  bool trailer = true;
};

inline int TableBits(size_t colors) {
  int bits = 1;
  while ((size_t{1} << bits) < colors && bits < 8) ++bits;
  return bits;
}

inline void PutU16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void PutTable(std::vector<uint8_t>& out, const std::vector<Color>& pal) {
  const size_t n = size_t{1} << TableBits(pal.size());
  for (size_t i = 0; i < n; ++i) {
    Color c = i < pal.size() ? pal[i] : Color{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
}

// The LZW stream (no sub-block framing) of `indices`.
inline std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize,
                                      const LzwOptions& o) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int accBits = 0;
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<uint16_t> dict(size_t{4096} << 8, 0);  // (prefix << 8 | byte) -> code, 0 = none
  int next = end + 1;
  int codesSinceClear = 0;
  // The decoder adds an entry one code later than the encoder, so the width
  // follows the last entry the decoder already has.
  auto width = [&]() {
    int w = minCodeSize + 1;
    while (w < 12 && (next - 1) >= (1 << w)) ++w;
    return w;
  };
  auto emit = [&](int code) {
    const int w = width();
    acc |= uint32_t(code) << accBits;
    accBits += w;
    while (accBits >= 8) {
      out.push_back(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      accBits -= 8;
    }
  };
  std::vector<size_t> used;  // slots to empty on a clear
  auto reset = [&]() {
    for (size_t slot : used) dict[slot] = 0;
    used.clear();
    next = end + 1;
    codesSinceClear = 0;
  };
  if (o.initialClear) emit(clear);
  int prefix = -1;
  for (uint8_t c : indices) {
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    const size_t key = (size_t(prefix) << 8) | c;
    uint16_t& slot = dict[key];
    if (slot != 0) {
      prefix = slot;
      continue;
    }
    emit(prefix);
    ++codesSinceClear;
    if (next < 4096) {
      slot = static_cast<uint16_t>(next++);
      used.push_back(key);
    }
    prefix = c;
    const bool full = next >= 4096 && o.clear != ClearPolicy::kNever;
    const bool periodic =
        o.clear == ClearPolicy::kEvery && o.clearEvery > 0 && codesSinceClear >= o.clearEvery;
    if (full || periodic) {
      emit(clear);
      reset();
      // After a clear the next code is a root: the pending prefix is one byte.
    }
  }
  if (prefix >= 0) {
    emit(prefix);
    // The decoder adds an entry for this last code (unless it is the first
    // since a clear) before it reads the end code.
    if (codesSinceClear > 0 && next < 4096) ++next;
  }
  if (o.endCode) emit(end);
  if (accBits > 0) out.push_back(static_cast<uint8_t>(acc & 0xFF));
  return out;
}

inline void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, int blockSize) {
  for (size_t i = 0; i < data.size(); i += blockSize) {
    size_t n = std::min<size_t>(blockSize, data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + i, data.begin() + i + n);
  }
  out.push_back(0);
}

inline std::vector<int> InterlaceOrder(int height) {
  std::vector<int> rows;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p)
    for (int y = start[p]; y < height; y += step[p]) rows.push_back(y);
  return rows;
}

inline std::vector<uint8_t> WriteGif(const GifSpec& s) {
  const char* sig = s.gif89a ? "GIF89a" : "GIF87a";
  std::vector<uint8_t> out(sig, sig + 6);
  PutU16(out, s.width);
  PutU16(out, s.height);
  uint8_t packed = 0x70;  // colour resolution 8 bits
  if (s.globalPalette) packed |= 0x80 | (TableBits(s.globalPalette->size()) - 1);
  out.push_back(packed);
  out.push_back(static_cast<uint8_t>(s.background));
  out.push_back(0);
  if (s.globalPalette) PutTable(out, *s.globalPalette);
  if (s.loopCount >= 0) {
    const char* id = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), id, id + 11);
    out.insert(out.end(), {3, 1});
    PutU16(out, s.loopCount);
    out.push_back(0);
  }
  for (const FrameSpec& f : s.frames) {
    for (const auto& ext : f.extensionsBefore) out.insert(out.end(), ext.begin(), ext.end());
    if (f.control) {
      out.insert(out.end(), {0x21, 0xF9, 4});
      out.push_back(static_cast<uint8_t>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
      PutU16(out, f.delayCs);
      out.push_back(static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0));
      out.push_back(0);
    }
    out.push_back(0x2C);
    PutU16(out, f.left);
    PutU16(out, f.top);
    PutU16(out, f.width);
    PutU16(out, f.height);
    uint8_t fp = f.interlaced ? 0x40 : 0;
    if (f.localPalette) fp |= 0x80 | (TableBits(f.localPalette->size()) - 1);
    out.push_back(fp);
    if (f.localPalette) PutTable(out, *f.localPalette);
    const std::vector<Color>* pal = f.localPalette    ? &*f.localPalette
                                    : s.globalPalette ? &*s.globalPalette
                                                      : nullptr;
    int minCodeSize = f.lzw.minCodeSize;
    if (minCodeSize == 0) minCodeSize = std::max(2, pal ? TableBits(pal->size()) : 8);
    std::vector<uint8_t> pixels = f.indices;
    if (f.interlaced && f.width > 0) {
      pixels.clear();
      for (int y : InterlaceOrder(f.height))
        pixels.insert(pixels.end(), f.indices.begin() + size_t(y) * f.width,
                      f.indices.begin() + size_t(y + 1) * f.width);
    }
    out.push_back(static_cast<uint8_t>(minCodeSize));
    PutSubBlocks(out, EncodeLzw(pixels, minCodeSize, f.lzw), f.lzw.subBlockSize);
  }
  if (s.trailer) out.push_back(0x3B);
  return out;
}

// Deterministic pseudo-random numbers (splitmix64) so generated files are the
// same on every run.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % uint64_t(n)); }
};

inline std::vector<Color> RandomPalette(Rng& rng, int n) {
  std::vector<Color> p(n);
  for (auto& c : p) {
    uint64_t v = rng.Next();
    c = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  }
  return p;
}

}  // namespace gif_test
