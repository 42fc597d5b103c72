// Fuzz target for the GIF decoder. The first byte picks how the rest is used,
// so that random inputs (the replay driver's, or a fresh corpus) reach past
// the signature check: raw bytes, bytes behind a GIF89a signature, a file
// assembled around the bytes as LZW data, or the bare LZW decoder. The other
// bits of the first byte choose the decoder's options.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gif.h"

namespace {

using platform::gif::Animation;

void Check(const std::optional<Animation>& a) {
  if (!a) return;
  if (a->width <= 0 || a->height <= 0 || a->frames.empty()) std::abort();
  const size_t bytes = size_t(a->width) * a->height * 4;
  for (const auto& f : a->frames)
    if (f.rgba.size() != bytes) std::abort();
}

// Header, optional global table, one image whose descriptor and LZW data come
// from the input, then the trailer.
std::vector<uint8_t> Assemble(const uint8_t* d, size_t n) {
  auto at = [&](size_t i) -> uint8_t { return n ? d[i % n] : 0; };
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  g.insert(g.end(), {uint8_t(1 + at(0) % 64), 0, uint8_t(1 + at(1) % 64), 0});
  const uint8_t packed = at(2);
  g.insert(g.end(), {packed, at(3), 0});
  if (packed & 0x80)
    for (size_t i = 0; i < 3u << ((packed & 7) + 1); ++i) g.push_back(at(4 + i));
  if (at(4) & 1) g.insert(g.end(), {0x21, 0xF9, 4, at(5), at(6), 0, at(7), 0});
  g.insert(g.end(), {0x2C, uint8_t(at(8) % 16), 0, uint8_t(at(9) % 16), 0, uint8_t(at(10) % 80), 0,
                     uint8_t(at(11) % 80), 0, uint8_t(at(12) & 0xC7), uint8_t(at(13) % 13)});
  if (at(12) & 0x80)
    for (size_t i = 0; i < 3u << ((at(12) & 7) + 1); ++i) g.push_back(at(14 + i));
  const size_t block = 1 + at(14) % 255;
  for (size_t i = 15; i < n; i += block) {
    const size_t len = std::min(block, n - i);
    g.push_back(uint8_t(len));
    g.insert(g.end(), d + i, d + i + len);
  }
  g.push_back(0);
  g.push_back(0x3B);
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  platform::gif::Options o;
  o.firstFrameOnly = mode & 0x10;
  o.canvasFromFrames = mode & 0x20;
  o.skipImagesWithoutData = mode & 0x40;
  o.firstRestorePreviousAsNone = mode & 0x80;
  // Smaller limits keep each run quick (a frame's pixels are cleared and
  // copied whole, so a large canvas costs an input milliseconds); the limits
  // themselves are exercised, and more often.
  o.maxCanvasPixels = 1u << 16;
  o.maxTotalBytes = 1u << 22;
  switch (mode & 3) {
    case 0:
      Check(platform::gif::Decode({rest, n}, o));
      break;
    case 1: {
      std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
      g.insert(g.end(), rest, rest + n);
      Check(platform::gif::Decode(g, o));
      break;
    }
    case 2:
      Check(platform::gif::Decode(Assemble(rest, n), o));
      break;
    default: {
      const auto r =
          platform::gif::DecodeLzw(n ? rest[0] % 13 : 2, {rest + (n ? 1 : 0), n ? n - 1 : 0}, 4096);
      if (r.indices.size() > 4096) std::abort();
    }
  }
  return 0;
}
