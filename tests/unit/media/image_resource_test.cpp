// The embedded picture set, the id tables for both layout scales and loading
// a picture into an image widget.
#include "media/image_resource.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "media/resource_data.h"
#include "platform/gif.h"
#include "platform/ui/form.h"
#include "platform/ui/widgets.h"

namespace media {
namespace {

struct Size {
  int w, h;
  bool operator==(const Size&) const = default;
};

void PrintTo(const Size& s, std::ostream* os) {
  *os << s.w << "x" << s.h;
}

// The resource set written out range by range, independently of the code.
std::map<int, Size> ExpectedSet() {
  std::map<int, Size> set;
  auto range = [&](int from, int to, Size s) {
    for (int id = from; id <= to; ++id) set[id] = s;
  };
  range(1, 1, {50, 45});
  range(3, 31, {86, 118});
  range(35, 47, {86, 118});
  range(51, 63, {86, 118});
  range(70, 71, {60, 82});
  set[80] = {82, 113};
  set[81] = {88, 102};
  set[82] = {81, 105};
  set[130] = {78, 103};
  set[135] = {142, 123};
  for (int id = 131; id <= 134; ++id) set[id] = {0, 0};  // sizes between the two ends
  range(150, 151, {48, 30});
  range(152, 169, {55, 31});
  range(170, 177, {67, 27});
  range(178, 186, {66, 38});
  range(187, 192, {62, 25});
  set[232] = {135, 81};
  set[235] = {115, 83};
  set[238] = {135, 81};
  range(240, 259, {85, 90});
  set[241] = {87, 92};
  range(260, 279, {216, 162});
  range(280, 282, {70, 29});
  range(283, 300, {43, 24});
  range(301, 354, {72, 95});
  range(360, 362, {70, 29});
  range(450, 451, {55, 31});
  range(506, 509, {57, 13});
  range(510, 511, {66, 38});
  range(513, 514, {66, 38});
  set[512] = {135, 81};
  set[515] = {135, 81};
  set[516] = {115, 83};
  return set;
}

Size SizeOf(int id) {
  auto p = DecodeResource(id);
  return p ? Size{p->width, p->height} : Size{-1, -1};
}

TEST(ImageResources, TheSetHoldsExactlyTheListedIdsAsSingleFrameGif89aAtTheirSizes) {
  const auto expected = ExpectedSet();
  ASSERT_EQ(expected.size(), 244u);
  std::vector<int> want;
  for (const auto& [id, size] : expected) want.push_back(id);
  const auto ids = GifResourceIds();
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), want);

  Size previousFan{0, 0};
  for (const auto& [id, size] : expected) {
    SCOPED_TRACE("id " + std::to_string(id));
    const auto bytes = GifResource(id);
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    auto gif = platform::gif::Decode(bytes);
    ASSERT_TRUE(gif.has_value());
    EXPECT_FALSE(gif->truncated);
    EXPECT_EQ(gif->frames.size(), 1u);
    const Size got = SizeOf(id);
    if (id > 130 && id < 135) {
      // The small fans grow from 78 x 103 (one back) to 142 x 123 (six).
      EXPECT_GT(got.w, previousFan.w);
      EXPECT_GT(got.h, previousFan.h);
      EXPECT_LT(got.w, 142);
      EXPECT_LT(got.h, 123);
    } else {
      EXPECT_EQ(got, size);
    }
    if (id >= 130 && id <= 135) previousFan = got;
  }
}

TEST(ImageResources, IdsOutsideTheSetHaveNoBytes) {
  for (int id : {0, -1, 2, 32, 34, 48, 50, 64, 218, 231, 239, 355, 455, 456, 478, 479, 505, 517, 100000}) {
    EXPECT_TRUE(GifResource(id).empty()) << id;
    EXPECT_EQ(DecodeResource(id), nullptr) << id;
  }
}

// Two ids showing the same picture would be a drawing mistake, except for the
// background switch, whose two entries hold the same button.
TEST(ImageResources, EveryPictureIsDistinctExceptTheTwoBackgroundButtons) {
  std::map<std::vector<uint8_t>, int> seen;
  for (int id : GifResourceIds()) {
    auto p = DecodeResource(id);
    ASSERT_NE(p, nullptr) << id;
    ASSERT_EQ(p->Pixels(0).size(), static_cast<size_t>(p->width) * p->height * 4) << id;  // decodes whole
    auto [it, fresh] = seen.emplace(p->Pixels(0), id);
    if (!fresh) {
      EXPECT_TRUE(it->second == 176 && id == 177) << it->second << " and " << id << " look the same";
    }
  }
  EXPECT_EQ(DecodeResource(176)->Pixels(0), DecodeResource(177)->Pixels(0));
}

// The double set for large UI scales: the same ids and design names as the
// set itself (the felt backgrounds excepted, which are scaled with
// filtering), each a single-frame picture of exactly twice the size, which
// DecodeDouble finds for a picture of the set and nothing else.
TEST(ImageResources, TheDoubleSetHasEveryIdAndDesignAtTwiceTheSize) {
  const auto ids = GifResourceIds(), doubleIds = GifResource2xIds();
  EXPECT_EQ(std::vector<int>(doubleIds.begin(), doubleIds.end()), std::vector<int>(ids.begin(), ids.end()));
  for (int id : ids) {
    SCOPED_TRACE("id " + std::to_string(id));
    auto one = DecodeResource(id);
    ASSERT_NE(one, nullptr);
    auto two = DecodeDouble(*one);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->width, 2 * one->width);
    EXPECT_EQ(two->height, 2 * one->height);
    EXPECT_EQ(two->frames.size(), 1u);
    EXPECT_EQ(two->resourceId, id);
  }
  std::vector<std::string_view> withoutDouble;
  const auto doubleNames = DesignPicture2xNames();
  for (std::string_view name : DesignPictureNames()) {
    SCOPED_TRACE(std::string(name));
    auto one = DecodeDesignPicture(name);
    ASSERT_NE(one, nullptr);
    auto two = DecodeDouble(*one);
    if (!two) {
      withoutDouble.push_back(name);
      continue;
    }
    EXPECT_EQ(two->width, 2 * one->width);
    EXPECT_EQ(two->height, 2 * one->height);
  }
  // The soft felts look the same scaled up; the three animations are played
  // frame by frame by the GIF view, which scales them itself.
  EXPECT_EQ(withoutDouble,
            (std::vector<std::string_view>{"AniFour", "AniSpecial", "AniWin", "Pic2", "pic3", "pic4"}));
  EXPECT_EQ(doubleNames.size() + withoutDouble.size(), DesignPictureNames().size());
  EXPECT_EQ(DecodeDouble(*platform::ui::Picture::Solid(4, 4, 0xFF000000)), nullptr) << "made in code";
}

TEST(ImageTables, CardTableAtFullScaleUsesTheFaceCodeAndLeavesTheGapsEmpty) {
  const auto t = BuildImageTables(1.0f);
  for (int face = 0; face < 64; ++face) {
    const int rank = face % 16;
    const bool valid = (rank >= 3 && rank <= 15) || face == 16 || face == 17 || face == 18;
    EXPECT_EQ(t.cardImage[face], valid ? face : 0) << face;
    if (valid) {
      EXPECT_EQ(SizeOf(t.cardImage[face]), (Size{86, 118})) << face;
    }
  }
}

TEST(ImageTables, CardTableAtReducedScaleUsesThirteenIdsPerSuitAceAndTwoFirst) {
  const auto t = BuildImageTables(0.78125f);
  const std::vector<std::pair<int, int>> spots = {
      {14, 301}, {15, 302}, {3, 303},  {13, 313},  // diamonds: ace, two, then 3 … K
      {30, 314}, {31, 315}, {19, 316}, {29, 326},  // clubs
      {46, 327}, {35, 329}, {45, 339},             // hearts
      {62, 340}, {63, 341}, {51, 342}, {61, 352},  // spades
      {16, 353}, {17, 354}, {18, 18},              // jokers, and the full-size back
      {0, 0},    {2, 0},    {32, 0},   {34, 0},   {48, 0}, {50, 0}};
  for (const auto& [face, id] : spots) EXPECT_EQ(t.cardImage[face], id) << "face " << face;

  std::set<int> used;
  for (int face = 0; face < 64; ++face) {
    if (t.cardImage[face] == 0) continue;
    EXPECT_TRUE(used.insert(t.cardImage[face]).second) << "face " << face;
    EXPECT_EQ(SizeOf(t.cardImage[face]), face == 18 ? (Size{86, 118}) : (Size{72, 95})) << "face " << face;
  }
  EXPECT_EQ(used.size(), 55u);
}

TEST(ImageTables, ButtonTablesDependOnTheScaleOnlyForTheTableButtonsBeyondSend) {
  for (float scale : {1.0f, 0.78125f}) {
    SCOPED_TRACE(scale);
    const bool full = scale == 1.0f;
    const auto t = BuildImageTables(scale);
    EXPECT_EQ(t.AnNiu[0], 150);
    EXPECT_EQ(t.AnNiu[1], 151);
    EXPECT_EQ(t.AnNiu[2], full ? 152 : 283);
    EXPECT_EQ(t.AnNiu[19], full ? 169 : 300);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(SizeOf(t.AnNiu[i]), i < 2 ? (Size{48, 30}) : full ? (Size{55, 31}) : (Size{43, 24})) << i;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(SizeOf(t.dialogButton[i]), (Size{67, 27})) << i;
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(SizeOf(t.Operation[i]), i < 9 ? (Size{66, 38}) : (Size{62, 25})) << i;
    }
    EXPECT_EQ(t.Operation[0], 178);
    EXPECT_EQ(t.Operation[14], 192);
  }
}

TEST(ImageTables, FansBubblesAvatarsAndMarkersAreTheSameAtBothScales) {
  for (float scale : {1.0f, 0.78125f}) {
    SCOPED_TRACE(scale);
    const auto t = BuildImageTables(scale);
    for (const auto& fan : t.fan) {
      EXPECT_EQ(fan[0], 260);   // one card
      EXPECT_EQ(fan[13], 273);  // fourteen
      for (int id : fan) EXPECT_EQ(SizeOf(id), (Size{216, 162})) << id;
    }
    for (int i = 0; i < 21; ++i) {
      EXPECT_EQ(t.bubble[i], 218 + i);
      EXPECT_EQ(DecodeResource(t.bubble[i]) != nullptr, i == 14 || i == 17 || i == 20) << i;
    }
    EXPECT_EQ(t.avatar[0], 240);
    EXPECT_EQ(t.avatar[19], 259);
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(SizeOf(t.avatar[i]), i == 1 ? (Size{87, 92}) : (Size{85, 90})) << i;
    EXPECT_EQ(t.marker, (std::array<int, 4>{280, 281, 282, 280}));
    EXPECT_EQ(t.stack, (std::array<int, 3>{80, 81, 82}));
  }
}

class LoadPictureTest : public ::testing::Test {
 protected:
  platform::ui::Form form{"MainForm"};
  platform::ui::Canvas* pic1 = form.Create<platform::ui::Canvas>("Pic1");
  platform::ui::Image* speak = form.Create<platform::ui::Image>("Speak", 1, pic1);
};

TEST_F(LoadPictureTest, LoadsTheResourceAndSizesAnUnstretchedWidget) {
  ASSERT_TRUE(LoadPicture(*speak, 232));
  EXPECT_EQ(speak->PictureId(), 232);
  EXPECT_EQ(speak->Width(), 135);
  EXPECT_EQ(speak->Height(), 81);
  // A pass bubble: transparent around the bubble, opaque inside.
  const auto& p = *speak->GetPicture();
  EXPECT_EQ(p.Pixel(0, 0, 0) >> 24, 0u);
  EXPECT_EQ(p.Pixel(0, 67, 40) >> 24, 255u);
}

TEST_F(LoadPictureTest, AnIdOutsideTheSetFailsAndLeavesTheWidgetAsItWas) {
  PictureCache cache;
  ASSERT_TRUE(LoadPicture(*speak, 238));
  const auto before = speak->GetPicture();
  const auto bounds = speak->Bounds();
  for (int id : {478, 479, 455, 456, 0, 218, 517, -5}) {
    EXPECT_FALSE(LoadPicture(*speak, id)) << id;
    EXPECT_FALSE(LoadPicture(cache, *speak, id)) << id;
    EXPECT_EQ(speak->GetPicture(), before) << id;
    EXPECT_EQ(speak->Bounds(), bounds) << id;
  }
}

TEST_F(LoadPictureTest, TheCacheHandsOutOnePictureObjectPerId) {
  PictureCache cache;
  ASSERT_TRUE(LoadPicture(cache, *speak, 235));
  const auto first = speak->GetPicture();
  ASSERT_TRUE(LoadPicture(cache, *speak, 232));
  ASSERT_TRUE(LoadPicture(cache, *speak, 235));
  EXPECT_EQ(speak->GetPicture(), first);
  EXPECT_EQ(cache.Get(235), first);
  EXPECT_NE(cache.Get(232), first);
  EXPECT_EQ(cache.Get(478), nullptr);
}

TEST(DesignPictures, TheFixedWindowPicturesDecodeAtTheirDesignSizes) {
  const std::vector<std::pair<std::string, Size>> fixed = {
      {"Pic2", {1024, 768}},      {"pic3", {1024, 768}},      {"pic4", {1024, 768}},
      {"imgDilan", {1024, 117}},  {"imgDinglan", {1024, 96}}, {"imgLocation", {394, 39}},
      {"Skin", {46, 220}},        {"Time_Img", {81, 38}},     {"Bird", {82, 80}},
      {"Image_exit1", {195, 36}}, {"Image_exit2", {286, 44}}, {"imgQmkuang", {86, 118}},
      {"ImgClose1", {26, 16}},    {"ImgClose2", {26, 16}},    {"ImgClose3", {26, 16}},
      {"ImgMin1", {26, 16}},      {"ImgMin2", {26, 16}},      {"ImgMin3", {26, 16}},
  };
  for (const auto& [name, size] : fixed) {
    auto p = DecodeDesignPicture(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ((Size{p->width, p->height}), size) << name;
    EXPECT_EQ(p->name, name);
    EXPECT_EQ(p->resourceId, -1);
  }
  for (auto name : DesignPictureNames()) EXPECT_NE(DecodeDesignPicture(name), nullptr) << name;
  EXPECT_TRUE(DesignPicture("pic2").empty());  // names are case-sensitive
  EXPECT_TRUE(DesignPicture("").empty());
  EXPECT_EQ(DecodeDesignPicture("NoSuchPicture"), nullptr);
  // The three states of a frame button differ.
  EXPECT_NE(DecodeDesignPicture("ImgClose1")->Pixels(0),
            DecodeDesignPicture("ImgClose2")->Pixels(0));
  EXPECT_NE(DecodeDesignPicture("ImgClose2")->Pixels(0),
            DecodeDesignPicture("ImgClose3")->Pixels(0));
}

}  // namespace
}  // namespace media
