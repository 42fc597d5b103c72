// Differential test: our decoder against giflib on generated files of many
// shapes, and on the real files of the external suites. giflib's indices are
// composed by the reference in support/giflib_rgba.h.
#include <gtest/gtest.h>

#include <map>

#include "gif_test_util.h"
#include "platform/gif.h"
#include "support/gif_writer.h"
#include "support/giflib_rgba.h"

namespace {

namespace fs = std::filesystem;
using gif_test::ClearPolicy;
using gif_test::Color;
using gif_test::FrameSpec;
using gif_test::GifSpec;
using gif_test::Rng;

// Compares everything both decoders report. Returns "" when they agree.
std::string Compare(std::span<const uint8_t> bytes) {
  // Checks run in a fixed order, and the first difference is returned as a short reason. A giflib
  // refusal is reported before ours, and truncation or an incomplete frame on our side counts as a
  // difference even when the pixels match.
  const auto ours = platform::gif::Decode(bytes);
  const auto ref = gif_test::GiflibDecode(bytes);
  if (!ref) return "giflib refused the file";
  if (!ours) return "we refused the file";
  if (ours->truncated) return "we report truncation";
  if (ours->width != ref->width || ours->height != ref->height) return "screen size differs";
  if (ours->loopCount != ref->loopCount)
    return "loop count " + std::to_string(ours->loopCount) + " vs " + std::to_string(ref->loopCount);
  if (ours->frames.size() != ref->frames.size())
    return "frame count " + std::to_string(ours->frames.size()) + " vs " + std::to_string(ref->frames.size());
  for (size_t k = 0; k < ours->frames.size(); ++k) {
    const auto& a = ours->frames[k];
    const auto& b = ref->frames[k];
    const std::string where = "frame " + std::to_string(k) + ": ";
    if (a.delayCs != b.delayCs) return where + "delay";
    if (a.disposal != b.disposal) return where + "disposal";
    // Our side has no transparent index when hasTransparency is false, and that case is mapped to
    // -1 for the comparison with the reference's value.
    if ((a.hasTransparency ? a.transparentIndex : -1) != b.transparent) return where + "transparent index";
    if (!a.complete) return where + "incomplete";
    const std::string diff = gif_test::DiffRgba(a.rgba, b.rgba, ours->width);
    if (!diff.empty()) return where + diff;
  }
  return {};
}

// Picks one of four index layouts at random, each stressing the LZW table differently. All values
// stay below colors.
std::vector<uint8_t> Pattern(Rng& rng, int w, int h, int colors) {
  std::vector<uint8_t> px(size_t(w) * h);
  switch (rng.Below(4)) {
    case 0:  // noise: short strings, the table fills fast
      for (auto& p : px) p = static_cast<uint8_t>(rng.Below(colors));
      break;
    case 1: {  // runs: long strings and the code-equals-next case
      size_t i = 0;
      while (i < px.size()) {
        const uint8_t c = static_cast<uint8_t>(rng.Below(colors));
        // Runs are 1 to 200 pixels long, and the last run is cut at the end of the image.
        const size_t n = 1 + rng.Below(200);
        for (size_t j = 0; j < n && i < px.size(); ++j) px[i++] = c;
      }
      break;
    }
    case 2:  // gradient stripes
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = static_cast<uint8_t>((x / 3 + y) % colors);
      break;
    default: {  // a repeating motif: ever longer matches
      const int period = 1 + rng.Below(17);
      // i % period * 7 parses as (i % period) * 7. For example, period 3 with 4 colours gives 0,
      // 3, 2 repeating.
      for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i % period * 7) % colors);
    }
  }
  return px;
}

// A seed fully determines the spec, so a failing seed reproduces.
GifSpec RandomSpec(uint64_t seed) {
  Rng rng(seed);
  GifSpec s;
  s.gif89a = rng.Below(8) != 0;
  const bool big = rng.Below(10) == 0;
  // One spec in ten may be up to 300x200, and the rest stay under 49x49.
  s.width = 1 + rng.Below(big ? 300 : 48);
  s.height = 1 + rng.Below(big ? 200 : 48);
  if (rng.Below(5) != 0) s.globalPalette = gif_test::RandomPalette(rng, 2 + rng.Below(255));
  s.background = rng.Below(256);
  if (rng.Below(3) == 0) s.loopCount = rng.Below(4) == 0 ? 0 : rng.Below(65536);
  // One spec in three may have up to 6 frames, and the others have 1 or 2.
  const int frames = 1 + rng.Below(rng.Below(3) == 0 ? 6 : 2);
  for (int k = 0; k < frames; ++k) {
    FrameSpec f;
    // Frame 0 always covers the full screen. Later frames may start up to 3 pixels beyond the
    // edge.
    if (k == 0 || rng.Below(3) == 0) {
      f.width = s.width, f.height = s.height;
    } else {
      f.left = rng.Below(s.width + 4);
      f.top = rng.Below(s.height + 4);
      f.width = 1 + rng.Below(s.width);
      f.height = 1 + rng.Below(s.height);
      if (rng.Below(4) == 0) f.width += rng.Below(20);  // reaching past the screen: clipped
    }
    // A local table is forced when there is no global one, so colors below always has a table to
    // read.
    if (!s.globalPalette || rng.Below(4) == 0)
      f.localPalette = gif_test::RandomPalette(rng, 2 + rng.Below(255));
    const int colors = f.localPalette ? int(f.localPalette->size()) : int(s.globalPalette->size());
    // Now and then indices beyond the table: opaque black on both sides.
    const int used = rng.Below(12) == 0 ? 256 : colors;
    f.indices = Pattern(rng, f.width, f.height, used);
    f.interlaced = rng.Below(3) == 0;
    // Control blocks appear only in 89a files. Disposals 4 to 7 are drawn one time in ten.
    f.control = s.gif89a && rng.Below(4) != 0;
    if (f.control) {
      f.delayCs = rng.Below(3) == 0 ? 0 : rng.Below(500);
      f.disposal = rng.Below(10) == 0 ? 4 + rng.Below(4) : rng.Below(4);
      if (rng.Below(2) == 0) f.transparent = rng.Below(used);
    }
    const int needBits = gif_test::TableBits(used);
    f.lzw.minCodeSize =
        std::max(2, needBits) + (rng.Below(4) == 0 ? rng.Below(9 - std::max(2, needBits)) : 0);
    switch (rng.Below(4)) {
      case 0:
        f.lzw.clear = ClearPolicy::kNever;
        break;
      case 1:
        f.lzw.clear = ClearPolicy::kEvery;
        f.lzw.clearEvery = 1 + rng.Below(600);
        break;
      default:
        f.lzw.clear = ClearPolicy::kWhenFull;
    }
    f.lzw.initialClear = rng.Below(6) != 0;
    // One frame in three uses a random sub-block size from 1 to 254, and the rest use the full
    // 255.
    f.lzw.subBlockSize = rng.Below(3) == 0 ? 1 + rng.Below(254) : 255;
    if (rng.Below(6) == 0) {
      // Extensions a decoder must step over.
      f.extensionsBefore.push_back({0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0});
      f.extensionsBefore.push_back(
          {0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, 1, 2, 0});
    }
    s.frames.push_back(std::move(f));
  }
  return s;
}

TEST(GifGiflibDifferential, GeneratedFilesOfManyShapesDecodeAlike) {
  int compared = 0;
  // Every one of the 600 seeds must agree. compared confirms that none was skipped.
  for (uint64_t seed = 1; seed <= 600; ++seed) {
    const auto bytes = gif_test::WriteGif(RandomSpec(seed));
    const std::string diff = Compare(bytes);
    EXPECT_EQ(diff, "") << "seed " << seed;
    compared += diff.empty();
  }
  EXPECT_EQ(compared, 600);
}

// The LZW width switches and the full table, at every minimum code size the
// reference accepts: runs sized to end just before, at and after each
// boundary, with and without clears.
TEST(GifGiflibDifferential, LzwCodeSizeEdgesDecodeAlike) {
  for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
    const int colors = 1 << minCodeSize;
    for (ClearPolicy policy : {ClearPolicy::kWhenFull, ClearPolicy::kNever}) {
      for (int pixels :
           {1, 2, 3, 5, 13, 64, 255, 256, 257, 1000, 4093, 4094, 4095, 4096, 4097, 9000, 70000}) {
        Rng rng(uint64_t(minCodeSize) * 100000 + pixels);
        GifSpec s;
        s.width = std::min(pixels, 1000);
        // The width is capped at 1000 and the height rounds up. For example, 4097 pixels give
        // 1000x5, with the 903 extra pixels set to index 0.
        s.height = (pixels + s.width - 1) / s.width;
        s.globalPalette = gif_test::RandomPalette(rng, colors);
        FrameSpec f;
        f.width = s.width, f.height = s.height;
        f.indices.resize(size_t(f.width) * f.height);
        // Noise fills the table with short strings, so every width switch
        // happens within the image.
        for (size_t i = 0; i < f.indices.size(); ++i)
          f.indices[i] = i < size_t(pixels) ? static_cast<uint8_t>(rng.Below(colors)) : 0;
        f.lzw.minCodeSize = minCodeSize;
        f.lzw.clear = policy;
        s.frames.push_back(std::move(f));
        EXPECT_EQ(Compare(gif_test::WriteGif(s)), "")
            << "min code size " << minCodeSize << ", " << pixels << " pixels, "
            << (policy == ClearPolicy::kNever ? "deferred clear" : "clear when full");
      }
    }
  }
}

TEST(GifGiflibDifferential, SuiteFilesDecodeAlike) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  // Files where the two differ by design (see the policy in platform/gif.h).
  // Each must really differ, so the list cannot hide a new disagreement.
  const std::map<std::string, const char*> differ = {
      {"zero-width.gif", "both refuse, giflib as an error"},
      {"zero-height.gif", "both refuse, giflib as an error"},
      {"zero-size.gif", "both refuse, giflib as an error"},
      {"max-size.gif", "giflib cannot allocate 65535x65535; we refuse the canvas"},
      {"no-data.gif", "no image: we show the empty screen, giflib refuses"},
      {"no-frames.gif", "no image: we show the empty screen, giflib refuses"},
      {"image-zero-width.gif", "cut after a zero-size image: we keep it as a frame"},
      {"image-zero-height.gif", "cut after a zero-size image: we keep it as a frame"},
      {"image-zero-size.gif", "cut after a zero-size image: we keep it as a frame"},
      {"zero-width-frame.gif", "giflib refuses a 0x0 image"},
      {"max-codes.gif", "giflib refuses minimum code size 11"},
      {"overflow-codes.gif", "corrupt: we keep the image as a frame, truncated"},
      {"overflow-codes-max.gif", "corrupt: we keep the image as a frame, truncated"},
      {"invalid-code.gif", "corrupt: we keep the image as a frame, truncated"},
      {"hippopotamus.interlaced.truncated.gif", "cut: we keep the rows decoded, truncated"},
      {"pixel-data-none.gif", "short pixel data: we show the canvas beneath, giflib refuses"},
      {"pixel-data-not-enough.gif", "short pixel data: we show the canvas beneath, giflib refuses"},
      {"multiple-graphic-controls.gif", "two controls before one image: we take the last, giflib the first"},
  };
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".gif") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(entry.path().string());
    const auto bytes = gif_test::ReadFile(entry.path());
    if (const auto it = differ.find(name); it != differ.end()) {
      EXPECT_NE(Compare(bytes), "") << it->second;
      continue;
    }
    EXPECT_EQ(Compare(bytes), "");
    ++compared;
  }
  // More than 90 agreeing files are required, so a nearly empty suite root cannot pass unnoticed.
  EXPECT_GT(compared, 90);
}

TEST(GifGiflibDifferential, ProgramPicturesDecodeAlike) {
  const fs::path resources = fs::path(TARNEL_SOURCE_DIR) / "resources";
  int compared = 0;
  if (fs::is_directory(resources)) {
    for (const auto& entry : fs::recursive_directory_iterator(resources)) {
      if (entry.path().extension() != ".gif") continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(Compare(gif_test::ReadFile(entry.path())), "");
      ++compared;
    }
  }
  // The skip is reached only after the loop, so any failure already recorded for a picture still
  // counts.
  if (compared == 0) GTEST_SKIP() << "no GIF pictures under " << resources;
}

}  // namespace
