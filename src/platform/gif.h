// GIF decoder (GIF87a and GIF89a): every image of a file, composed onto an
// RGBA canvas in file order with its disposal, transparency and delay, plus
// the NETSCAPE2.0 loop count. Pictures and the animated view build on it.
// Every image is a frame of its own, whatever its delay; a viewer that shows
// zero-delay images together does so itself.
//
// Handling of malformed input. The decoder never reads outside the given
// bytes, never loops without consuming input, and bounds every allocation.
// What it does with each kind of damage:
//   - Signature not "GIF87a"/"GIF89a" (letter case ignored, as the animated
//     view accepts it), or fewer than 13 bytes: no result.
//   - Canvas larger than Options::maxCanvasPixels, or zero wide or high
//     (the logical screen, or with Options::canvasFromFrames the images'
//     extent): no result.
//   - No image at all in a whole file (trailer reached): one frame showing
//     the empty screen, with a 0x0 rectangle, as browsers show such a file.
//     A file cut or corrupt before any image descriptor: no result. Any
//     image whose 9-byte descriptor was read is a frame, however little of
//     its colour table and pixel data follows.
//   - File cut short or an unexpected block introducer: decoding stops; the
//     images decoded so far are returned and `truncated` is set. An image cut
//     inside its pixel data is kept as far as it was decoded (the rest of its
//     rectangle shows the canvas beneath) and is the last frame.
//   - LZW data with a code beyond the table (or a first code that is not a
//     literal): the image is kept as far as it was decoded, decoding stops and
//     `truncated` is set.
//   - LZW data that ends (end code, or the sub-blocks run out) before the
//     rectangle is full: not an error; the missing pixels show the canvas
//     beneath. Codes after the rectangle is full and bytes after the end code
//     are ignored. A full 4095-entry table without a clear code keeps
//     decoding with the table frozen (deferred clear).
//   - LZW minimum code size 0 or above 11: treated as corrupt data: the
//     image has no pixels decoded, it is kept as a frame showing the canvas,
//     decoding stops, `truncated` is set.
//   - Image with neither a local nor a global colour table, and colour
//     indices beyond the table in use: drawn as opaque black (a missing table
//     has no entries). The transparent index stays transparent either way.
//   - Image rectangle partly or wholly outside the canvas: clipped to the
//     canvas; `Frame::left/top/width/height` keep the values from the file.
//     Options::canvasFromFrames instead sizes the canvas to cover them all.
//   - Image of zero width or height: a frame that changes nothing.
//   - Background colour index: never painted. The canvas starts fully
//     transparent and disposal 2 clears the rectangle to transparent, as
//     browsers do; `Animation::background` reports the colour for callers
//     that want it (absent when there is no global table or the index is out
//     of range).
//   - Several graphic control extensions before one image: the last one
//     counts. One left over at the end of the file is ignored; one before a
//     plain text block belongs to that block (which is skipped, not drawn).
//   - Loop count: from a NETSCAPE2.0 or ANIMEXTS1.0 block (identifier case
//     ignored), its sub-block of at least 3 bytes with id 1; other sub-blocks
//     (buffer size) are skipped, a block without such a sub-block gives none.
//     Several loop counts: the last one counts. Other extensions are skipped
//     by their sub-blocks.
//   - Disposal values 4..7 are kept in `Frame::disposal` and act as 0.
//   - An image needing more indices than Options::maxCanvasPixels (a huge
//     rectangle) is decoded only that far; the rest shows the canvas.
//   - The total size of the composed frames is bounded by
//     Options::maxTotalBytes: decoding stops before a frame would pass it,
//     with `truncated` set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::gif {

struct Frame {                // one frame composed onto the full logical screen
  std::vector<uint8_t> rgba;  // width*height*4, straight alpha, row-major
  int delayCs = 0;            // delay in hundredths of a second
  int disposal = 0;           // as in the file (0-1 keep, 2 background, 3 previous; 4-7 act as 0)
  int left = 0, top = 0, width = 0, height = 0;  // the frame's own rectangle, as in the file
  bool hasTransparency = false;
  int transparentIndex = -1;  // the transparent colour index when hasTransparency
  bool interlaced = false;
  bool complete = true;  // false when the pixel data was cut or corrupt
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Animation {
  int width = 0, height = 0;              // canvas: the logical screen (or the frames' extent, see Options)
  int screenWidth = 0, screenHeight = 0;  // the logical screen size as stored in the header
  int loopCount = -1;                     // NETSCAPE2.0: 0 = forever, n = repeat count, -1 none given
  bool gif89a = false;                    // header version "89a" (else "87a")
  std::optional<Rgb> background;          // global table entry at the background index, if any
  std::vector<Frame> frames;
  bool truncated = false;  // decoding stopped at corrupt/truncated data
};

struct Options {
  // Stop after the first image (still pictures).
  bool firstFrameOnly = false;
  // Size the canvas to the largest left+width and top+height over all images
  // instead of the logical screen (the animated view's rule).
  bool canvasFromFrames = false;
  // Leave out images whose pixel data has no sub-block at all (just the code
  // size byte and the terminator): no frame, and their graphic control is
  // spent (the animated view drops such frames when it parses).
  bool skipImagesWithoutData = false;
  // Disposal 3 on the first image reads as 0, so the next image is drawn on
  // top of it (the animated view's parse rule) instead of on the empty
  // canvas.
  bool firstRestorePreviousAsNone = false;
  // Limits against hostile sizes: a larger canvas gives no result; frames
  // that would take the total past maxTotalBytes are not decoded.
  uint64_t maxCanvasPixels = uint64_t{1} << 26;
  uint64_t maxTotalBytes = uint64_t{1} << 30;
};

// Nothing when no frame could be decoded (see the policy above).
std::optional<Animation> Decode(std::span<const uint8_t> bytes, const Options& options = {});

// Decodes one LZW stream (minimum code size, then codes; no sub-block
// framing) into at most maxPixels colour indices. Exposed for tests of the
// stream decoder on its own. `ok` is false on a corrupt code.
struct LzwResult {
  std::vector<uint8_t> indices;
  bool ok = true;
};
LzwResult DecodeLzw(int minCodeSize, std::span<const uint8_t> codes, size_t maxPixels);

}  // namespace platform::gif
