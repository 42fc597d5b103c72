// Contact sheet of the embedded pictures: every GIF resource with its id
// above it, then every window design picture with its ordinal (the names are
// listed on standard output in the same order), then the frames of the
// table's animations, one row each, decoded with our own GIF decoder and
// written as one PNG.
//
//   tarnel-gallery <output.png>
//
// Transparent pixels show the table felt, as on the table.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/resource_data.h"
#include "platform/gif.h"
#include "platform/ui/ani_gif.h"

namespace {

constexpr int kSheetWidth = 1600;
constexpr int kGap = 6;
constexpr int kLabel = 12;  // label row above each picture
constexpr uint8_t kFelt[3] = {22, 106, 58};

// 3 x 5 digits, one row per byte (bit 2 = left column).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

struct Sheet {
  int width = kSheetWidth, height = 0;
  std::vector<uint8_t> rgb;

  void Grow(int h) {
    if (h <= height) return;
    rgb.resize(static_cast<size_t>(width) * h * 3);
    for (int y = height; y < h; ++y) {
      for (int x = 0; x < width; ++x)
        std::copy(kFelt, kFelt + 3, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
    height = h;
  }
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  }
  // Digits at twice their size, yellow.
  void Number(int x, int y, int n) {
    const std::string s = std::to_string(n);
    for (char c : s) {
      const auto& glyph = kDigits[c - '0'];
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (!(glyph[row] & (4 >> col))) continue;
          for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) Put(x + col * 2 + dx, y + row * 2 + dy, 255, 230, 0);
          }
        }
      }
      x += 8;
    }
  }
  void Blit(int x0, int y0, const platform::gif::Animation& a, size_t frame = 0) {
    const auto& px = a.frames.at(frame).rgba;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const uint8_t* s = &px[(static_cast<size_t>(y) * a.width + x) * 4];
        const int alpha = s[3];
        uint8_t out[3];
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<uint8_t>((s[c] * alpha + kFelt[c] * (255 - alpha)) / 255);
        Put(x0 + x, y0 + y, out[0], out[1], out[2]);
      }
    }
  }
};

// Places pictures left to right, wrapping at the sheet width.
struct Flow {
  Sheet& sheet;
  int x = kGap, y = kGap, rowHeight = 0;

  void Add(int label, const platform::gif::Animation& a, size_t frame = 0) {
    if (x + a.width > sheet.width - kGap && x > kGap) NewRow();
    sheet.Grow(y + kLabel + a.height + kGap);
    sheet.Number(x, y, label);
    sheet.Blit(x, y + kLabel, a, frame);
    x += std::max(a.width, 40) + kGap;
    rowHeight = std::max(rowHeight, kLabel + a.height);
  }
  void NewRow() {
    y += rowHeight + kGap;
    x = kGap;
    rowHeight = 0;
  }
};

bool WritePng(const char* path, const Sheet& sheet) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, sheet.width, sheet.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < sheet.height; ++y) {
    png_write_row(png, &sheet.rgb[static_cast<size_t>(y) * sheet.width * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// The table's animations (design pictures named Ani...), one row each,
// every frame as the animated view composes it, numbered from 1.
int AnimationSheet(Flow& flow) {
  int failures = 0;
  for (auto name : media::DesignPictureNames()) {
    if (name.substr(0, 3) != "Ani") continue;
    auto a = platform::gif::Decode(media::DesignPicture(name), platform::ui::AniGifDecodeOptions());
    if (!a || a->frames.size() < 2) {
      std::fprintf(stderr, "animation %.*s does not decode to frames\n", static_cast<int>(name.size()),
                   name.data());
      ++failures;
      continue;
    }
    flow.NewRow();
    flow.y += kGap * 3;
    std::printf("animation %.*s %dx%d, %zu frames\n", static_cast<int>(name.size()), name.data(), a->width,
                a->height, a->frames.size());
    for (size_t i = 0; i < a->frames.size(); ++i) flow.Add(static_cast<int>(i + 1), *a, i);
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnel-gallery <output.png>\n");
    return 2;
  }
  Sheet sheet;
  Flow flow{sheet};
  int failures = 0;
  for (int id : media::GifResourceIds()) {
    auto a = platform::gif::Decode(media::GifResource(id));
    if (!a || a->frames.empty()) {
      std::fprintf(stderr, "resource %d does not decode\n", id);
      ++failures;
      continue;
    }
    flow.Add(id, *a);
  }
  flow.NewRow();
  flow.y += kGap * 3;
  int ordinal = 0;
  for (auto name : media::DesignPictureNames()) {
    auto a = platform::gif::Decode(media::DesignPicture(name));
    ++ordinal;
    if (!a || a->frames.empty()) {
      std::fprintf(stderr, "design picture %.*s does not decode\n", static_cast<int>(name.size()),
                   name.data());
      ++failures;
      continue;
    }
    std::printf("%d %.*s %dx%d\n", ordinal, static_cast<int>(name.size()), name.data(), a->width, a->height);
    flow.Add(ordinal, *a);
  }
  failures += AnimationSheet(flow);
  if (!WritePng(argv[1], sheet)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
