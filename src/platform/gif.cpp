#include "platform/gif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace platform::gif {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;
// Table entries keep 32-bit offsets into the output.
constexpr uint64_t kMaxIndices = 0xFFFFFFFFu;

// Bounds-checked cursor over the file. Every read either succeeds completely
// or reports that the file ended, leaving nothing half-read behind.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  bool Byte(uint8_t& out) {
    if (AtEnd()) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool U16(int& out) {
    if (Remaining() < 2) return false;
    out = bytes_[pos_] | (bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool Take(size_t n, std::span<const uint8_t>& out) {
    if (Remaining() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  // Sub-block chain: length byte, that many bytes, ..., a zero length.
  // Returns false when the file ends before the terminator.
  bool SkipSubBlocks() {
    for (;;) {
      uint8_t n;
      if (!Byte(n)) return false;
      if (n == 0) return true;
      if (Remaining() < n) {
        pos_ = bytes_.size();
        return false;
      }
      pos_ += n;
    }
  }
  // Appends the payload of a sub-block chain to `out` (whatever is there
  // when the file ends early, in which case it returns false).
  bool ReadSubBlocks(std::vector<uint8_t>& out) {
    for (;;) {
      uint8_t n;
      if (!Byte(n)) return false;
      if (n == 0) return true;
      size_t take = std::min<size_t>(n, Remaining());
      out.insert(out.end(), bytes_.begin() + pos_, bytes_.begin() + pos_ + take);
      pos_ += take;
      if (take < n) return false;
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// LZW decoding in the form that GIF uses (variable-width codes, LSB first,
// clear and end codes, width growing up to 12 bits). Every table entry past
// the roots is a string that already appeared in the output, so it is kept as
// (offset, length) into the output and emitted by copying: no prefix chains to
// walk and no reversing.
class LzwDecoder {
 public:
  // Decodes up to `out.size()` indices; returns the number written. `ok` is
  // false after a corrupt code.
  size_t Run(int minCodeSize, std::span<const uint8_t> data, std::span<uint8_t> out, bool& ok) {
    ok = true;
    if (minCodeSize < 1 || minCodeSize > kMaxCodeBits - 1) {
      ok = false;
      return 0;
    }
    const uint32_t clear = 1u << minCodeSize;
    const uint32_t end = clear + 1;
    uint32_t width = minCodeSize + 1;
    uint32_t mask = (1u << width) - 1;
    uint32_t next = end + 1;
    uint32_t prev = kNone;  // code before this one since the last clear
    uint32_t prevOffset = 0, prevLength = 0;

    const uint8_t* in = data.data();
    const uint8_t* inEnd = in + data.size();
    uint64_t bits = 0;
    uint32_t bitCount = 0;
    uint8_t* const o = out.data();
    const size_t outSize = out.size();
    size_t pos = 0;

    while (pos < outSize) {
      if (bitCount < width) {
        if (inEnd - in >= 8) {
          uint64_t v;
          std::memcpy(&v, in, 8);  // little-endian hosts only (x86-64, arm64)
          bits |= v << bitCount;
          uint32_t taken = (63 - bitCount) >> 3;
          in += taken;
          bitCount += taken * 8;
        } else {
          while (bitCount <= 56 && in < inEnd) {
            bits |= uint64_t{*in++} << bitCount;
            bitCount += 8;
          }
          if (bitCount < width) break;  // data ran out: the image is short
        }
      }
      const uint32_t code = static_cast<uint32_t>(bits) & mask;
      bits >>= width;
      bitCount -= width;

      if (code == clear) {
        width = minCodeSize + 1;
        mask = (1u << width) - 1;
        next = end + 1;
        prev = kNone;
        continue;
      }
      if (code == end) break;

      const size_t start = pos;
      uint32_t length;
      if (code < clear) {
        o[pos++] = static_cast<uint8_t>(code);
        length = 1;
      } else if (code < next) {
        length = length_[code];
        const uint32_t from = offset_[code];
        if (length <= 16 && outSize - pos >= 16) {
          // Short strings (most of them): one fixed 16-byte move through a
          // register. The bytes past `length` are overwritten by later codes.
          uint8_t chunk[16];
          std::memcpy(chunk, o + from, 16);
          std::memcpy(o + pos, chunk, 16);
          pos += length;
        } else {
          const size_t n = std::min<size_t>(length, outSize - pos);
          // Never overlapping: the entry lies wholly before `start`.
          std::memcpy(o + pos, o + from, n);
          pos += n;
        }
      } else if (code == next && prev != kNone) {
        // The string being defined by this very code: previous + its own
        // first byte, which is the previous string's first byte.
        length = prevLength + 1;
        const size_t n = std::min<size_t>(length, outSize - pos);
        for (size_t i = 0; i < n; ++i) o[pos + i] = o[prevOffset + i];  // overlapping on purpose
        pos += n;
      } else {
        ok = false;  // beyond the table, or a first code that is not a root
        break;
      }
      if (prev != kNone && next < kTableSize) {
        // New entry: previous string + first byte of this one, which sits
        // right after the previous string in the output.
        offset_[next] = prevOffset;
        length_[next] = static_cast<uint16_t>(prevLength + 1);
        ++next;
      }
      // Wide enough for the next entry. Checked after every code, so that a
      // minimum code size of 1 (whose roots and control codes already fill
      // two bits) widens after its first code.
      if (next >= (1u << width) && width < kMaxCodeBits) {
        ++width;
        mask = (1u << width) - 1;
      }
      // A full table stays frozen until a clear code (deferred clear).
      prev = code;
      prevOffset = static_cast<uint32_t>(start);
      prevLength = length;
    }
    return pos;
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  std::array<uint32_t, kTableSize> offset_{};
  std::array<uint16_t, kTableSize> length_{};
};

// Row order of an interlaced image: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
void InterlacedRows(int height, std::vector<int>& rows) {
  rows.clear();
  rows.reserve(height);
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
}

struct Palette {
  std::array<uint32_t, 256> rgba{};  // in memory order R, G, B, A
  int size = 0;
};

uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t px[4] = {r, g, b, a};
  uint32_t v;
  std::memcpy(&v, px, 4);
  return v;
}

// Entries beyond the table (and every entry of a missing table) are opaque
// black, as the reference renderers draw out-of-range indices.
void FillPalette(Palette& pal, std::span<const uint8_t> table) {
  pal.size = static_cast<int>(table.size() / 3);
  const uint32_t black = Pack(0, 0, 0, 255);
  for (int i = 0; i < 256; ++i)
    pal.rgba[i] = i < pal.size ? Pack(table[3 * i], table[3 * i + 1], table[3 * i + 2], 255) : black;
}

struct Control {  // graphic control extension, for the next image only
  int delayCs = 0;
  int disposal = 0;
  int transparent = -1;
};

struct Descriptor {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::span<const uint8_t> localTable;
  bool hasLocalTable = false;
  size_t localTableBytes = 0;
};

bool IsLoopExtension(std::span<const uint8_t> id) {
  if (id.size() != 11) return false;
  auto eq = [&](const char* name) {
    for (int i = 0; i < 11; ++i) {
      uint8_t c = id[i];
      if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
      if (c != static_cast<uint8_t>(name[i])) return false;
    }
    return true;
  };
  return eq("NETSCAPE2.0") || eq("ANIMEXTS1.0");
}

// The image descriptor without its local colour table.
bool ReadDescriptor(Reader& r, Descriptor& d) {
  uint8_t packed;
  if (!r.U16(d.left) || !r.U16(d.top) || !r.U16(d.width) || !r.U16(d.height) || !r.Byte(packed)) return false;
  d.interlaced = (packed & 0x40) != 0;
  d.hasLocalTable = (packed & 0x80) != 0;
  d.localTableBytes = d.hasLocalTable ? 3u << ((packed & 7) + 1) : 0;
  return true;
}

// First pass for Options::canvasFromFrames: the extent of all images,
// following the block structure only.
void FramesExtent(Reader r, bool skipImagesWithoutData, int& width, int& height) {
  width = height = 0;
  for (;;) {
    uint8_t intro;
    if (!r.Byte(intro)) return;
    if (intro == 0x00) continue;
    if (intro == 0x21) {
      uint8_t label;
      if (!r.Byte(label) || !r.SkipSubBlocks()) return;
    } else if (intro == 0x2C) {
      Descriptor d;
      std::span<const uint8_t> table;
      if (!ReadDescriptor(r, d) || !r.Take(d.localTableBytes, table)) return;
      // An image cut before its data still counts.
      uint8_t minCodeSize = 0, first = 1;
      const bool whole = r.Byte(minCodeSize) && r.Byte(first);
      if (first != 0 || !skipImagesWithoutData) {
        width = std::max(width, d.left + d.width);
        height = std::max(height, d.top + d.height);
      }
      std::span<const uint8_t> block;
      if (!whole || (first != 0 && (!r.Take(first, block) || !r.SkipSubBlocks()))) return;
    } else {
      return;
    }
  }
}

class Decoder {
 public:
  Decoder(std::span<const uint8_t> bytes, const Options& options) : r_(bytes), options_(options) {}

  std::optional<Animation> Run() {
    if (!ReadHeader()) return std::nullopt;
    if (options_.canvasFromFrames) {
      FramesExtent(r_, options_.skipImagesWithoutData, anim_.width, anim_.height);
    } else {
      anim_.width = anim_.screenWidth;
      anim_.height = anim_.screenHeight;
    }
    if (anim_.width <= 0 || anim_.height <= 0) return std::nullopt;
    if (uint64_t(anim_.width) * uint64_t(anim_.height) > options_.maxCanvasPixels) return std::nullopt;
    canvasBytes_ = size_t(anim_.width) * anim_.height * 4;

    const bool clean = ReadBlocks();
    anim_.truncated = !clean;
    if (anim_.frames.empty()) {
      // A whole file without any image shows its empty screen.
      if (!clean || options_.canvasFromFrames) return std::nullopt;
      if (!Reserve()) return std::nullopt;
      Frame f;
      f.rgba.assign(canvasBytes_, 0);
      anim_.frames.push_back(std::move(f));
    }
    return std::move(anim_);
  }

 private:
  bool ReadHeader() {
    std::span<const uint8_t> sig;
    if (!r_.Take(6, sig)) return false;
    auto lower = [](uint8_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    if (lower(sig[0]) != 'g' || lower(sig[1]) != 'i' || lower(sig[2]) != 'f' || sig[3] != '8' ||
        (sig[4] != '7' && sig[4] != '9') || lower(sig[5]) != 'a')
      return false;
    anim_.gif89a = sig[4] == '9';
    uint8_t packed, background, aspect;
    if (!r_.U16(anim_.screenWidth) || !r_.U16(anim_.screenHeight) || !r_.Byte(packed) ||
        !r_.Byte(background) || !r_.Byte(aspect))
      return false;
    if (packed & 0x80) {
      std::span<const uint8_t> table;
      if (!r_.Take(3u << ((packed & 7) + 1), table)) return false;
      FillPalette(global_, table);
      hasGlobal_ = true;
      if (background < global_.size)
        anim_.background = Rgb{table[3 * background], table[3 * background + 1], table[3 * background + 2]};
    }
    return true;
  }

  // Returns true when the trailer was reached with nothing amiss.
  bool ReadBlocks() {
    for (;;) {
      uint8_t intro;
      if (!r_.Byte(intro)) return false;
      switch (intro) {
        case 0x3B:
          return true;
        case 0x00:  // stray padding some encoders leave between blocks
          break;
        case 0x21:
          if (!ReadExtension()) return false;
          break;
        case 0x2C: {
          bool stop = false;
          if (!ReadImage(stop)) return false;
          if (stop) return true;
          break;
        }
        default:
          return false;
      }
    }
  }

  bool ReadExtension() {
    uint8_t label;
    if (!r_.Byte(label)) return false;
    if (label == 0xF9) {
      uint8_t n;
      if (!r_.Byte(n)) return false;
      std::span<const uint8_t> body;
      if (n == 0) return true;
      if (!r_.Take(n, body)) return false;
      if (n >= 4) {
        control_.disposal = (body[0] >> 2) & 7;
        control_.delayCs = body[1] | (body[2] << 8);
        control_.transparent = (body[0] & 1) ? body[3] : -1;
        hasControl_ = true;
      }
      return r_.SkipSubBlocks();
    }
    if (label == 0xFF) {
      uint8_t n;
      if (!r_.Byte(n)) return false;
      if (n == 0) return true;
      std::span<const uint8_t> id;
      if (!r_.Take(n, id)) return false;
      const bool loop = IsLoopExtension(id);
      for (;;) {
        if (!r_.Byte(n)) return false;
        if (n == 0) return true;
        std::span<const uint8_t> sub;
        if (!r_.Take(n, sub)) return false;
        if (loop && n >= 3 && sub[0] == 1) anim_.loopCount = sub[1] | (sub[2] << 8);
      }
    }
    // A plain text block is a graphic rendering block of its own: a control
    // block before it belongs to it, not to the next image.
    if (label == 0x01) {
      hasControl_ = false;
      control_ = {};
    }
    return r_.SkipSubBlocks();
  }

  // Room for one more composed frame within the budget.
  bool Reserve() {
    const uint64_t frameBytes = canvasBytes_;
    if ((anim_.frames.size() + 1) * frameBytes > options_.maxTotalBytes) return false;
    return true;
  }

  bool ReadImage(bool& stop) {
    Descriptor d;
    if (!ReadDescriptor(r_, d)) return false;
    if (!Reserve()) return false;
    // From here on the image is a frame, however little of it follows.
    bool fileOk = r_.Take(d.localTableBytes, d.localTable);

    Frame f;
    f.left = d.left;
    f.top = d.top;
    f.width = d.width;
    f.height = d.height;
    f.interlaced = d.interlaced;
    if (hasControl_) {
      f.delayCs = control_.delayCs;
      f.disposal = control_.disposal;
      f.hasTransparency = control_.transparent >= 0;
      f.transparentIndex = control_.transparent;
    }
    hasControl_ = false;
    control_ = {};
    if (options_.firstRestorePreviousAsNone && anim_.frames.empty() && f.disposal == 3) f.disposal = 0;

    const Palette* pal = &global_;
    if (d.hasLocalTable && fileOk) {
      FillPalette(local_, d.localTable);
      pal = &local_;
    } else if (!hasGlobal_) {
      FillPalette(local_, {});
      pal = &local_;
    }

    // Pixel data: minimum code size, then the LZW sub-blocks.
    uint8_t minCodeSize = 0;
    if (fileOk) fileOk = r_.Byte(minCodeSize);
    data_.clear();
    if (fileOk) fileOk = r_.ReadSubBlocks(data_);
    if (options_.skipImagesWithoutData && fileOk && data_.empty()) return true;

    // Only rows that can reach the canvas are needed, and the index buffer is
    // bounded whatever the rectangle claims.
    const int clipW = std::max(0, std::min(d.left + d.width, anim_.width) - d.left);
    const int visibleRows = std::max(0, std::min(d.top + d.height, anim_.height) - d.top);
    uint64_t want = 0;
    if (clipW > 0 && visibleRows > 0)
      want = uint64_t(d.width) * uint64_t(d.interlaced ? d.height : visibleRows);
    want = std::min<uint64_t>({want, options_.maxCanvasPixels, kMaxIndices});
    indices_.resize(want);

    // A file cut before any pixel data leaves the image short, not corrupt.
    bool lzwOk = true;
    size_t decoded = 0;
    if (fileOk || !data_.empty())
      decoded = lzw_.Run(minCodeSize, data_, std::span<uint8_t>(indices_.data(), want), lzwOk);

    // The canvas this image is drawn on: the previous frame after its
    // disposal. Each frame owns its pixels, so the canvas is built in place
    // rather than copied out after drawing.
    std::vector<uint8_t> canvas;
    if (anim_.frames.empty()) {
      canvas.assign(canvasBytes_, 0);
    } else if (pendingDisposal_ == 3) {
      canvas = std::move(saved_);
    } else {
      canvas = anim_.frames.back().rgba;
      if (pendingDisposal_ == 2) ClearRect(canvas, pendingRect_);
    }
    // Restore-previous needs the canvas as it was before this image.
    if (f.disposal == 3) saved_ = canvas;
    Draw(canvas, d, f, *pal, decoded);
    f.rgba = std::move(canvas);
    f.complete = fileOk && lzwOk;
    pendingDisposal_ = f.disposal;
    pendingRect_ = d;
    anim_.frames.push_back(std::move(f));

    if (!fileOk || !lzwOk) return false;
    if (options_.firstFrameOnly) stop = true;
    return true;
  }

  void Draw(std::vector<uint8_t>& canvas, const Descriptor& d, const Frame& f, const Palette& pal,
            size_t decoded) {
    if (decoded == 0 || d.width == 0) return;
    const int x0 = d.left, x1 = std::min(d.left + d.width, anim_.width);
    if (x1 <= x0) return;
    const int clipW = x1 - x0;
    const int transparent = f.hasTransparency ? f.transparentIndex : -1;
    const size_t rowsDecoded = decoded / d.width;
    const size_t tail = decoded % d.width;  // pixels of a row decoded only in part
    const int* rowMap = nullptr;
    if (d.interlaced) {
      InterlacedRows(d.height, rows_);
      rowMap = rows_.data();
    }
    const size_t rowCount = rowsDecoded + (tail ? 1 : 0);
    for (size_t i = 0; i < rowCount; ++i) {
      const int y = d.top + (rowMap ? rowMap[i] : static_cast<int>(i));
      if (y >= anim_.height) {
        if (!rowMap) break;
        continue;
      }
      const int n = i < rowsDecoded ? clipW : std::min<int>(clipW, static_cast<int>(tail));
      const uint8_t* src = indices_.data() + i * d.width;
      uint8_t* dst = canvas.data() + (size_t(y) * anim_.width + x0) * 4;
      if (transparent < 0) {
        for (int x = 0; x < n; ++x) std::memcpy(dst + 4 * x, &pal.rgba[src[x]], 4);
      } else {
        for (int x = 0; x < n; ++x)
          if (src[x] != transparent) std::memcpy(dst + 4 * x, &pal.rgba[src[x]], 4);
      }
    }
  }

  void ClearRect(std::vector<uint8_t>& canvas, const Descriptor& d) {
    const int x1 = std::min(d.left + d.width, anim_.width);
    const int y1 = std::min(d.top + d.height, anim_.height);
    if (x1 <= d.left) return;
    for (int y = d.top; y < y1; ++y)
      std::memset(canvas.data() + (size_t(y) * anim_.width + d.left) * 4, 0, size_t(x1 - d.left) * 4);
  }

  Reader r_;
  const Options& options_;
  Animation anim_;
  Palette global_, local_;
  bool hasGlobal_ = false;
  Control control_;
  bool hasControl_ = false;
  size_t canvasBytes_ = 0;
  int pendingDisposal_ = 0;  // of the last frame, applied when the next image starts
  Descriptor pendingRect_;
  std::vector<uint8_t> saved_, data_, indices_;
  std::vector<int> rows_;
  LzwDecoder lzw_;
};

}  // namespace

std::optional<Animation> Decode(std::span<const uint8_t> bytes, const Options& options) {
  auto decoder = std::make_unique<Decoder>(bytes, options);
  return decoder->Run();
}

LzwResult DecodeLzw(int minCodeSize, std::span<const uint8_t> codes, size_t maxPixels) {
  LzwResult result;
  result.indices.resize(std::min<uint64_t>(maxPixels, kMaxIndices));
  auto lzw = std::make_unique<LzwDecoder>();
  result.indices.resize(lzw->Run(minCodeSize, codes, result.indices, result.ok));
  return result;
}

}  // namespace platform::gif
