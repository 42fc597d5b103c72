// A decoded picture as the widgets show it: one or more full-canvas RGBA
// frames (straight alpha, rows top to bottom, width * 4 bytes per row), the
// resource id it was loaded from (-1 for a picture that is not a resource)
// and an optional name for pictures made in code. Pictures are immutable and
// shared: many widgets may show the same one, and the backend caches one
// texture per picture and frame.
#pragma once

#include <cstdint>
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

  bool Empty() const { return frames.empty() || width <= 0 || height <= 0; }
  // Reads one pixel of a frame as 0xAARRGGBB; out-of-range reads give 0.
  uint32_t Pixel(int frame, int x, int y) const;

  // A one-frame picture from RGBA bytes; nullptr when the buffer does not
  // match the size.
  static std::shared_ptr<const Picture> FromRgba(int width, int height, std::vector<uint8_t> rgba,
                                                 int resourceId = -1, std::string name = {});
  // A plain filled rectangle (design pictures drawn in code).
  static std::shared_ptr<const Picture> Solid(int width, int height, uint32_t argb, std::string name = {});
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace platform::ui
