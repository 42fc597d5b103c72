// Image_Resource: the id tables through which the table picks its run-time
// pictures (cards, fans, buttons, bubbles, avatars, ready marks), and loading
// a GIF resource into an image widget.
//
// The tables are built once at start for the layout scale: full size at
// `g_ScaleX` = 1.0, the reduced picture set otherwise. An entry holds a
// resource id; 0 marks an entry the table leaves empty (no resource has id
// 0, so loading it fails like loading any id outside the set).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/picture.h"

namespace platform::ui {
class Image;
}

namespace media {

struct ImageTables {
  std::array<int, 64> cardImage{};           // by face code (rank + 16 × suit index)
  std::array<std::array<int, 14>, 3> fan{};  // per display position 1…3; entry n − 1: fan of n backs
  std::array<int, 20> AnNiu{};               // table buttons, normal and hover pairs
  std::array<int, 8> dialogButton{};         // confirm/cancel (normal, hover), off, on, background
  std::array<int, 15> Operation{};           // play buttons
  std::array<int, 21> bubble{};              // speech bubbles; only 14, 17, 20 exist
  std::array<int, 20> avatar{};              // portraits 0…19
  std::array<int, 4> marker{};               // ready marks
  std::array<int, 3> stack{};                // stacks of backs; kept, never read
};

// The tables for a layout scale (1.0: full size; anything else: reduced).
ImageTables BuildImageTables(float scale);

// Pictures the table widgets name by id rather than through a table.
inline constexpr int kBankPicture = 450;
inline constexpr int kBankHoverPicture = 451;
inline constexpr int kImgword1Picture = 506;
inline constexpr int kImgword2Picture = 507;
inline constexpr int kImgword1HoverPicture = 508;
inline constexpr int kImgword2HoverPicture = 509;
inline constexpr int kJiaoPai0Picture = 514;  // show cards (亮牌)
inline constexpr int kJiaoPai0HoverPicture = 513;
inline constexpr int kJiaoPai1Picture = 511;  // decline (放弃)
inline constexpr int kJiaoPai1HoverPicture = 510;
inline constexpr int kBlackAcePicture[2] = {70, 71};  // ace of clubs, ace of spades

// Decodes GIF resource `id` into a one-frame picture tagged with the id;
// nullptr when the id is not in the set or its bytes do not decode.
platform::ui::PicturePtr DecodeResource(int id);

// Decodes a window design picture (media/resource_data.h lists the names);
// nullptr for an unknown name.
platform::ui::PicturePtr DecodeDesignPicture(std::string_view name);

// The double-size version of a picture decoded from the set (same id or
// design name, twice the pixels); nullptr for a picture made in code or
// without a double.
platform::ui::PicturePtr DecodeDouble(const platform::ui::Picture& picture);

// Decoded pictures shared between widgets: each id is decoded once, and a
// widget given the same id again gets the same picture (so it sees no change
// and the backend keeps its texture). Failed ids are not remembered as
// pictures; they fail again each time.
class PictureCache {
 public:
  platform::ui::PicturePtr Get(int id);

 private:
  std::map<int, platform::ui::PicturePtr> pictures_;
};

// Puts picture `id` into an image widget. False for an id outside the
// resource set (478 and 479, which the play handler asks for, and 455/456
// of the rules window among them) or a picture that does not decode; the
// widget then keeps its picture. The cached form shares decoded pictures.
bool LoadPicture(platform::ui::Image& widget, int id);
bool LoadPicture(PictureCache& cache, platform::ui::Image& widget, int id);

}  // namespace media
