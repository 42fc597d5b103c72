/*
 * Loads GIF bytes from a file, from memory or from a download, and plays them in a widget whose
 * frame on show is stepped by one timer on the event loop. Load clears all playback state, then
 * calls Decode. Decode keeps a small most-recent-first cache keyed by an FNV-1a hash and the byte
 * count, and stores the frames packed to one byte a pixel where it can. Load then builds the
 * mirrored display copy, sizes the widget by the stretch mode, and may start Play. Tick, Arm,
 * SetAction, visibility changes and the property setters all switch the same timer off and on.
 * state_ (0 stopped, 1 playing, 2 paused) and current_ (0 means no frame) are the shared playback
 * state.
 */
#include "platform/ui/ani_gif.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gif.h"
#include "platform/http_get.h"
#include "platform/loop.h"

namespace platform::ui {
namespace {

// A file larger than this is not an animation the view should hold.
constexpr std::streamoff kMaxFileBytes = std::streamoff{64} << 20;

// Compares the first six bytes without regard to case, so "GIF89a" and "gif89A" both pass; fewer
// than six bytes never passes.
bool HasGifSignature(std::span<const uint8_t> b) {
  if (b.size() < 6) return false;
  std::string sig(b.begin(), b.begin() + 6);
  std::transform(sig.begin(), sig.end(), sig.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return sig == "gif89a" || sig == "gif87a";
}

// Bit 0 of `bits` mirrors columns and bit 1 mirrors rows, reading from the mirrored source pixel.
// For example, with w = 3 and bits = 1, output x = 0 copies source x = 2. `px` must hold at least
// w * h RGBA pixels.
std::vector<uint8_t> Flip(const std::vector<uint8_t>& px, int w, int h, int bits) {
  std::vector<uint8_t> out(px.size());
  for (int y = 0; y < h; ++y) {
    const int sy = (bits & 2) ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const int sx = (bits & 1) ? w - 1 - x : x;
      const size_t from = (static_cast<size_t>(sy) * w + sx) * 4, to = (static_cast<size_t>(y) * w + x) * 4;
      std::copy(px.begin() + from, px.begin() + from + 4, out.begin() + to);
    }
  }
  return out;
}

}  // namespace

gif::Options AniGifDecodeOptions() {
  gif::Options o;
  o.canvasFromFrames = true;
  o.skipImagesWithoutData = true;
  o.firstRestorePreviousAsNone = true;
  // A view holds every frame composed; a downloaded file of a few
  // megabytes must not claim the decoder's full gigabyte.
  o.maxTotalBytes = uint64_t{256} << 20;
  return o;
}

// ---- PropertyBag ----------------------------------------------------------------

std::string PropertyBag::Read(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

// The whole stored text must be one decimal number, and strtoll lets leading spaces and a sign
// through. "-5" reads as -5. "12 ", "", "abc" and values outside long long (errno set) all give
// `fallback`.
long long PropertyBag::ReadNumber(const std::string& key, long long fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const char* s = it->second.c_str();
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (end == s || *end != '\0' || errno != 0) return fallback;
  return v;
}

// ---- AniGif ------------------------------------------------------------------------

AniGif::AniGif(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::AniGif, form, std::move(name), index, container) {}

AniGif::~AniGif() = default;

void AniGif::SetLoop(Loop* loop) {
  // Leaving the loop unchanged keeps a running download and timer. A new loop drops both, because
  // they belong to the old loop.
  if (loop == loop_) return;
  KillTimer();
  http_.reset();
  timer_.reset();
  loop_ = loop;
  // The callback holds `this`; the timer is owned by the widget and goes with it.
  if (loop_) timer_ = std::make_unique<Timer>(*loop_, [this] { Tick(); });
  // A view that was playing carries on, with a full frame wait on the new loop.
  if (state_ == 1) Arm();
}

// ---- Loading ---------------------------------------------------------------------------

bool AniGif::LoadAnimatedGIF_File(const std::string& fileName) {
  // Opened at its end, so tellg gives the size; files over 64 MiB are refused before anything is
  // read.
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) return false;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file reaches Load with no bytes, which clears the view and fails the signature check.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  return Load(std::move(bytes));
}

bool AniGif::LoadAnimatedGIF_Array(std::span<const uint8_t> bytes) {
  return Load(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::shared_ptr<const AniGif::Decoded> AniGif::Decode(const std::vector<uint8_t>& bytes, PicturePtr* fresh) {
  // 64-bit FNV-1a over every byte. A cache entry matches only when both the hash and the byte
  // count agree.
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  for (auto it = decoded_.begin(); it != decoded_.end(); ++it) {
    if ((*it)->hash != hash || (*it)->size != bytes.size()) continue;
    auto hit = *it;
    // A hit is moved to the front, so the last entry is always the least recently used. `fresh` is
    // left untouched on a hit.
    decoded_.erase(it);
    decoded_.insert(decoded_.begin(), hit);
    return hit;
  }
  if (!HasGifSignature(bytes)) return nullptr;
  auto anim = gif::Decode(bytes, AniGifDecodeOptions());
  // A decode that fails or yields no frames gives nullptr and leaves the cache as it was.
  if (!anim || anim->frames.empty()) return nullptr;
  auto d = std::make_shared<Decoded>();
  d->hash = hash;
  d->size = bytes.size();
  d->loopCount = anim->loopCount;
  d->width = anim->width;
  d->height = anim->height;
  // The decoder's frames are the first load's picture; the packed copy
  // serves the loads after the view let them go.
  auto pic = std::make_shared<Picture>();
  pic->width = anim->width;
  pic->height = anim->height;
  for (auto& f : anim->frames) {
    // The file gives delays in hundredths of a second; 7 becomes 70 ms.
    d->frames.push_back({f.left, f.top, f.width, f.height, f.delayCs * 10, f.disposal, f.hasTransparency,
                         f.transparentIndex});
    // Pack must read f.rgba before the next statement moves it into the picture.
    d->packed.push_back(Pack(f.rgba, f.delayCs));
    pic->frames.push_back({std::move(f.rgba), f.delayCs});
  }
  d->composed = pic;
  *fresh = std::move(pic);
  decoded_.insert(decoded_.begin(), d);
  // At most kDecodedKept entries are kept; the oldest is dropped.
  if (decoded_.size() > kDecodedKept) decoded_.pop_back();
  return d;
}

AniGif::PackedFrame AniGif::Pack(const std::vector<uint8_t>& rgba, int delayCs) {
  PackedFrame out;
  out.delayCs = delayCs;
  // Pack replaces each pixel by a palette index. The table has 1024 slots, and (px * 0x9E3779B1)
  // >> 22 takes the top 10 bits of the 32-bit product, so the slot is 0..1023. Probing steps
  // linearly and wraps through the mask. At most 256 colours are stored, so the table is never
  // more than a quarter full.
  const size_t n = rgba.size() / 4;
  // Colour -> index, open addressing: 256 colours fill a quarter of it.
  constexpr size_t kSlots = 1024;
  std::array<uint32_t, kSlots> keys{};
  std::array<int16_t, kSlots> slots;
  slots.fill(-1);
  out.indices.resize(n);
  uint32_t last = 0;
  int lastIndex = -1;
  for (size_t i = 0; i < n; ++i) {
    uint32_t px;
    std::memcpy(&px, rgba.data() + i * 4, 4);
    // A run of equal pixels skips the lookup. lastIndex < 0 forces a lookup on the first pixel,
    // even if it equals the initial `last` of 0.
    if (px != last || lastIndex < 0) {
      size_t h = (px * 0x9E3779B1u) >> 22;
      while (slots[h] >= 0 && keys[h] != px) h = (h + 1) & (kSlots - 1);
      if (slots[h] < 0) {
        // Finding a 257th colour abandons the palette and keeps the frame's RGBA bytes whole.
        if (out.palette.size() == 256) {
          // More colours than a byte indexes: the frame stays as it is.
          out.palette = {};
          out.indices = {};
          out.rgba = rgba;
          return out;
        }
        keys[h] = px;
        slots[h] = static_cast<int16_t>(out.palette.size());
        out.palette.push_back(px);
      }
      last = px;
      lastIndex = slots[h];
    }
    out.indices[i] = static_cast<uint8_t>(lastIndex);
  }
  return out;
}

PicturePtr AniGif::Decoded::Composed() const {
  // A picture a view still holds is shared; otherwise it is rebuilt from the packed frames and
  // remembered weakly for later loads.
  if (auto live = composed.lock()) return live;
  auto pic = std::make_shared<Picture>();
  pic->width = width;
  pic->height = height;
  pic->frames.reserve(packed.size());
  for (const PackedFrame& f : packed) {
    std::vector<uint8_t> rgba;
    if (!f.rgba.empty()) {
      rgba = f.rgba;
    } else {
      rgba.resize(f.indices.size() * 4);
      uint8_t* o = rgba.data();
      for (uint8_t k : f.indices) {
        // Palette entries hold the pixel's four bytes in memory order, so copying them back
        // restores the original bytes on any byte order.
        std::memcpy(o, &f.palette[k], 4);
        o += 4;
      }
    }
    pic->frames.push_back({std::move(rgba), f.delayCs});
  }
  composed = pic;
  return pic;
}

bool AniGif::Load(std::vector<uint8_t> bytes) {
  // Everything is reset before decoding, so a failed load leaves the view stopped with no frames
  // and nothing shown.
  KillTimer();
  state_ = 0;
  pausedByHiding_ = false;
  loopsDone_ = 0;
  current_ = 0;
  frames_.clear();
  composed_.reset();
  display_.reset();
  canvasW_ = canvasH_ = 0;
  bytes_ = std::move(bytes);
  PicturePtr fresh;
  const auto d = Decode(bytes_, &fresh);
  if (!d) {
    Repaint();
    return false;
  }
  frames_ = d->frames;
  // `fresh` is set only when the bytes were decoded just now; a cache hit shares or rebuilds the
  // composed picture.
  composed_ = fresh ? std::move(fresh) : d->Composed();
  canvasW_ = composed_->width;
  canvasH_ = composed_->height;
  // A file without a loop count (-1) keeps the current Loops. A count of 0 makes the view endless.
  if (d->loopCount >= 0) loops_ = d->loopCount;
  BuildDisplay();
  // At run time the bytes have done their work.
  if (userMode_) {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }
  // Modes 1, 3 and 4 reshape the widget to the new canvas. Modes 0 and 2 keep its size here.
  if (stretch_ == 1 || stretch_ == 3 || stretch_ == 4) Resize();
  current_ = 1;
  Repaint();
  // Plays only in user mode and only when bit 1 of DelayAnimation is clear; the default of 1
  // plays.
  if (!(delayLoad_ & kDelayLoadNoStart) && userMode_) Play();
  return true;
}

void AniGif::LoadAnimatedGIF_Remote(const std::string& remotePath) {
  if (remotePath.empty()) return;
  // Without a loop the failure event is raised at once, inside this call.
  if (!loop_) {
    if (on_remote_load_failure) on_remote_load_failure();
    return;
  }
  if (!http_) http_ = std::make_unique<HttpGet>(*loop_);
  if (!http_->Start(remotePath, [this](HttpResult r) { RemoteDone(r.ok, std::move(r.body)); })) {
    // Not a web address: the failure still comes from the loop, as any
    // other outcome of the download does.
    loop_->Post([this, guard = std::weak_ptr<int>(alive_)] {
      if (guard.expired()) return;
      if (on_remote_load_failure) on_remote_load_failure();
    });
  }
}

bool AniGif::RemoteLoadBusy() const {
  return http_ && http_->Busy();
}

void AniGif::RemoteDone(bool ok, std::vector<uint8_t> body) {
  // A body that is not ok, is 14 bytes or shorter, or lacks the signature raises the failure
  // event. A body that passes here but then fails to decode only gives a failed Load, with no
  // failure event.
  if (ok && body.size() > 14 && HasGifSignature(body)) {
    // The header's logical screen, in the container's twips.
    const int w = body[6] | (body[7] << 8), h = body[8] | (body[9] << 8);
    bool cancel = false;
    if (on_remote_load_complete) on_remote_load_complete(PixelsToTwips(w), PixelsToTwips(h), cancel);
    if (!cancel) Load(std::move(body));
    return;
  }
  if (on_remote_load_failure) on_remote_load_failure();
}

PicturePtr AniGif::AnimatedGIF() const {
  // The frame comes from display_, so it is mirrored as set. Stopped (current_ 0) or empty gives
  // nullptr.
  if (!display_ || current_ < 1 || current_ > FrameCount()) return nullptr;
  return Picture::FromRgba(display_->width, display_->height, display_->frames[current_ - 1].rgba);
}

// ---- Frames and sizing ----------------------------------------------------------------------

void AniGif::BuildDisplay() {
  // Without mirroring, display_ shares the composed picture itself.
  if (!composed_ || mirrored_ == 0) {
    display_ = composed_;
    return;
  }
  auto pic = std::make_shared<Picture>();
  pic->width = composed_->width;
  pic->height = composed_->height;
  for (const auto& f : composed_->frames)
    pic->frames.push_back({Flip(f.rgba, pic->width, pic->height, mirrored_), f.delayCs});
  display_ = std::move(pic);
}

int AniGif::FrameDelay(int n) const {
  // n is 1-based; any n outside 1..FrameCount gives 0.
  if (n < 1 || n > FrameCount()) return 0;
  return frames_[n - 1].delayMs;
}

int AniGif::FrameTime(int n) const {
  // A delay of 0, or one below the minimum, shows for minDelay_ ms (50 by default).
  return std::max(FrameDelay(n), minDelay_);
}

int AniGif::LoopsRemaining() const {
  if (FrameCount() == 0) return -1;
  if (loops_ == 0) return 0;
  // For example, with Loops 3 and one pass done, 2 remain.
  return loops_ - loopsDone_;
}

Rect AniGif::DrawnRect() const {
  const int w = canvasW_, h = canvasH_, W = Width(), H = Height();
  if (w <= 0 || h <= 0) return {};
  switch (stretch_) {
    case 1:
    case 3: {
      // Uniform fit: a 200x100 canvas in a 100x100 widget gives s = 0.5 and a 100x50 rectangle.
      // Mode 3 caps s at 1, so a small canvas is never enlarged.
      double s = std::min(static_cast<double>(W) / w, static_cast<double>(H) / h);
      if (stretch_ == 3) s = std::min(s, 1.0);
      return {0, 0, static_cast<int>(std::lround(w * s)), static_cast<int>(std::lround(h * s))};
    }
    case 2:
      return {0, 0, W, H};
    // Modes 0 and 4 draw the canvas at its own size.
    default:
      return {0, 0, w, h};
  }
}

void AniGif::Resize() {
  if (canvasW_ <= 0 || canvasH_ <= 0) return;
  // A widget without a size yet has nothing to fit into: it takes the
  // canvas.
  if (Width() == 0 || Height() == 0) {
    SetWidth(canvasW_);
    SetHeight(canvasH_);
  }
  // Unscaled mode only shrinks the widget to the canvas; it never grows it.
  if (stretch_ == 0) {
    SetWidth(std::min(Width(), canvasW_));
    SetHeight(std::min(Height(), canvasH_));
    return;
  }
  // The widget takes the drawn size: in mode 1, a 100x100 widget with a 200x100 canvas becomes
  // 100x50.
  const Rect r = DrawnRect();
  SetWidth(r.w);
  SetHeight(r.h);
}

// ---- Timing ---------------------------------------------------------------------------------

void AniGif::KillTimer() {
  if (timer_) timer_->SetEnabled(false);
}

void AniGif::Arm() {
  if (!timer_) return;
  // The interval is the display time of the frame on show. When stopped (current_ 0), FrameTime(0)
  // falls back to minDelay_, so frame 1 appears after that wait.
  timer_->SetInterval(FrameTime(current_ == 0 ? 0 : current_));
  timer_->SetEnabled(true);
}

void AniGif::Tick() {
  // The timer is switched off on every tick and switched on again only by Arm, so each interval
  // follows the frame just shown.
  KillTimer();
  const int count = FrameCount();
  if (count == 0) return;
  int next = current_ + 1;
  const bool wrapped = next > count;
  if (wrapped) next = 1;
  // A single frame ends playback at once but keeps frame 1 on show.
  if (count == 1) {
    loopsDone_ = 1;
    state_ = 0;
    current_ = 1;
    Repaint();
    return;
  }
  current_ = next;
  // Passes are counted on each wrap. With Loops 2 and 3 frames the view shows 1-2-3-1-2-3; the
  // next wrap stops it, clears the frame (current_ 0) and raises LoopsEnded.
  if (wrapped && loops_ > 0 && ++loopsDone_ >= loops_) {
    Stop();
    loopsDone_ = 0;
    if (on_loops_ended) on_loops_ended();
    return;
  }
  Repaint();
  Arm();
}

void AniGif::Repaint() {
  Invalidate();
  // Every repaint while the last frame is current raises reportOver, including those from Refresh
  // and SetMirrored.
  if (current_ > 0 && current_ == FrameCount() && on_report_over) on_report_over(current_);
}

void AniGif::Stop() {
  KillTimer();
  pausedByHiding_ = false;
  loopsDone_ = 0;
  current_ = 0;
  state_ = 0;
  Repaint();
}

void AniGif::Play() {
  // A single frame never starts the timer; the state stays stopped with one pass counted.
  if (FrameCount() == 0) return;
  pausedByHiding_ = false;
  if (FrameCount() == 1) {
    // A still picture has nothing to step through.
    loopsDone_ = 1;
    state_ = 0;
    return;
  }
  state_ = 1;
  Arm();
}

void AniGif::SetAction(int action) {
  // Values 3 and 4 never equal state_ (0..2), so step and restart always act.
  if (action < 0 || action > 4) return;
  if (!userMode_ || FrameCount() == 0) return;
  if (action == state_) return;
  switch (action) {
    case 0:
      Stop();
      break;
    case 1:
      Play();
      break;
    case 2:
      if (state_ == 1 || state_ == 2) {
        KillTimer();
        pausedByHiding_ = false;
        state_ = 2;
      }
      break;
    case 3:
      KillTimer();
      pausedByHiding_ = false;
      // Stepping wraps from the last frame to 1, goes from stopped (0) to frame 1, and does not
      // count passes.
      current_ = current_ + 1 > FrameCount() ? 1 : current_ + 1;
      state_ = 2;
      Repaint();
      break;
    case 4:
      KillTimer();
      loopsDone_ = 0;
      current_ = 1;
      Repaint();
      Play();
      break;
  }
}

void AniGif::VisibilityChanged() {
  // Only a running animation is paused by hiding. The flag marks that pause as the widget's own.
  if (!Visible()) {
    if (state_ == 1) {
      KillTimer();
      state_ = 2;
      pausedByHiding_ = true;
    }
  } else if (pausedByHiding_ && state_ == 2) {
    pausedByHiding_ = false;
    state_ = 1;
    Arm();
  }
}

// ---- Properties ---------------------------------------------------------------------------

void AniGif::Changed(const std::string& key) {
  ++designChanges_;
  if (on_property_changed) on_property_changed(key);
}

void AniGif::SetStretch(int mode) {
  // The timer is off while resizing; if it was playing, it is switched on again with a full wait
  // for the current frame.
  if (mode < 0 || mode > 4 || mode == stretch_) return;
  const bool wasPlaying = state_ == 1;
  KillTimer();
  stretch_ = mode;
  Resize();
  Invalidate();
  Changed("Stretch");
  if (wasPlaying) Arm();
}

void AniGif::SetMinFrameDelay(int ms) {
  // Kept within 10..32700, so 5 becomes 10. A running timer takes the new value at its next Arm.
  ms = std::clamp(ms, kMinDelayFloor, kMinDelayCeiling);
  if (ms == minDelay_) return;
  minDelay_ = ms;
  Changed("Delay");
}

void AniGif::SetLoops(long long n) {
  // The absolute value, capped at INT_MAX: -3 stores 3.
  const int v = static_cast<int>(std::min<long long>(std::llabs(n), INT_MAX));
  if (v == loops_) return;
  loops_ = v;
  Changed("Loops");
}

void AniGif::SetMirrored(int bits) {
  if (bits < 0 || bits > 3 || bits == mirrored_) return;
  const bool wasPlaying = state_ == 1;
  KillTimer();
  mirrored_ = bits;
  BuildDisplay();
  if (current_ > 0) Repaint();
  Changed("Mirror");
  if (wasPlaying) Arm();
}

void AniGif::SetDelayAnimation(int v) {
  if (v < 0 || v > 3 || v == delayLoad_) return;
  delayLoad_ = v;
  Changed("DelayLoad");
}

void AniGif::SetEnabledProperty(bool v) {
  if (v == Enabled()) return;
  SetEnabled(v);
  Changed("Enabled");
}

void AniGif::SetMousePointerValue(int v) {
  // The number is cut to 16 bits (65535 becomes -1) and is saved as given. A value matching none
  // of the five listed pointers shows the default pointer.
  v = static_cast<int16_t>(v);
  if (v == pointerValue_) return;
  pointerValue_ = v;
  MousePointer p = MousePointer::Default;
  for (MousePointer known : {MousePointer::Arrow, MousePointer::Hand, MousePointer::SizeAll,
                             MousePointer::IBeam, MousePointer::Wait})
    if (static_cast<int>(known) == v) p = known;
  SetMousePointer(p);
  Changed("MousePointer");
}

void AniGif::SetMouseIcon(std::string bytes) {
  if (bytes == mouseIcon_) return;
  mouseIcon_ = std::move(bytes);
  Changed("MouseIcon");
}

void AniGif::SetUserMode(bool v) {
  if (v == userMode_) return;
  userMode_ = v;
  // Leaving user mode stops the timer but keeps the frame on show; entering it starts nothing.
  if (!v) {
    KillTimer();
    state_ = 0;
  }
  Invalidate();
}

// ---- Design persistence ------------------------------------------------------------------------

void AniGif::InitProperties() {
  // Resets the persisted properties only; a loaded image stays.
  SetEnabled(true);
  stretch_ = kDefaultStretch;
  minDelay_ = kDefaultMinDelay;
  loops_ = 0;
  mirrored_ = 0;
  delayLoad_ = kDefaultDelayLoad;
  pointerValue_ = 0;
  SetMousePointer(MousePointer::Default);
  mouseIcon_.clear();
  designChanges_ = 0;
  Invalidate();
}

void AniGif::ReadProperties(const PropertyBag& bag) {
  SetEnabled(bag.ReadNumber("Enabled", 1) != 0);
  const long long stretch = bag.ReadNumber("Stretch", kDefaultStretch);
  // Stored values out of range fall back to the defaults, as the setters would refuse them.
  stretch_ = stretch >= 0 && stretch <= 4 ? static_cast<int>(stretch) : kDefaultStretch;
  minDelay_ = static_cast<int>(std::clamp<long long>(bag.ReadNumber("Delay", kDefaultMinDelay), kMinDelayFloor,
                                                     kMinDelayCeiling));
  const long long mirror = bag.ReadNumber("Mirror", 0);
  mirrored_ = mirror >= 0 && mirror <= 3 ? static_cast<int>(mirror) : 0;
  // A stored -1 (the old "all on" value) reads as the default.
  const long long delayLoad = bag.ReadNumber("DelayLoad", kDefaultDelayLoad);
  delayLoad_ = delayLoad >= 0 && delayLoad <= 3 ? static_cast<int>(delayLoad) : kDefaultDelayLoad;
  // An impossible prior value makes SetMousePointerValue apply the stored number even when it
  // equals the current one.
  pointerValue_ = -1;
  SetMousePointerValue(static_cast<int>(bag.ReadNumber("MousePointer", 0)));
  mouseIcon_ = bag.Read("MouseIcon");
  const std::string gif = bag.Read("GIF");
  // Loads the saved GIF bytes. In user mode this may start playing.
  if (!gif.empty()) Load(std::vector<uint8_t>(gif.begin(), gif.end()));
  // The saved count wins over the file's.
  loops_ = static_cast<int>(std::min<long long>(std::llabs(bag.ReadNumber("Loops", loops_)), INT_MAX));
  // Reset because SetMousePointerValue counted a change while reading.
  designChanges_ = 0;
  Invalidate();
}

void AniGif::WriteProperties(PropertyBag& bag) const {
  // After a load in user mode the bytes are released, so the design then drops its GIF key.
  if (!bytes_.empty())
    bag.Write("GIF", std::string(bytes_.begin(), bytes_.end()));
  else
    bag.Remove("GIF");
  bag.WriteNumber("Enabled", Enabled() ? 1 : 0);
  bag.WriteNumber("Stretch", stretch_);
  bag.WriteNumber("Delay", minDelay_);
  bag.WriteNumber("Loops", loops_);
  bag.WriteNumber("Mirror", mirrored_);
  bag.WriteNumber("DelayLoad", delayLoad_);
  bag.WriteNumber("MousePointer", pointerValue_);
  if (!mouseIcon_.empty())
    bag.Write("MouseIcon", mouseIcon_);
  else
    bag.Remove("MouseIcon");
}

}  // namespace platform::ui
