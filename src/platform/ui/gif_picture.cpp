/*
 * Makes a picture from GIF bytes: the size is read from the header now, and only the first frame
 * is decoded, when its pixels are first asked for.
 */
#include "platform/ui/gif_picture.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/gif.h"

namespace platform::ui {

PicturePtr LazyGifPicture(std::span<const uint8_t> bytes, int resourceId, std::string name) {
  if (bytes.size() < 10 || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0))
    return nullptr;
  // The logical screen size is little-endian 16-bit; bytes 0x40, 0x01 give a width of 320.
  const int width = bytes[6] | (bytes[7] << 8), height = bytes[8] | (bytes[9] << 8);
  return Picture::Lazy(
      width, height,
      [bytes]() -> std::vector<uint8_t> {
        gif::Options options;
        options.firstFrameOnly = true;
        auto decoded = gif::Decode(bytes, options);
        if (!decoded || decoded->frames.empty()) return {};
        return std::move(decoded->frames.front().rgba);
      },
      resourceId, std::move(name));
}

}  // namespace platform::ui
