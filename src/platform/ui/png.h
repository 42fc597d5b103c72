// RGBA images as the software renderer produces them, and PNG files for the
// automation endpoint's screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, RGBA, rows top to bottom

  // 0xAARRGGBB of one pixel; 0 outside the image.
  uint32_t At(int x, int y) const;
};

// Writes an 8-bit RGBA PNG. On failure returns false with a reason.
bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
// Reads any PNG as 8-bit RGBA.
std::optional<RgbaImage> ReadPng(const std::string& path);

}  // namespace platform::ui
