#include "table/pictures.h"

namespace table {

bool LoadPic(session::Client& c, platform::ui::Image* img, int id) {
  if (!img || !c.services.loadPicture) return false;
  platform::ui::PicturePtr pic = c.services.loadPicture(id);
  if (!pic) return false;
  img->SetPicture(std::move(pic));
  return true;
}

int AnNiuId(const session::Client& c, int entry) {
  if (entry < 0 || entry > 19) return -1;
  // Full scale: 150 + entry; reduced: the two send-button pictures stay,
  // the others come from the reduced set 283-300.
  if (c.g_ScaleX >= 1.0f || entry < 2) return 150 + entry;
  return 281 + entry;
}

int OperationId(int entry) { return entry >= 0 && entry <= 14 ? 178 + entry : -1; }

int AvatarId(int n) { return n >= 0 && n <= 19 ? 240 + n : -1; }

int MarkerId(int entry) {
  static constexpr int kIds[4] = {280, 281, 282, 280};
  return entry >= 0 && entry <= 3 ? kIds[entry] : -1;
}

}  // namespace table
