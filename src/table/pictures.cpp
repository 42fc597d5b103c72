/*
 * Turns image table entries into resource ids and loads the resources into widgets. Two complete
 * sets of tables are built once, one for each layout scale. Only the AnNiu ids depend on the
 * client's scale; the other lookups always use the full-scale set. An entry outside its table
 * gives -1.
 */
#include "table/pictures.h"

#include "media/image_resource.h"

namespace table {

namespace {
// The id tables of the image resources for the client's layout scale.
const media::ImageTables& Tables(const state::Client& c) {
  // Function-local statics: each set is built on the first call and reused afterwards.
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  static const media::ImageTables reduced = media::BuildImageTables(0.78125f);
  // Any scale of 1.0 or more picks the full set; anything below picks the reduced one.
  return c.g_ScaleX >= 1.0f ? full : reduced;
}
}  // namespace

bool LoadPic(state::Client& c, platform::ui::Image* img, int id) {
  if (!img || !c.services.loadPicture) return false;
  platform::ui::PicturePtr pic = c.services.loadPicture(id);
  // When the service returns nothing, the widget keeps the picture it had.
  if (!pic) return false;
  img->SetPicture(std::move(pic));
  return true;
}

int AnNiuId(const state::Client& c, int entry) {
  const auto& t = Tables(c).AnNiu;
  return entry >= 0 && entry < static_cast<int>(t.size()) ? t[entry] : -1;
}

int OperationId(int entry) {
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  return entry >= 0 && entry < static_cast<int>(full.Operation.size()) ? full.Operation[entry] : -1;
}

int DialogButtonId(int entry) {
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  return entry >= 0 && entry < static_cast<int>(full.dialogButton.size()) ? full.dialogButton[entry] : -1;
}

int AvatarId(int n) {
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  return n >= 0 && n < static_cast<int>(full.avatar.size()) ? full.avatar[n] : -1;
}

int MarkerId(int entry) {
  static const media::ImageTables full = media::BuildImageTables(1.0f);
  return entry >= 0 && entry < static_cast<int>(full.marker.size()) ? full.marker[entry] : -1;
}

// Buttons 0 and 1 map to entries 0 and 2, and buttons 3 to 8 map to 2i + 2 (button 8 is entry 18).
// Their hover entries are one higher, up to 19.
int AnNiuNormal(const state::Client& c, int i) {
  if (i <= 1) return 2 * i;
  // The first-start look appears only while g_bFirstStart is set and no game has been counted;
  // otherwise the button uses entry 6.
  if (i == 2) return c.tableUi.g_bFirstStart && c.results.g_nGameCount < 1 ? 4 : 6;
  return 2 * i + 2;
}

int AnNiuHover(const state::Client& c, int i) {
  return AnNiuNormal(c, i) + 1;
}

void ShowStartButtonLook(state::Client& c) {
  const int entry = c.tableUi.g_AnNiuHover[2] ? AnNiuHover(c, 2) : AnNiuNormal(c, 2);
  LoadPic(c, c.MainForm.AnNiu[2], AnNiuId(c, entry));
}

}  // namespace table
