// giflib (the system library) as a reference GIF decoder for tests and
// benchmarks: decodes bytes with DGifSlurp and composes each image onto an
// RGBA canvas the way the GIF89a disposal rules describe. Only targets that
// link `gif` include this header; the program itself never uses giflib.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace gif_test {

struct RefFrame {
  std::vector<uint8_t> rgba;
  int delayCs = 0;
  int disposal = 0;
  int transparent = -1;
};

struct RefAnimation {
  int width = 0, height = 0;
  int loopCount = -1;
  std::vector<RefFrame> frames;
};

namespace detail {
struct MemSource {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};
inline int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
  auto* src = static_cast<MemSource*>(gif->UserData);
  const size_t take = std::min<size_t>(n, src->bytes.size() - src->pos);
  std::memcpy(buf, src->bytes.data() + src->pos, take);
  src->pos += take;
  return static_cast<int>(take);
}
}  // namespace detail

// Nothing when giflib refuses the file. The canvas starts transparent,
// disposal 2 clears to transparent, out-of-range indices (and images without
// any colour table) are opaque black, images are clipped to the screen.
inline std::optional<RefAnimation> GiflibDecode(std::span<const uint8_t> bytes) {
  detail::MemSource src{bytes};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, detail::ReadMem, &err);
  if (!gif) return std::nullopt;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &err);
    return std::nullopt;
  }
  RefAnimation out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  const size_t canvasBytes = size_t(out.width) * out.height * 4;
  std::vector<uint8_t> canvas(canvasBytes, 0), saved;

  auto loopFrom = [&](const ExtensionBlock* blocks, int count) {
    for (int i = 0; i + 1 < count; ++i) {
      const ExtensionBlock& b = blocks[i];
      if (b.Function != APPLICATION_EXT_FUNC_CODE || b.ByteCount != 11) continue;
      if (std::memcmp(b.Bytes, "NETSCAPE2.0", 11) != 0 && std::memcmp(b.Bytes, "ANIMEXTS1.0", 11) != 0)
        continue;
      for (int j = i + 1; j < count && blocks[j].Function == CONTINUE_EXT_FUNC_CODE; ++j)
        if (blocks[j].ByteCount >= 3 && blocks[j].Bytes[0] == 1)
          out.loopCount = blocks[j].Bytes[1] | (blocks[j].Bytes[2] << 8);
    }
  };

  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    loopFrom(img.ExtensionBlocks, img.ExtensionBlockCount);
    RefFrame f;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delayCs = gcb.DelayTime;
      f.disposal = gcb.DisposalMode;
      f.transparent = gcb.TransparentColor;
    }
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    const int mapSize = map ? map->ColorCount : 0;
    if (f.disposal == 3) saved = canvas;
    const GifImageDesc& d = img.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      const int cy = d.Top + y;
      if (cy >= out.height) break;
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x;
        if (cx >= out.width) break;
        const int idx = img.RasterBits[size_t(y) * d.Width + x];
        if (idx == f.transparent) continue;
        uint8_t* p = &canvas[(size_t(cy) * out.width + cx) * 4];
        if (idx < mapSize) {
          p[0] = map->Colors[idx].Red, p[1] = map->Colors[idx].Green, p[2] = map->Colors[idx].Blue;
        } else {
          p[0] = p[1] = p[2] = 0;
        }
        p[3] = 255;
      }
    }
    f.rgba = canvas;
    if (f.disposal == 2) {
      for (int y = d.Top; y < std::min(d.Top + d.Height, out.height); ++y)
        for (int x = d.Left; x < std::min(d.Left + d.Width, out.width); ++x)
          std::memset(&canvas[(size_t(y) * out.width + x) * 4], 0, 4);
    } else if (f.disposal == 3) {
      canvas.swap(saved);
    }
    out.frames.push_back(std::move(f));
  }
  loopFrom(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  DGifCloseFile(gif, &err);
  return out;
}

}  // namespace gif_test
