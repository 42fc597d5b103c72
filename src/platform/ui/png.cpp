/*
 * Reads single pixels of an RGBA image and moves such images to and from PNG files through libpng.
 * WritePng uses the low-level write API row by row, with a setjmp point that libpng's error
 * handling jumps back to. ReadPng uses the simplified png_image API, which converts the file's own
 * format to 8-bit RGBA.
 */
#include "platform/ui/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform::ui {

uint32_t RgbaImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  size_t i = (static_cast<size_t>(y) * width + x) * 4;
  // The size check alone does not prove the buffer is long enough, so a short buffer also reads 0.
  if (i + 3 >= pixels.size()) return 0;
  return (uint32_t{pixels[i + 3]} << 24) | (uint32_t{pixels[i]} << 16) | (uint32_t{pixels[i + 1]} << 8) |
         pixels[i + 2];
}

namespace {

// Lets unique_ptr close the file on every return path, including after a libpng error jump.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return fail("empty or malformed image");
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return fail("cannot open the file for writing");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return fail("libpng: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("libpng: out of memory");
  }
  // libpng reports errors by longjmp to this point; the structs are freed here and the file closes
  // through its owner.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("libpng: write error");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows lie width * 4 bytes apart; libpng's row parameter is not const, though the row is only
  // read.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 4));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Pending bytes are flushed before success is reported, so a failed write shows up here rather
  // than in fclose.
  if (std::fflush(file.get()) != 0) return fail("write error");
  return true;
}

std::optional<RgbaImage> ReadPng(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  // Set after begin_read, which fills in the file's own format, so that finish_read converts to
  // RGBA.
  img.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  // For this format PNG_IMAGE_SIZE is width * height * 4 bytes; the stride of 0 below means rows
  // packed tight.
  out.pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::nullopt;
  }
  return out;
}

}  // namespace platform::ui
