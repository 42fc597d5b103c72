// A decoded picture as the widgets show it: one or more full-canvas RGBA
// frames (straight alpha, rows top to bottom, width * 4 bytes per row), the
// resource id it was loaded from (-1 for a picture that is not a resource)
// and an optional name for pictures made in code. Pictures are immutable and
// shared: many widgets may show the same one, and the backend caches one
// texture per picture and frame. The program's own still pictures make their
// pixels when first asked for (see Lazy).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

struct PictureFrame {
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  int delayCs = 0;            // display time in hundredths of a second (animations)
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<PictureFrame> frames;  // never empty for a valid picture
  int resourceId = -1;
  std::string name;

  // A picture whose pixels are made when first asked for (a still picture
  // of the program's own, decoded from data that lives as long as the
  // program): `frames` then holds its one frame without pixels.
  std::function<std::vector<uint8_t>()> decode;

  bool Empty() const { return frames.empty() || width <= 0 || height <= 0; }
  // The RGBA bytes of a frame (width * height * 4, or none when the frame
  // does not exist or the picture cannot be decoded).
  const std::vector<uint8_t>& Pixels(int frame) const;
  // Lets the pixels of a picture decoded on demand go, once a texture holds
  // them; they are made again if asked for. Other pictures keep theirs.
  void ReleasePixels() const;
  // Reads one pixel of a frame as 0xAARRGGBB; out-of-range reads give 0.
  uint32_t Pixel(int frame, int x, int y) const;

  // A one-frame picture from RGBA bytes; nullptr when the buffer does not
  // match the size.
  static std::shared_ptr<const Picture> FromRgba(int width, int height, std::vector<uint8_t> rgba,
                                                 int resourceId = -1, std::string name = {});
  // A one-frame picture decoded on demand by `decode`.
  static std::shared_ptr<const Picture> Lazy(int width, int height, std::function<std::vector<uint8_t>()> decode,
                                             int resourceId = -1, std::string name = {});
  // A plain filled rectangle (design pictures drawn in code).
  static std::shared_ptr<const Picture> Solid(int width, int height, uint32_t argb, std::string name = {});

 private:
  mutable std::vector<uint8_t> decoded_;  // the pixels of a picture decoded on demand, while kept
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace platform::ui
