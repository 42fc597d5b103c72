// The decoder against three public GIF test suites kept outside the
// repository (<shared>/testdata/gif): every case with expected pixels must
// match; malformed cases must follow the policy written in platform/gif.h.
#include <png.h>

#include <map>
#include <sstream>

#include "gif_test_util.h"
#include "platform/gif.h"

namespace {

namespace fs = std::filesystem;
using platform::gif::Animation;
using platform::gif::Decode;
using platform::gif::Options;

std::optional<Animation> DecodeFile(const fs::path& p, const Options& o = {}) {
  const auto bytes = gif_test::ReadFile(p);
  return Decode(bytes, o);
}

// RGBA pixels of a PNG file (8 bits per channel, straight alpha).
bool ReadPng(const fs::path& p, std::vector<uint8_t>& rgba, int& w, int& h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  rgba.assign(PNG_IMAGE_SIZE(img), 0);
  w = img.width;
  h = img.height;
  const bool ok = png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

std::vector<uint8_t> Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {r, g, b, a};
}
std::vector<uint8_t> PixelAt(const platform::gif::Frame& f, int width, int x, int y) {
  const size_t i = (size_t(y) * width + x) * 4;
  return {f.rgba.begin() + i, f.rgba.begin() + i + 4};
}
bool AllTransparent(const std::vector<uint8_t>& rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 0) return false;
  return true;
}

// ---------------------------------------------------------------- pygif ---

using Ini = std::map<std::string, std::map<std::string, std::string>>;

Ini ReadIni(const fs::path& p) {
  Ini ini;
  std::ifstream in(p);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    ini[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return ini;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// Cases without expected pixels, and what the written policy makes of them.
struct MalformedCase {
  const char* name;
  bool decodes;   // false: no result at all
  size_t frames;  // when it decodes
  bool truncated;
  std::vector<uint8_t> firstPixel;  // of the last frame; empty: not checked
};

const MalformedCase kPygifMalformed[] = {
    {"zero-width", false, 0, false, {}},  // nothing to show on a 0x1 screen
    {"zero-height", false, 0, false, {}},
    {"zero-size", false, 0, false, {}},
    {"max-size", false, 0, false, {}},                    // 65535x65535 is over the canvas limit
    {"invalid-code", true, 1, true, {0, 0, 0, 0}},        // first code is neither root nor clear
    {"overflow-codes", true, 1, true, {0, 0, 0, 0}},      // minimum code size 12
    {"overflow-codes-max", true, 1, true, {0, 0, 0, 0}},  // minimum code size 255
    {"invalid-colors", true, 1, false, {0, 0, 0, 255}},   // index 2 of a 2-entry table: opaque black
    {"plain-text", true, 1, false, {}},                   // the text block is skipped, the image drawn
};

// Conf fields that the case's own GIF bytes contradict. The field is checked
// against what the bytes say instead (in the conf's notation), and every other
// field and every frame as usual. The conf must still state the wrong value,
// so a corrected suite shows up here rather than hiding behind the entry.
struct ConfContradictedByFile {
  const char* name;
  const char* key;
  const char* confSays;
  const char* fileSays;
};

const ConfContradictedByFile kConfContradictedByFile[] = {
    // gif87a-animation.gif (82 bytes): header 47 49 46 38 39 61 ("GIF89a"),
    // screen 02 00 02 00 f0 00 00, a 2-entry global table 00 00 00 ff ff ff,
    // then four image descriptors 2c 00 00 00 00 02 00 02 00 00 at offsets
    // 0x13, 0x22, 0x32 and 0x41, each followed only by its LZW data, and the
    // trailer 3b at 0x51. No byte 21 (extension introducer) occurs in the
    // file, so it has no NETSCAPE2.0 block, i.e. no loop count: "0" here,
    // where the conf says "infinite". Its conf version (GIF89a) does agree
    // with the header bytes, whatever the case's name suggests, and stays
    // checked.
    {"gif87a-animation", "loop-count", "infinite", "0"},
};

TEST(GifPygifSuite, EveryCaseMatchesItsExpectedFramesOrThePolicy) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "pygif";
  std::ifstream list(dir / "TESTS");
  std::string name;
  int checked = 0, policy = 0;
  size_t contradicted = 0;
  while (std::getline(list, name)) {
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    const Ini ini = ReadIni(dir / (name + ".conf"));
    auto cfg = ini.at("config");
    for (const auto& c : kConfContradictedByFile) {
      if (name != c.name) continue;
      EXPECT_EQ(cfg[c.key], c.confSays) << c.key << ": the conf no longer contradicts the file";
      cfg[c.key] = c.fileSays;
      ++contradicted;
    }
    const auto anim = DecodeFile(dir / cfg.at("input"));
    const auto expectedFrames = Split(cfg.count("frames") ? cfg.at("frames") : "");

    if (expectedFrames.empty()) {
      const MalformedCase* mc = nullptr;
      for (const auto& c : kPygifMalformed)
        if (name == c.name) mc = &c;
      ASSERT_NE(mc, nullptr) << "no policy expectation written for this case";
      ASSERT_EQ(anim.has_value(), mc->decodes);
      ++policy;
      if (!anim) continue;
      EXPECT_EQ(anim->frames.size(), mc->frames);
      EXPECT_EQ(anim->truncated, mc->truncated);
      if (!mc->firstPixel.empty()) {
        EXPECT_EQ(PixelAt(anim->frames.back(), anim->width, 0, 0), mc->firstPixel);
      }
      continue;
    }
    ASSERT_TRUE(anim.has_value());
    // These end right after a zero-size image's descriptor (one claims a
    // local table that is not there): the image is still a frame, and the
    // file counts as cut.
    const bool cut = name.rfind("image-zero-", 0) == 0;
    EXPECT_EQ(anim->truncated, cut);
    EXPECT_EQ(anim->gif89a, cfg.at("version") == "GIF89a");
    EXPECT_EQ(anim->width, std::stoi(cfg.at("width")));
    EXPECT_EQ(anim->height, std::stoi(cfg.at("height")));
    if (cfg.count("background")) {
      ASSERT_TRUE(anim->background.has_value());
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", anim->background->r, anim->background->g,
                    anim->background->b);
      EXPECT_EQ(hex, cfg.at("background"));
    } else {
      EXPECT_FALSE(anim->background.has_value());
    }
    const std::string loop = cfg.at("loop-count");
    EXPECT_EQ(anim->loopCount, loop == "0" ? -1 : loop == "infinite" ? 0 : std::stoi(loop));

    // An expected frame is what shows after each delay: images without a
    // delay merge into the next one unless the file is one that viewers
    // animate anyway.
    const bool forceAnimation = cfg.at("force-animation") == "yes";
    std::vector<size_t> shown;
    for (size_t i = 0; i < anim->frames.size(); ++i)
      if (forceAnimation || anim->frames[i].delayCs > 0 || i + 1 == anim->frames.size()) shown.push_back(i);
    ASSERT_EQ(shown.size(), expectedFrames.size());
    for (size_t k = 0; k < shown.size(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const auto& sec = ini.at(expectedFrames[k]);
      const auto& frame = anim->frames[shown[k]];
      std::vector<uint8_t> want;
      if (sec.count("pixels")) {
        want = gif_test::ReadFile(dir / sec.at("pixels"));
      } else {
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPng(dir / sec.at("image"), want, w, h));
      }
      EXPECT_EQ(gif_test::DiffRgba(frame.rgba, want, anim->width), "");
      EXPECT_EQ(frame.delayCs, sec.count("delay") ? std::stoi(sec.at("delay")) : 0);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 75);
  EXPECT_EQ(policy, 9);
  EXPECT_EQ(contradicted, std::size(kConfContradictedByFile));
}

// ---------------------------------------------------------------- wuffs ---

TEST(GifWuffsSuite, BricksMatchPaletteIndexesAndTheBareLzwStreams) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "wuffs";
  for (const char* name : {"bricks-dither", "bricks-nodither", "bricks-gray"}) {
    SCOPED_TRACE(name);
    const auto gif = gif_test::ReadFile(dir / (std::string(name) + ".gif"));
    const auto indexes = gif_test::ReadFile(dir / (std::string(name) + ".indexes"));
    const auto anim = Decode(gif);
    ASSERT_TRUE(anim);
    ASSERT_EQ(anim->frames.size(), 1u);
    EXPECT_FALSE(anim->truncated);
    ASSERT_EQ(indexes.size(), size_t(anim->width) * anim->height);

    // Colours: the .palette file (BGRA) where given, else the file's own
    // global table (it has one of 256 entries right after the header).
    std::vector<uint8_t> want(indexes.size() * 4);
    const fs::path palFile = dir / (std::string(name) + ".palette");
    const auto pal = fs::exists(palFile) ? gif_test::ReadFile(palFile) : std::vector<uint8_t>{};
    ASSERT_TRUE(pal.size() == 1024 || (gif[10] & 0x87) == 0x87);
    for (size_t i = 0; i < indexes.size(); ++i) {
      const size_t k = indexes[i];
      if (!pal.empty()) {
        want[4 * i] = pal[4 * k + 2], want[4 * i + 1] = pal[4 * k + 1], want[4 * i + 2] = pal[4 * k];
        want[4 * i + 3] = pal[4 * k + 3];
      } else {
        want[4 * i] = gif[13 + 3 * k], want[4 * i + 1] = gif[14 + 3 * k], want[4 * i + 2] = gif[15 + 3 * k];
        want[4 * i + 3] = 255;
      }
    }
    EXPECT_EQ(gif_test::DiffRgba(anim->frames[0].rgba, want, anim->width), "");

    const auto lzw = gif_test::ReadFile(dir / (std::string(name) + ".indexes.giflzw"));
    ASSERT_FALSE(lzw.empty());
    const auto r = platform::gif::DecodeLzw(lzw[0], std::span(lzw).subspan(1), indexes.size());
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.indices == indexes);
  }
}

TEST(GifWuffsSuite, MuybridgeFramesMatchTheirIndexes) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "wuffs";
  const auto gif = gif_test::ReadFile(dir / "muybridge.gif");
  const auto anim = Decode(gif);
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->frames.size(), 15u);
  EXPECT_FALSE(anim->truncated);
  ASSERT_EQ(gif[10] & 0x80, 0x80);
  for (int k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    char file[64];
    std::snprintf(file, sizeof file, "muybridge-frame-%03d.indexes", k);
    const auto idx = gif_test::ReadFile(dir / file);
    ASSERT_EQ(idx.size(), 600u);
    const auto& f = anim->frames[k];
    EXPECT_FALSE(f.hasTransparency);
    std::vector<uint8_t> want(600 * 4);
    for (size_t i = 0; i < 600; ++i) {
      want[4 * i] = gif[13 + 3 * idx[i]], want[4 * i + 1] = gif[14 + 3 * idx[i]];
      want[4 * i + 2] = gif[15 + 3 * idx[i]], want[4 * i + 3] = 255;
    }
    EXPECT_EQ(gif_test::DiffRgba(f.rgba, want, 30), "");
  }
}

TEST(GifWuffsSuite, AnimatedRedBlueMatchesItsComposedFrames) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "wuffs";
  const auto anim = DecodeFile(dir / "animated-red-blue.gif");
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->loopCount, 2);
  ASSERT_EQ(anim->frames.size(), 4u);
  const int rects[4][4] = {{0, 0, 64, 48}, {15, 31, 52, 40}, {15, 0, 64, 40}, {15, 0, 64, 40}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    char file[64];
    std::snprintf(file, sizeof file, "animated-red-blue.%06d.nie", k);
    const auto nie = gif_test::ReadFile(dir / file);
    ASSERT_GE(nie.size(), 16u);
    const int w = nie[8] | nie[9] << 8 | nie[10] << 16 | nie[11] << 24;
    const int h = nie[12] | nie[13] << 8 | nie[14] << 16 | nie[15] << 24;
    ASSERT_EQ(w, anim->width);
    ASSERT_EQ(h, anim->height);
    std::vector<uint8_t> want(nie.begin() + 16, nie.end());
    for (size_t i = 0; i + 3 < want.size(); i += 4) std::swap(want[i], want[i + 2]);  // BGRA -> RGBA
    const auto& f = anim->frames[k];
    EXPECT_EQ(gif_test::DiffRgba(f.rgba, want, w), "");
    // The stored rectangle reaches past the right edge: wuffs' rects are
    // (x0, y0, x1, y1) already clipped to the screen.
    EXPECT_EQ(f.left, rects[k][0]);
    EXPECT_EQ(f.top, rects[k][1]);
    EXPECT_EQ(std::min(f.left + f.width, anim->width), rects[k][2]);
    EXPECT_EQ(std::min(f.top + f.height, anim->height), rects[k][3]);
  }
}

TEST(GifWuffsSuite, PjwThumbnailMatchesItsPng) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const auto anim = DecodeFile(root / "wuffs" / "pjw-thumbnail.gif");
  ASSERT_TRUE(anim);
  // The PNG is the whole picture: one frame, nothing cut.
  ASSERT_EQ(anim->frames.size(), 1u);
  EXPECT_FALSE(anim->truncated);
  std::vector<uint8_t> want;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(root / "wuffs" / "pjw-thumbnail.png", want, w, h));
  ASSERT_EQ(w, anim->width);
  ASSERT_EQ(h, anim->height);
  EXPECT_EQ(gif_test::DiffRgba(anim->frames[0].rgba, want, w), "");
}

TEST(GifWuffsSuite, RealWorldFilesDecodeWhole) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  struct Case {
    const char* name;
    int width, height;
    size_t frames;
  };
  const Case cases[] = {
      {"harvesters.gif", 1165, 859, 1},           {"hibiscus.regular.gif", 312, 442, 1},
      {"hibiscus.primitive.gif", 312, 442, 1},    {"hippopotamus.regular.gif", 36, 28, 1},
      {"hippopotamus.interlaced.gif", 36, 28, 1}, {"gifplayer-muybridge.gif", 472, 298, 380},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto anim = DecodeFile(root / "wuffs" / c.name);
    ASSERT_TRUE(anim);
    EXPECT_FALSE(anim->truncated);
    EXPECT_EQ(anim->width, c.width);
    EXPECT_EQ(anim->height, c.height);
    EXPECT_EQ(anim->frames.size(), c.frames);
    for (const auto& f : anim->frames) EXPECT_TRUE(f.complete);
  }
  // The same pixels whether the rows come interlaced or in order.
  const auto regular = DecodeFile(root / "wuffs" / "hippopotamus.regular.gif");
  const auto interlaced = DecodeFile(root / "wuffs" / "hippopotamus.interlaced.gif");
  ASSERT_TRUE(regular && interlaced);
  EXPECT_EQ(gif_test::DiffRgba(interlaced->frames[0].rgba, regular->frames[0].rgba, 36), "");
}

TEST(GifWuffsSuite, TruncatedInterlacedFileKeepsTheRowsItDecoded) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const auto full = DecodeFile(root / "wuffs" / "hippopotamus.interlaced.gif");
  const auto cut = DecodeFile(root / "wuffs" / "hippopotamus.interlaced.truncated.gif");
  ASSERT_TRUE(full && cut);
  EXPECT_TRUE(cut->truncated);
  ASSERT_EQ(cut->frames.size(), 1u);
  EXPECT_FALSE(cut->frames[0].complete);
  // Every pixel is either the finished one or still the empty canvas, and the
  // first pass has reached the last rows.
  const auto& got = cut->frames[0].rgba;
  const auto& want = full->frames[0].rgba;
  ASSERT_EQ(got.size(), want.size());
  size_t decoded = 0;
  for (size_t i = 0; i < got.size(); i += 4) {
    const bool same = std::equal(got.begin() + i, got.begin() + i + 4, want.begin() + i);
    EXPECT_TRUE(same || got[i + 3] == 0) << "pixel " << i / 4;
    decoded += same && got[i + 3] != 0;
  }
  EXPECT_GT(decoded, 0u);
  EXPECT_LT(decoded, want.size() / 4);
  const size_t lastPassOneRow = ((28 - 1) / 8) * 8;  // row 24
  EXPECT_EQ(gif_test::DiffRgba(
                {got.begin() + lastPassOneRow * 36 * 4, got.begin() + (lastPassOneRow + 1) * 36 * 4},
                {want.begin() + lastPassOneRow * 36 * 4, want.begin() + (lastPassOneRow + 1) * 36 * 4}, 36),
            "");
}

TEST(GifWuffsSuite, ArtificialCasesFollowThePolicy) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "wuffs" / "artificial-gif";
  auto load = [&](const char* name, const Options& o = {}) { return DecodeFile(dir / name, o); };
  const auto blue = [](uint8_t r) { return Px(r, 0, 0xFF, 255); };
  const auto none = Px(0, 0, 0, 0);

  {  // The background colour is reported, never painted; disposal 2 clears to transparent.
    const auto a = load("background-color.gif");
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->background);
    EXPECT_EQ(a->background->r, 0x80);
    EXPECT_EQ(a->background->g, 0xC3);
    EXPECT_EQ(a->background->b, 0xC3);
    EXPECT_EQ(a->loopCount, 1);
    ASSERT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(PixelAt(a->frames[0], 4, 0, 0), Px(0x80, 0, 0, 255));
    EXPECT_EQ(PixelAt(a->frames[0], 4, 1, 0), Px(0x80, 0, 0xC1, 255));
    EXPECT_EQ(PixelAt(a->frames[0], 4, 2, 0), none);
    EXPECT_EQ(PixelAt(a->frames[1], 4, 0, 0), none);
    EXPECT_EQ(PixelAt(a->frames[1], 4, 2, 0), Px(0x80, 0xC2, 0, 255));
    EXPECT_EQ(a->frames[0].delayCs, 10);
    EXPECT_EQ(a->frames[1].disposal, 2);
  }
  {  // No table at all for the second image: opaque black.
    const auto a = load("empty-palette.gif");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(PixelAt(a->frames[0], 1, 0, 0), blue(0));
    EXPECT_EQ(PixelAt(a->frames[1], 1, 0, 0), Px(0, 0, 0, 255));
    EXPECT_FALSE(a->truncated);
  }
  {  // Clipped to the 2x2 screen; the rectangles keep the file's values.
    const auto a = load("frame-out-of-bounds.gif");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 4u);
    EXPECT_EQ(a->width, 2);
    EXPECT_EQ(a->height, 2);
    EXPECT_EQ(a->frames[3].left, 2);
    EXPECT_EQ(a->frames[3].width, 4);
    EXPECT_EQ(PixelAt(a->frames[0], 2, 1, 0), Px(0x11, 0, 0xFF, 255));
    EXPECT_EQ(PixelAt(a->frames[1], 2, 0, 1), Px(0, 0x88, 0xFF, 255));
    EXPECT_EQ(a->frames[3].rgba, a->frames[2].rgba);  // wholly outside after clipping
    // The animated view's canvas covers every frame instead.
    Options grow;
    grow.canvasFromFrames = true;
    const auto g = load("frame-out-of-bounds.gif", grow);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 6);
    EXPECT_EQ(g->height, 5);
    EXPECT_EQ(PixelAt(g->frames[2], 6, 0, 4), Px(0, 0xEE, 0xFF, 255));
    EXPECT_EQ(PixelAt(g->frames[3], 6, 5, 2), Px(0, 0xFF, 0xFF, 255));
  }
  {
    const auto a = load("multiple-graphic-controls.gif");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 1u);
    EXPECT_EQ(a->frames[0].delayCs, 30);  // the last of the two counts
  }
  {
    const auto a = load("multiple-loop-counts.gif");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frames.size(), 4u);
    EXPECT_EQ(a->loopCount, 40);  // the last one seen
  }
  for (const char* name : {"metadata-empty.gif", "metadata-full.gif"}) {
    SCOPED_TRACE(name);
    const auto a = load(name);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->loopCount, 2000);
    ASSERT_EQ(a->frames.size(), 1u);
    EXPECT_EQ(PixelAt(a->frames[0], 2, 1, 0), blue(0x11));
    EXPECT_EQ(PixelAt(a->frames[0], 2, 0, 0), none);
  }
  {  // A whole file without images shows its empty screen.
    const auto a = load("no-frames.gif");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->truncated);
    ASSERT_EQ(a->frames.size(), 1u);
    EXPECT_EQ(a->frames[0].width, 0);
    EXPECT_EQ(PixelAt(a->frames[0], 1, 0, 0), none);
  }
  {  // Too little pixel data: the rest shows the canvas, not an error.
    const auto a = load("pixel-data-none.gif");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->truncated);
    ASSERT_EQ(a->frames.size(), 1u);
    EXPECT_TRUE(AllTransparent(a->frames[0].rgba));
    const auto b = load("pixel-data-not-enough.gif");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->truncated);
    EXPECT_EQ(PixelAt(b->frames[0], 2, 0, 0), blue(0));
    EXPECT_EQ(PixelAt(b->frames[0], 2, 1, 0), none);
    EXPECT_EQ(PixelAt(b->frames[0], 2, 1, 1), none);
  }
  for (const char* name : {"pixel-data-too-much-good-lzw.gif", "pixel-data-too-much-bad-lzw.gif"}) {
    SCOPED_TRACE(name);  // codes after the rectangle is full are never read
    const auto a = load(name);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->truncated);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(a->frames[0], 2, x, y), blue(0));
  }
  {  // A 1x1 interlaced frame at (3,2) touches that pixel only.
    const auto a = load("small-frame-interlaced.gif");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 1u);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(PixelAt(a->frames[0], 5, x, y), (x == 3 && y == 2) ? blue(0) : none) << x << "," << y;
  }
  {  // The transparent pixel shows the first frame beneath.
    const auto a = load("transparent-index.gif");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 2u);
    EXPECT_TRUE(a->frames[1].hasTransparency);
    EXPECT_EQ(a->frames[1].transparentIndex, 0x1A);
    EXPECT_EQ(PixelAt(a->frames[1], 4, 1, 1), Px(0, 0, 0xFF, 255));
    EXPECT_EQ(PixelAt(a->frames[1], 4, 2, 1), PixelAt(a->frames[0], 4, 2, 1));
    EXPECT_EQ(PixelAt(a->frames[1], 4, 3, 1), Px(0, 0, 0x55, 255));
  }
  {  // A 0x0 image with a pixel of data changes nothing.
    const auto a = load("zero-width-frame.gif");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->truncated);
    ASSERT_EQ(a->frames.size(), 1u);
    EXPECT_TRUE(AllTransparent(a->frames[0].rgba));
  }
}

// --------------------------------------------------------------- peterdn ---

TEST(GifPeterdnSuite, EveryImageMatchesItsPngFrame) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  const fs::path dir = root / "peterdn" / "gifs";
  int files = 0, frames = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".gif") continue;
    const std::string stem = entry.path().stem().string();
    SCOPED_TRACE(stem);
    const auto anim = DecodeFile(entry.path());
    ASSERT_TRUE(anim);
    EXPECT_FALSE(anim->truncated);
    ++files;
    for (size_t k = 0; k < anim->frames.size(); ++k) {
      fs::path png = dir / "frames" / (stem + "-" + std::to_string(k) + ".png");
      if (anim->frames.size() == 1) png = dir / "frames" / (stem + ".png");
      ASSERT_TRUE(fs::exists(png)) << png;
      std::vector<uint8_t> want;
      int w = 0, h = 0;
      ASSERT_TRUE(ReadPng(png, want, w, h));
      ASSERT_EQ(w, anim->width);
      ASSERT_EQ(h, anim->height);
      EXPECT_EQ(gif_test::DiffRgba(anim->frames[k].rgba, want, w), "") << "frame " << k;
      ++frames;
    }
    EXPECT_FALSE(fs::exists(dir / "frames" / (stem + "-" + std::to_string(anim->frames.size()) + ".png")));
    if (stem.find("noloop") != std::string::npos || stem.find("static") == 0)
      EXPECT_EQ(anim->loopCount, -1);
    else
      EXPECT_EQ(anim->loopCount, 0);
  }
  EXPECT_EQ(files, 13);
  EXPECT_EQ(frames, 46);
}

}  // namespace
