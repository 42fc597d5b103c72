// The decoder on files built in memory: the LZW stream decoder on its own,
// composition rules, the malformed-input policy of platform/gif.h, and a
// valid file cut at every offset.
#include <gtest/gtest.h>

#include <cstring>

#include "gif_test_util.h"
#include "platform/gif.h"
#include "support/gif_writer.h"

namespace {

using gif_test::ClearPolicy;
using gif_test::Color;
using gif_test::FrameSpec;
using gif_test::GifSpec;
using gif_test::Rng;
using platform::gif::Animation;
using platform::gif::Decode;
using platform::gif::DecodeLzw;
using platform::gif::Options;

// Builds an RGBA pixel as a 4-byte vector, so it can be compared with EXPECT_EQ against what
// PixelAt returns.
std::vector<uint8_t> Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return {r, g, b, a};
}
// Every frame's rgba is a full canvas of a.width pixels per row at 4 bytes each, so pixel (x, y)
// starts at byte (y * width + x) * 4. For example, on a 4-wide canvas (1, 0) starts at byte 4.
// frames.at throws on a frame index past the end.
std::vector<uint8_t> PixelAt(const Animation& a, size_t frame, int x, int y) {
  const size_t i = (size_t(y) * a.width + x) * 4;
  const auto& v = a.frames.at(frame).rgba;
  return {v.begin() + i, v.begin() + i + 4};
}

// Indices 0 to 3 are red, green, blue and white. The tests below pick colours by these indices and
// expect exactly these RGB values back.
const std::vector<Color> kRgbw = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// Builds a w by h rectangle at (left, top) in which every pixel has the same palette index. All
// other FrameSpec fields keep their defaults, so there is no control block unless a test adds one.
FrameSpec Solid(int left, int top, int w, int h, uint8_t index) {
  FrameSpec f;
  f.left = left, f.top = top, f.width = w, f.height = h;
  f.indices.assign(size_t(w) * h, index);
  return f;
}

// ------------------------------------------------------------------ LZW ---

TEST(GifLzw, RoundTripsEveryCodeSizeAndClearPolicy) {
  // One encoder clear setting. every is only read by the kEvery policy, and initialClear decides
  // whether the code stream opens with a clear code.
  struct Policy {
    ClearPolicy clear;
    int every;
    bool initialClear;
    const char* name;
  };
  const Policy policies[] = {{ClearPolicy::kWhenFull, 0, true, "clear when full"},
                             {ClearPolicy::kNever, 0, true, "deferred clear"},
                             {ClearPolicy::kEvery, 1, true, "clear after every code"},
                             {ClearPolicy::kEvery, 2, true, "double clears"},
                             {ClearPolicy::kEvery, 777, false, "no leading clear"}};
  // Colours are capped at 256 because the indices are bytes. For example, a minimum code size of 9
  // gives 1 << 9 = 512, which becomes 256.
  for (int minCodeSize = 1; minCodeSize <= 11; ++minCodeSize) {
    const int colors = std::min(256, 1 << minCodeSize);
    for (const Policy& p : policies) {
      for (int pattern = 0; pattern < 2; ++pattern) {
        // The generator is seeded from the code size and pattern and re-created inside the policy
        // loop, so every policy encodes the same data for a given size and pattern.
        Rng rng(minCodeSize * 10 + pattern);
        std::vector<uint8_t> data(20000);
        if (pattern == 0) {
          for (auto& v : data) v = static_cast<uint8_t>(rng.Below(colors));
        } else {  // one long run: every code is the entry being defined
          std::fill(data.begin(), data.end(), static_cast<uint8_t>(colors - 1));
        }
        gif_test::LzwOptions o;
        o.clear = p.clear;
        o.clearEvery = p.every;
        o.initialClear = p.initialClear;
        const auto codes = gif_test::EncodeLzw(data, minCodeSize, o);
        // The limit equals the data length, so only the code stream itself can end decoding early.
        const auto r = DecodeLzw(minCodeSize, codes, data.size());
        EXPECT_TRUE(r.ok) << minCodeSize << " " << p.name << " " << pattern;
        EXPECT_TRUE(r.indices == data) << minCodeSize << " " << p.name << " " << pattern;
      }
    }
  }
}

TEST(GifLzw, StopsAtTheLimitAndAtCorruptCodes) {
  // Repeats of 0 1 2 3 make the encoder reuse table entries, and the closing run of 3s adds longer
  // strings. This lets a limit fall inside a multi-index string.
  const std::vector<uint8_t> data = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 3, 3, 3, 3};
  const auto codes = gif_test::EncodeLzw(data, 2, {});
  // The limit cuts a string in the middle and ends decoding there.
  for (size_t limit = 0; limit <= data.size(); ++limit) {
    // Each limit from 0 to 16 must give ok and exactly that many indices, all a prefix of the
    // data.
    const auto r = DecodeLzw(2, codes, limit);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(std::equal(r.indices.begin(), r.indices.end(), data.begin())) << limit;
    EXPECT_EQ(r.indices.size(), limit);
  }
  struct Bad {
    const char* what;
    int minCodeSize;
    std::vector<uint8_t> codes;
    size_t keeps;  // indices decoded before the fault
  };
  const Bad bad[] = {
      // 3-bit codes: clear(4), 0, then 7: beyond the table (next is 6).
      {"code beyond the table", 2, {0xC4, 0x01}, 1},
      // A first code after a clear that is not a root.
      {"first code is an entry", 2, {0x04 | 6 << 3}, 0},
      {"minimum code size 0", 0, {0x00}, 0},
      {"minimum code size 12", 12, {0x00, 0x10}, 0},
  };
  // A limit of 100 is above anything these streams could yield, so only the fault stops them.
  // keeps checks that indices emitted before the fault are returned.
  for (const auto& b : bad) {
    const auto r = DecodeLzw(b.minCodeSize, b.codes, 100);
    EXPECT_FALSE(r.ok) << b.what;
    EXPECT_EQ(r.indices.size(), b.keeps) << b.what;
  }
  // Codes ending without an end code, and junk after the end code.
  auto noEnd = gif_test::EncodeLzw(data, 2, {.endCode = false});
  auto r = DecodeLzw(2, noEnd, 100);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.indices == data);
  auto junk = codes;
  // Three 0xFF bytes after the end code must be ignored, not read as more codes.
  junk.insert(junk.end(), {0xFF, 0xFF, 0xFF});
  r = DecodeLzw(2, junk, 100);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.indices == data);
}

// ------------------------------------------------------------ compose ---

TEST(GifCompose, DisposalModesPrepareTheNextFrame) {
  // A 4x1 screen, frame 0 fills it red; frame 1 paints (1,0) green with the
  // disposal under test; frame 2 paints (3,0) blue and shows the result.
  struct Case {
    int disposal;
    std::vector<uint8_t> pixel1AfterDisposal;
  };
  // Disposals 0 and 1 keep the green pixel. Disposal 2 clears it to fully transparent black, and 3
  // restores frame 0's red. 5 is outside the defined values and is expected to behave like keeping
  // the pixel.
  const Case cases[] = {{0, Px(0, 255, 0, 255)},
                        {1, Px(0, 255, 0, 255)},
                        {2, Px(0, 0, 0, 0)},
                        {3, Px(255, 0, 0, 255)},
                        {5, Px(0, 255, 0, 255)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposal);
    GifSpec s;
    s.width = 4, s.height = 1;
    s.globalPalette = kRgbw;
    s.frames.push_back(Solid(0, 0, 4, 1, 0));
    FrameSpec f1 = Solid(1, 0, 1, 1, 1);
    // The delay of 7 checks that control fields reach the decoded frame next to the disposal.
    f1.control = true, f1.disposal = c.disposal, f1.delayCs = 7;
    s.frames.push_back(f1);
    s.frames.push_back(Solid(3, 0, 1, 1, 2));
    const auto a = Decode(gif_test::WriteGif(s));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames.size(), 3u);
    EXPECT_EQ(a->frames[1].disposal, c.disposal);
    EXPECT_EQ(a->frames[1].delayCs, 7);
    EXPECT_EQ(PixelAt(*a, 1, 1, 0), Px(0, 255, 0, 255));  // shown before its disposal
    EXPECT_EQ(PixelAt(*a, 2, 1, 0), c.pixel1AfterDisposal);
    // Pixel 0 is covered only by frame 0, so frame 2's composed canvas must still show it red for
    // every disposal.
    EXPECT_EQ(PixelAt(*a, 2, 0, 0), Px(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(*a, 2, 3, 0), Px(0, 0, 255, 255));
  }
}

// Frame 0 uses restore-previous. The canvas before it is empty, so frame 1 must start from
// transparent pixels, not from frame 0's white.
TEST(GifCompose, RestorePreviousOnTheFirstFrameLeavesTheEmptyCanvas) {
  GifSpec s;
  s.width = 2, s.height = 1;
  s.globalPalette = kRgbw;
  FrameSpec f0 = Solid(0, 0, 2, 1, 3);
  f0.control = true, f0.disposal = 3;
  s.frames.push_back(f0);
  s.frames.push_back(Solid(1, 0, 1, 1, 1));
  const auto a = Decode(gif_test::WriteGif(s));
  ASSERT_TRUE(a);
  EXPECT_EQ(PixelAt(*a, 0, 0, 0), Px(255, 255, 255, 255));
  // Frame 1 paints only (1,0), so (0,0) shows the restored empty canvas.
  EXPECT_EQ(PixelAt(*a, 1, 0, 0), Px(0, 0, 0, 0));
  EXPECT_EQ(PixelAt(*a, 1, 1, 0), Px(0, 255, 0, 255));
}

TEST(GifCompose, InterlacedRowsLandWhereTheyBelong) {
  // Heights 1 to 19 cover images where some of the four interlace passes (rows 0 mod 8, 4 mod 8, 2
  // mod 4, 1 mod 2) are empty or hold only one row.
  for (int h = 1; h <= 19; ++h) {
    SCOPED_TRACE(h);
    GifSpec s;
    s.width = 3, s.height = h;
    s.globalPalette = kRgbw;
    FrameSpec f = Solid(0, 0, 3, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3; ++x) f.indices[y * 3 + x] = static_cast<uint8_t>((y + x) % 4);
    f.interlaced = true;
    s.frames.push_back(f);
    const auto a = Decode(gif_test::WriteGif(s));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->frames[0].interlaced);
    for (int y = 0; y < h; ++y) {
      const Color c = kRgbw[y % 4];
      EXPECT_EQ(PixelAt(*a, 0, 0, y), Px(c.r, c.g, c.b, 255)) << "row " << y;
    }
  }
}

// Frame 1 switches to a two-colour local table with index 1 transparent. Frame 2 goes back to the
// global table with index 0 transparent.
TEST(GifCompose, TransparencyAndTablesPerFrame) {
  GifSpec s;
  s.width = 3, s.height = 1;
  s.globalPalette = kRgbw;
  s.frames.push_back(Solid(0, 0, 3, 1, 0));  // red
  FrameSpec f = Solid(0, 0, 3, 1, 0);
  f.indices = {0, 1, 1};
  f.localPalette = std::vector<Color>{{10, 20, 30}, {40, 50, 60}};
  f.control = true, f.transparent = 1;  // index 1 of the local table
  s.frames.push_back(f);
  FrameSpec g = Solid(0, 0, 1, 1, 1);   // back to the global table
  g.control = true, g.transparent = 0;  // transparency flag with index 0: only 0 is see-through
  s.frames.push_back(g);
  const auto a = Decode(gif_test::WriteGif(s));
  ASSERT_TRUE(a);
  EXPECT_EQ(PixelAt(*a, 1, 0, 0), Px(10, 20, 30, 255));
  // Pixel 1 of frame 1 uses the transparent index, so frame 0's red shows through.
  EXPECT_EQ(PixelAt(*a, 1, 1, 0), Px(255, 0, 0, 255));
  // Frame 2 paints index 1 (green in the global table) at (0,0). Index 1 is opaque there because
  // only index 0 is transparent.
  EXPECT_EQ(PixelAt(*a, 2, 0, 0), Px(0, 255, 0, 255));
  EXPECT_TRUE(a->frames[1].hasTransparency);
  EXPECT_EQ(a->frames[1].transparentIndex, 1);
  EXPECT_FALSE(a->frames[0].hasTransparency);
}

// -------------------------------------------------------------- policy ---

GifSpec TwoFrames() {
  GifSpec s;
  s.width = 2, s.height = 2;
  s.globalPalette = kRgbw;
  s.loopCount = 3;
  FrameSpec f0 = Solid(0, 0, 2, 2, 0);
  f0.control = true, f0.delayCs = 10;
  s.frames.push_back(f0);
  FrameSpec f1 = Solid(1, 1, 1, 1, 2);
  f1.control = true, f1.delayCs = 20;
  s.frames.push_back(f1);
  return s;
}

TEST(GifPolicy, SignatureAndHeader) {
  const auto good = gif_test::WriteGif(TwoFrames());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  // Overwrites the six signature bytes of a copy of the good file and leaves the rest unchanged.
  auto with = [&](const char* sig) {
    auto b = good;
    std::memcpy(b.data(), sig, 6);
    return b;
  };
  // The first 13 bytes are the 6-byte signature plus the 7-byte screen descriptor. A file with
  // only those bytes, or with 12 bytes that cut the descriptor, must be refused. The signature
  // check ignores case but accepts only versions 87a and 89a.
  const Case cases[] = {
      {"GIF89a", good, true},
      {"capitals do not matter", with("gif89A"), true},
      {"GIF87a", with("GIF87a"), true},
      {"unknown version", with("GIF88a"), false},
      {"not a GIF", with("PNG89a"), false},
      {"header only", {good.begin(), good.begin() + 13}, false},
      {"shorter than a header", {good.begin(), good.begin() + 12}, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes).has_value(), c.decodes) << c.what;
  const auto a = Decode(good);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->loopCount, 3);
  EXPECT_FALSE(a->truncated);
  EXPECT_EQ(a->frames.size(), 2u);
}

TEST(GifPolicy, BlockStructureFaults) {
  const auto good = gif_test::WriteGif(TwoFrames());
  // Offset of the second frame's graphic control extension.
  size_t second = 0;
  // Scanning backward finds the last graphic control extension. Both frames have one, so this is
  // frame 1's, and bytes inserted here land between the two images.
  for (size_t i = good.size() - 1; i > 0; --i)
    if (good[i] == 0x21 && good[i + 1] == 0xF9) {
      second = i;
      break;
    }
  ASSERT_GT(second, 0u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t frames;
    bool truncated;
  };
  auto insert = [&](size_t at, std::vector<uint8_t> extra) {
    auto b = good;
    b.insert(b.begin() + at, extra.begin(), extra.end());
    return b;
  };
  auto noTrailer = good;
  noTrailer.pop_back();
  auto loopAtEnd = good;
  // end() - 1 is the trailer byte, so this places a graphic control extension with a delay of 5
  // just before the trailer, with no image after it.
  loopAtEnd.insert(loopAtEnd.end() - 1, {0x21, 0xF9, 4, 0, 5, 0, 0, 0});
  // Each case inserts bytes before frame 1's control block. An unknown introducer ends parsing
  // with frame 0 kept and truncated set. Zero bytes, an unknown extension (label 0x42, sub-blocks
  // of 3 and 1 bytes) and a plain-text block with its 12-byte header and "hi" are stepped over. A
  // missing trailer still yields both frames but is reported as truncated.
  const Case cases[] = {
      {"unknown introducer between images", insert(second, {0x99}), 1, true},
      {"zero bytes between blocks are padding", insert(second, {0, 0}), 2, false},
      {"unknown extension skipped", insert(second, {0x21, 0x42, 3, 1, 2, 3, 1, 9, 0}), 2, false},
      {"plain text skipped",
       insert(second, {0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 1, 0, 2, 'h', 'i', 0}), 2, false},
      {"a control block left at the end is ignored", loopAtEnd, 2, false},
      {"no trailer", noTrailer, 2, true},
      {"bytes after the trailer are ignored", insert(good.size(), {1, 2, 3}), 2, false},
  };
  for (const auto& c : cases) {
    const auto a = Decode(c.bytes);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(a->frames.size(), c.frames) << c.what;
    EXPECT_EQ(a->truncated, c.truncated) << c.what;
  }
}

TEST(GifPolicy, ControlBlockBeforePlainTextBelongsToTheText) {
  GifSpec s = TwoFrames();
  s.frames[1].control = false;
  // A raw control block with a delay of 55, followed by a plain-text block. The control binds to
  // the text, so frame 1's image gets a delay of 0.
  s.frames[1].extensionsBefore.push_back({0x21, 0xF9, 4, 0, 55, 0, 0, 0});
  s.frames[1].extensionsBefore.push_back(
      {0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 1, 0, 2, 'h', 'i', 0});
  const auto a = Decode(gif_test::WriteGif(s));
  ASSERT_TRUE(a);
  ASSERT_EQ(a->frames.size(), 2u);
  EXPECT_EQ(a->frames[1].delayCs, 0);
  // Without the text block the control belongs to the image.
  s.frames[1].extensionsBefore.pop_back();
  const auto b = Decode(gif_test::WriteGif(s));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->frames[1].delayCs, 55);
}

TEST(GifPolicy, LoopCountBlocks) {
  auto withApp = [](std::vector<uint8_t> app) {
    GifSpec s = TwoFrames();
    // loopCount -1 keeps the writer's own loop block out, so only the block under test can set the
    // count. -1 is also the value expected when no count is recognised.
    s.loopCount = -1;
    s.frames[0].extensionsBefore.push_back(std::move(app));
    return Decode(gif_test::WriteGif(s));
  };
  // Builds an application extension: introducer 0x21 0xFF, block size 11, an 11-byte identifier,
  // the given sub-blocks and a zero terminator.
  auto app = [](const char* id, std::vector<uint8_t> sub) {
    std::vector<uint8_t> b = {0x21, 0xFF, 11};
    b.insert(b.end(), id, id + 11);
    b.insert(b.end(), sub.begin(), sub.end());
    b.push_back(0);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int loop;
  };
  // A loop sub-block is {3, 1, lo, hi} with a little-endian count, so 0xFF 0xFF gives 65535 and 5
  // 0 gives 5. A buffer sub-block (id 2) before it is skipped. A loop sub-block shorter than 3
  // bytes, or an unrecognised identifier, leaves -1.
  const Case cases[] = {
      {"forever", app("NETSCAPE2.0", {3, 1, 0, 0}), 0},
      {"65535 repeats", app("NETSCAPE2.0", {3, 1, 0xFF, 0xFF}), 65535},
      {"ANIMEXTS1.0", app("ANIMEXTS1.0", {3, 1, 5, 0}), 5},
      {"buffer sub-block first", app("NETSCAPE2.0", {5, 2, 0, 4, 0, 0, 3, 1, 7, 0}), 7},
      {"only a buffer sub-block", app("NETSCAPE2.0", {5, 2, 0, 4, 0, 0}), -1},
      {"loop sub-block too short", app("NETSCAPE2.0", {2, 1, 7}), -1},
      {"another application", app("XMP DataXMP", {3, 1, 7, 0}), -1},
      {"no sub-block", app("NETSCAPE2.0", {}), -1},
  };
  for (const auto& c : cases) {
    const auto a = withApp(c.block);
    ASSERT_TRUE(a) << c.what;
    EXPECT_EQ(a->loopCount, c.loop) << c.what;
    EXPECT_FALSE(a->truncated) << c.what;
  }
}

TEST(GifPolicy, LimitsAndOptions) {
  const auto bytes = gif_test::WriteGif(TwoFrames());
  Options small;
  small.maxCanvasPixels = 3;  // the 2x2 screen is over it
  // A 2x2 screen needs 4 pixels, which is over the limit of 3, so the whole decode is refused
  // rather than truncated.
  EXPECT_FALSE(Decode(bytes, small));

  Options budget;
  // 16 bytes hold exactly one 2x2 RGBA canvas. Frame 1 would exceed the budget, so it is dropped
  // and truncated is set.
  budget.maxTotalBytes = 2 * 2 * 4;  // room for one frame
  auto a = Decode(bytes, budget);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->frames.size(), 1u);
  EXPECT_TRUE(a->truncated);

  Options first;
  first.firstFrameOnly = true;
  // Stopping after the first frame by request is not reported as truncation.
  a = Decode(bytes, first);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->frames.size(), 1u);
  EXPECT_FALSE(a->truncated);

  // A rectangle far beyond a small screen: clipped, and nothing huge is
  // allocated for it.
  GifSpec s;
  s.width = 4, s.height = 4;
  s.globalPalette = kRgbw;
  FrameSpec f = Solid(2, 2, 3000, 3000, 1);
  s.frames.push_back(f);
  a = Decode(gif_test::WriteGif(s));
  ASSERT_TRUE(a);
  // The 3000x3000 frame at (2,2) is clipped to the screen, so only pixels (2..3, 2..3) are green,
  // and (1,1) stays transparent.
  EXPECT_EQ(PixelAt(*a, 0, 3, 3), Px(0, 255, 0, 255));
  EXPECT_EQ(PixelAt(*a, 0, 1, 1), Px(0, 0, 0, 0));
  Options grow;
  grow.canvasFromFrames = true;
  a = Decode(gif_test::WriteGif(s), grow);
  ASSERT_TRUE(a);
  // With canvasFromFrames the canvas grows to cover the frame: 2 + 3000 = 3002. screenWidth still
  // reports the descriptor's 4.
  EXPECT_EQ(a->width, 3002);
  EXPECT_EQ(a->screenWidth, 4);
  EXPECT_EQ(PixelAt(*a, 0, 3001, 3001), Px(0, 255, 0, 255));
}

TEST(GifPolicy, AnimatedViewOptions) {
  // Frame 0 restores to previous; then an image at (5,5) without any data
  // sub-block (with its own control block); then a green pixel at (1,0).
  GifSpec s;
  s.width = 2, s.height = 1;
  s.globalPalette = kRgbw;
  FrameSpec f0 = Solid(0, 0, 1, 1, 0);
  f0.control = true, f0.disposal = 3, f0.delayCs = 4;
  s.frames.push_back(f0);
  FrameSpec f1 = Solid(1, 0, 1, 1, 1);
  // Raw bytes: a control block with disposal 2 (packed field 2 << 2) and a delay of 9, then a 1x1
  // image descriptor at (5,5) with minimum code size 2 and an immediate zero terminator, so the
  // image has no data sub-blocks.
  f1.extensionsBefore.push_back({0x21, 0xF9, 4, 2 << 2, 9, 0, 0, 0, 0x2C, 5, 0, 5, 0, 1, 0, 1, 0, 0, 2, 0});
  s.frames.push_back(f1);
  const auto bytes = gif_test::WriteGif(s);

  const auto plain = Decode(bytes);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->frames.size(), 3u);
  EXPECT_EQ(plain->frames[1].delayCs, 9);
  // Frame 0 restores to the empty canvas, so frame 2 shows pixel 0 transparent, not red.
  EXPECT_EQ(PixelAt(*plain, 2, 0, 0), Px(0, 0, 0, 0));
  EXPECT_EQ(PixelAt(*plain, 2, 1, 0), Px(0, 255, 0, 255));
  Options grow;
  grow.canvasFromFrames = true;
  const auto grown = Decode(bytes, grow);
  ASSERT_TRUE(grown);
  // The dataless image at (5,5) of size 1x1 makes the grown canvas 6x6.
  EXPECT_EQ(grown->width, 6);
  EXPECT_EQ(grown->height, 6);

  Options view;
  view.canvasFromFrames = true;
  view.skipImagesWithoutData = true;
  // Skipping the dataless image keeps the canvas at 2x1 and removes its frame and its control.
  // Treating frame 0's restore-previous as none keeps red under frame 2, and frame 0 then reports
  // disposal 0.
  view.firstRestorePreviousAsNone = true;
  const auto a = Decode(bytes, view);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->truncated);
  EXPECT_EQ(a->width, 2);
  EXPECT_EQ(a->height, 1);
  ASSERT_EQ(a->frames.size(), 2u);
  EXPECT_EQ(a->frames[0].disposal, 0);
  EXPECT_EQ(a->frames[1].delayCs, 0);  // the skipped image's control went with it
  EXPECT_EQ(PixelAt(*a, 1, 0, 0), Px(255, 0, 0, 255));
  EXPECT_EQ(PixelAt(*a, 1, 1, 0), Px(0, 255, 0, 255));
}

TEST(GifPolicy, CorruptPixelDataKeepsWhatWasDecodedAndStops) {
  GifSpec s = TwoFrames();
  s.frames[0] = Solid(0, 0, 2, 2, 0);
  s.frames[0].indices = {1, 1, 2, 2};
  auto bytes = gif_test::WriteGif(s);
  // The first frame's data: min code size 2, one sub-block. Replace its codes
  // with clear, 1, then a code beyond the table.
  const size_t at = 13 + 12 + 19 + 10;  // header, table, loop block, descriptor
  ASSERT_EQ(bytes[at - 10], 0x2C);
  ASSERT_EQ(bytes[at], 2);
  const uint8_t codes[] = {0xCC, 0x01};  // 3-bit codes 4, 1, 7
  // Replaces the first data sub-block with two bytes and rewrites its length byte. The terminator
  // after it stays in place.
  const size_t oldLen = bytes[at + 1];
  bytes.erase(bytes.begin() + at + 2, bytes.begin() + at + 2 + oldLen);
  bytes.insert(bytes.begin() + at + 2, codes, codes + 2);
  bytes[at + 1] = 2;
  const auto a = Decode(bytes);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->truncated);
  ASSERT_EQ(a->frames.size(), 1u);
  EXPECT_FALSE(a->frames[0].complete);
  // Only the first code (index 1, green) was decoded before the fault. The remaining pixels show
  // the empty canvas beneath, and frame 1 is never reached.
  EXPECT_EQ(PixelAt(*a, 0, 0, 0), Px(0, 255, 0, 255));
  EXPECT_EQ(PixelAt(*a, 0, 1, 0), Px(0, 0, 0, 0));
}

// ---------------------------------------------------------- truncation ---

// The canvas each frame is drawn on, from the frames of a whole decode.
std::vector<std::vector<uint8_t>> CanvasesBefore(const Animation& a) {
  // Replays the whole decode. Each frame's composed rgba becomes the next canvas after its
  // disposal: 2 clears the frame's rectangle clipped to the screen's right and bottom edges, 3
  // returns the canvas the frame was drawn on, and any other value keeps the frame's result.
  std::vector<std::vector<uint8_t>> before(a.frames.size());
  std::vector<uint8_t> canvas(size_t(a.width) * a.height * 4, 0);
  for (size_t k = 0; k < a.frames.size(); ++k) {
    before[k] = canvas;
    const auto& f = a.frames[k];
    canvas = f.rgba;
    if (f.disposal == 2) {
      for (int y = f.top; y < std::min(f.top + f.height, a.height); ++y)
        for (int x = f.left; x < std::min(f.left + f.width, a.width); ++x)
          std::memset(&canvas[(size_t(y) * a.width + x) * 4], 0, 4);
    } else if (f.disposal == 3) {
      canvas = before[k];
    }
  }
  return before;
}

// Cuts `bytes` at every offset: never a crash, and the result is the whole
// decode's frames up to the last one, which may be partly drawn (each pixel
// finished or still the canvas beneath).
void CheckEveryCut(std::span<const uint8_t> bytes) {
  const auto full = Decode(bytes);
  ASSERT_TRUE(full);
  ASSERT_FALSE(full->truncated);
  const auto before = CanvasesBefore(*full);
  size_t lastCount = 0;
  // cut runs from 0 to size - 1, so every prefix is shorter than the file and any result must
  // report truncation.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const auto a = Decode(bytes.first(cut));
    if (!a) {
      // cut only grows, so after some prefix has produced frames, a longer one must not be
      // refused.
      ASSERT_EQ(lastCount, 0u) << "no result after frames had appeared";
      continue;
    }
    ASSERT_TRUE(a->truncated);
    ASSERT_LE(a->frames.size(), full->frames.size());
    ASSERT_GE(a->frames.size(), lastCount);
    lastCount = a->frames.size();
    // Frames before the last must equal the full decode's frames byte for byte. Only the last may
    // be partial.
    for (size_t k = 0; k + 1 < a->frames.size(); ++k) ASSERT_TRUE(a->frames[k].rgba == full->frames[k].rgba);
    const size_t k = a->frames.size() - 1;
    const auto& got = a->frames[k].rgba;
    ASSERT_EQ(got.size(), before[k].size());
    // Each pixel of the last frame must match either the finished pixel or the canvas under that
    // frame, with nothing in between.
    for (size_t i = 0; i < got.size(); i += 4) {
      const bool done = std::memcmp(&got[i], &full->frames[k].rgba[i], 4) == 0;
      const bool beneath = std::memcmp(&got[i], &before[k][i], 4) == 0;
      ASSERT_TRUE(done || beneath) << "frame " << k << " pixel " << i / 4;
    }
  }
  // The longest prefix lacks only the final byte, and it must already yield every frame.
  EXPECT_EQ(lastCount, full->frames.size());
}

TEST(GifTruncation, EveryCutOfAGeneratedAnimationGivesAPrefixOfTheFrames) {
  GifSpec s;
  s.width = 17, s.height = 11;
  Rng rng(7);
  s.globalPalette = gif_test::RandomPalette(rng, 16);
  s.loopCount = 0;
  auto noisy = [&](int l, int t, int w, int h) {
    FrameSpec f = Solid(l, t, w, h, 0);
    for (auto& v : f.indices) v = static_cast<uint8_t>(rng.Below(16));
    f.control = true;
    f.delayCs = 5;
    return f;
  };
  // The frames mix an interlaced restore-previous frame with a transparent index and 13-byte
  // sub-blocks, a 200-colour local table on a frame that runs past the screen with disposal 2, and
  // a small final frame.
  s.frames.push_back(noisy(0, 0, 17, 11));
  FrameSpec f1 = noisy(3, 2, 9, 7);
  f1.interlaced = true, f1.disposal = 3, f1.transparent = 4;
  f1.lzw.subBlockSize = 13;
  s.frames.push_back(f1);
  FrameSpec f2 = noisy(5, 5, 14, 9);  // reaches past the screen
  f2.localPalette = gif_test::RandomPalette(rng, 200);
  f2.disposal = 2;
  s.frames.push_back(f2);
  s.frames.push_back(noisy(1, 1, 4, 4));
  const auto bytes = gif_test::WriteGif(s);
  // Confirms the generated file decodes fully before its prefixes are compared against it.
  ASSERT_EQ(Decode(bytes)->frames.size(), 4u);
  CheckEveryCut(bytes);
}

TEST(GifTruncation, EveryCutOfSuiteAnimationsGivesAPrefixOfTheFrames) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  for (const char* file : {"wuffs/animated-red-blue.gif", "wuffs/hippopotamus.interlaced.gif",
                           "peterdn/gifs/animated_transparent_frame_restoreprev_loop.gif",
                           "peterdn/gifs/animated_transparent_frame_restorebackground_loop.gif",
                           "peterdn/gifs/animated_loop_interlaced.gif"}) {
    SCOPED_TRACE(file);
    const auto bytes = gif_test::ReadFile(root / file);
    // An empty read means the file was missing or unreadable, which would otherwise make
    // CheckEveryCut fail on its full decode.
    ASSERT_FALSE(bytes.empty());
    CheckEveryCut(bytes);
  }
}

}  // namespace
