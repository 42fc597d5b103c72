/*
 * Holds immutable pictures whose pixels are either stored in their frames or made on demand by a
 * decode function and cached in decoded_. Pixels is the one path to the bytes: Pixel reads through
 * it, and ReleasePixels empties the cache so the next Pixels call decodes again. The factories
 * check their arguments before building a picture and return nullptr when they do not fit.
 */
#include "platform/ui/picture.h"

namespace platform::ui {

const std::vector<uint8_t>& Picture::Pixels(int frame) const {
  // A function-local static, because a missing frame is answered by reference and the result must
  // outlive every caller.
  static const std::vector<uint8_t> kNone;
  if (frame < 0 || frame >= static_cast<int>(frames.size())) return kNone;
  // Pictures that are not decoded on demand keep their bytes in the frame itself.
  if (!decode) return frames[frame].rgba;
  // An empty cache means not decoded yet or released; a decode that failed leaves it empty too, so
  // it is tried again on the next call.
  if (decoded_.empty()) {
    decoded_ = decode();
    // A body that does not decode to the size its header gave shows nothing.
    if (decoded_.size() != static_cast<size_t>(width) * height * 4) decoded_.clear();
  }
  return decoded_;
}

void Picture::ReleasePixels() const {
  // Swapping with a temporary frees the storage, which clear() would keep as capacity.
  if (decode) std::vector<uint8_t>().swap(decoded_);
}

uint32_t Picture::Pixel(int frame, int x, int y) const {
  if (frame < 0 || frame >= static_cast<int>(frames.size()) || x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  const auto& px = Pixels(frame);
  // For a 2x2 picture, pixel (1,1) starts at byte (1*2+1)*4 = 12; a picture whose decode failed
  // has no bytes and reads 0.
  size_t at = (static_cast<size_t>(y) * width + x) * 4;
  if (at + 3 >= px.size()) return 0;
  // Stored as R, G, B, A, repacked here as 0xAARRGGBB.
  return (uint32_t{px[at + 3]} << 24) | (uint32_t{px[at]} << 16) | (uint32_t{px[at + 1]} << 8) | px[at + 2];
}

std::shared_ptr<const Picture> Picture::FromRgba(int width, int height, std::vector<uint8_t> rgba,
                                                 int resourceId, std::string name) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
  auto p = std::make_shared<Picture>();
  p->width = width;
  p->height = height;
  p->frames.push_back({std::move(rgba), 0});
  p->resourceId = resourceId;
  p->name = std::move(name);
  return p;
}

std::shared_ptr<const Picture> Picture::Lazy(int width, int height, std::function<std::vector<uint8_t>()> decode,
                                             int resourceId, std::string name) {
  if (width <= 0 || height <= 0 || !decode) return nullptr;
  auto p = std::make_shared<Picture>();
  p->width = width;
  p->height = height;
  // One frame without pixels keeps Empty() false and frame 0 valid for Pixels.
  p->frames.push_back({{}, 0});
  p->decode = std::move(decode);
  p->resourceId = resourceId;
  p->name = std::move(name);
  return p;
}

std::shared_ptr<const Picture> Picture::Solid(int width, int height, uint32_t argb, std::string name) {
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  // Each pixel gets the colour's R, G, B, then A byte, the inverse of Pixel's packing.
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(argb >> 16);
    px[i + 1] = static_cast<uint8_t>(argb >> 8);
    px[i + 2] = static_cast<uint8_t>(argb);
    px[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  return FromRgba(width, height, std::move(px), -1, std::move(name));
}

}  // namespace platform::ui
