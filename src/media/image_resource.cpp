#include "media/image_resource.h"

#include <utility>

#include "media/resource_data.h"
#include "platform/ui/gif_picture.h"
#include "platform/ui/widgets.h"

namespace media {

ImageTables BuildImageTables(float scale) {
  const bool full = scale == 1.0f;
  ImageTables t;

  // Card faces: the id is the face code at full size. The reduced set keeps
  // 13 consecutive ids per suit with the ace and the two first, and has no
  // back of its own (face 18 keeps the full-size back).
  if (full) {
    for (int r = 3; r <= 18; ++r) t.cardImage[r] = r;
    for (int s = 1; s <= 3; ++s) {
      for (int r = 3; r <= 15; ++r) t.cardImage[r + 16 * s] = r + 16 * s;
    }
  } else {
    for (int s = 0; s <= 3; ++s) {
      for (int r = 3; r <= 15; ++r) t.cardImage[r + 16 * s] = r <= 13 ? 300 + 13 * s + r : 287 + 13 * s + r;
    }
    t.cardImage[16] = 353;
    t.cardImage[17] = 354;
    t.cardImage[18] = 18;
  }

  for (auto& fan : t.fan) {
    for (int i = 0; i < 14; ++i) fan[i] = 260 + i;
  }
  for (int i = 0; i < 20; ++i) t.AnNiu[i] = (full || i < 2) ? 150 + i : 281 + i;
  for (int i = 0; i < 8; ++i) t.dialogButton[i] = 170 + i;
  for (int i = 0; i < 15; ++i) t.Operation[i] = 178 + i;
  for (int i = 0; i < 21; ++i) t.bubble[i] = 218 + i;
  for (int i = 0; i < 20; ++i) t.avatar[i] = 240 + i;
  t.marker = {280, 281, 282, 280};
  t.stack = {80, 81, 82};
  return t;
}

namespace {

// The program's own pictures are decoded when first drawn (most of the
// dialogs' pictures are never shown in a sitting) from the embedded data,
// which lives as long as the program.
platform::ui::PicturePtr Decode(std::span<const uint8_t> bytes, int id, std::string name) {
  return platform::ui::LazyGifPicture(bytes, id, std::move(name));
}

}  // namespace

platform::ui::PicturePtr DecodeResource(int id) {
  return Decode(GifResource(id), id, {});
}

platform::ui::PicturePtr DecodeDesignPicture(std::string_view name) {
  return Decode(DesignPicture(name), -1, std::string(name));
}

platform::ui::PicturePtr DecodeDouble(const platform::ui::Picture& picture) {
  if (picture.resourceId > 0) return Decode(GifResource2x(picture.resourceId), picture.resourceId, {});
  if (!picture.name.empty()) return Decode(DesignPicture2x(picture.name), -1, picture.name);
  return nullptr;
}

platform::ui::PicturePtr PictureCache::Get(int id) {
  if (auto it = pictures_.find(id); it != pictures_.end()) return it->second;
  auto picture = DecodeResource(id);
  if (picture) pictures_.emplace(id, picture);
  return picture;
}

bool LoadPicture(platform::ui::Image& widget, int id) {
  auto picture = DecodeResource(id);
  if (!picture) return false;
  widget.SetPicture(std::move(picture));
  return true;
}

bool LoadPicture(PictureCache& cache, platform::ui::Image& widget, int id) {
  auto picture = cache.Get(id);
  if (!picture) return false;
  widget.SetPicture(std::move(picture));
  return true;
}

}  // namespace media
