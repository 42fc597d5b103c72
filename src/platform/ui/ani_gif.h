// ucAniGIF: a widget that plays an animated GIF. It takes the GIF bytes (from
// a file, memory or an http/https address), has the decoder compose every
// frame onto the canvas (the largest left + width by the largest top +
// height over all images, not the header's screen size), and steps through
// the frames from one timer of its own on the event loop.
//
// The properties, actions and events keep the names and rules of the view
// the table was built with:
//   - Action: 0 stop, 1 play, 2 pause, 3 step, 4 restart; only in user mode
//     with an image loaded. Reading it gives the state (0 stopped, 1 playing,
//     2 paused).
//   - A frame stays max(its delay, MinFrameDelay) ms (a delay of 0 is
//     MinFrameDelay); MinFrameDelay is kept within 10..32700.
//   - Loops: passes before stopping (absolute value; 0 endless), read from
//     the file's loop count on every load that has one. When the last pass
//     ends the view stops (nothing shown) and raises LoopsEnded.
//   - Mirrored: bit 0 left-right, bit 1 top-bottom; changing it pauses,
//     flips the frames and resumes.
//   - Stretch: 0 unscaled (the widget limited to the canvas), 1 uniform to
//     fit, 2 stretched over the widget, 3 uniform to fit but never enlarged,
//     4 the widget takes the canvas size. The widget then takes the drawn
//     size.
//   - Hiding the widget pauses a running animation; showing it again plays
//     on.
//   - reportOver(frame) is raised each time the last frame is put on show.
//
// The persisted properties go to and come from a PropertyBag under the keys
// "GIF", "Enabled", "Stretch", "Delay", "Loops", "Mirror", "DelayLoad",
// "MouseIcon" and "MousePointer", as a window design keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/picture.h"
#include "platform/ui/widget.h"

namespace platform {
class Loop;
class Timer;
class HttpGet;
}  // namespace platform

namespace platform::gif {
struct Options;
}

namespace platform::ui {

// The decoder's options for the view's own parse rules: the canvas covers
// every image, images without data are dropped, and restoring before the
// first image keeps it.
gif::Options AniGifDecodeOptions();

// Named values of a window design; numbers are kept as decimal text, byte
// arrays as they are.
class PropertyBag {
 public:
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  std::string Read(const std::string& key, const std::string& fallback = {}) const;
  long long ReadNumber(const std::string& key, long long fallback) const;
  void Write(const std::string& key, std::string value) { values_[key] = std::move(value); }
  void WriteNumber(const std::string& key, long long value) { values_[key] = std::to_string(value); }
  void Remove(const std::string& key) { values_.erase(key); }
  const std::map<std::string, std::string>& Values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

class AniGif : public Widget {
 public:
  static constexpr int kMinDelayFloor = 10;
  static constexpr int kMinDelayCeiling = 32700;
  static constexpr int kDefaultMinDelay = 50;
  static constexpr int kDefaultStretch = 1;
  static constexpr int kDefaultDelayLoad = 1;
  // Bit 1 of DelayAnimation: a fresh load waits for Action 1.
  static constexpr int kDelayLoadNoStart = 2;

  AniGif(Form& form, std::string name, int index, Canvas* container);
  ~AniGif() override;

  // The event loop that drives the frame timer and remote loads. Without
  // one the view shows the first frame and never moves on.
  void SetLoop(Loop* loop);

  // ---- Loading ----------------------------------------------------------------
  bool LoadAnimatedGIF_File(const std::string& fileName);
  bool LoadAnimatedGIF_Array(std::span<const uint8_t> bytes);
  // Starts downloading the address (http or https only) on the loop; the
  // outcome comes as RemoteLoadComplete (then the load, unless cancelled)
  // or RemoteLoadFailure. An empty address does nothing; a new address
  // abandons the download still running.
  void LoadAnimatedGIF_Remote(const std::string& remotePath);
  bool RemoteLoadBusy() const;
  // The AnimatedGIF property: setting loads GIF bytes, reading gives the
  // frame on show (nullptr when none is).
  void SetAnimatedGIF(std::span<const uint8_t> bytes) { LoadAnimatedGIF_Array(bytes); }
  PicturePtr AnimatedGIF() const;
  // The GIF bytes kept for saving the design (released after a load in user
  // mode).
  const std::vector<uint8_t>& ImageBytes() const { return bytes_; }

  // ---- Read-only properties -------------------------------------------------------
  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int ActualWidth() const { return canvasW_; }
  int ActualHeight() const { return canvasH_; }
  // Loops - passes done; 0 when Loops is 0; -1 when nothing is loaded.
  int LoopsRemaining() const;
  // 0 when no frame is on show, else 1..FrameCount.
  int CurrentFrame() const { return current_; }
  // Display time of frame n (1-based): max(its delay, MinFrameDelay).
  int FrameTime(int n) const;
  // Delay of frame n as the file gives it, in ms.
  int FrameDelay(int n) const;

  // ---- Properties ---------------------------------------------------------------
  int Stretch() const { return stretch_; }
  void SetStretch(int mode);
  int MinFrameDelay() const { return minDelay_; }
  void SetMinFrameDelay(int ms);
  int Loops() const { return loops_; }
  void SetLoops(long long n);
  int Mirrored() const { return mirrored_; }
  void SetMirrored(int bits);
  int Action() const { return state_; }
  void SetAction(int action);
  int DelayAnimation() const { return delayLoad_; }
  void SetDelayAnimation(int v);
  // Enabled, with the design marked changed.
  void SetEnabledProperty(bool v);
  // MousePointer as a number (0 default, 99 the custom icon).
  int MousePointerValue() const { return pointerValue_; }
  void SetMousePointerValue(int v);
  // MouseIcon: the icon picture's bytes as the design keeps them.
  const std::string& MouseIcon() const { return mouseIcon_; }
  void SetMouseIcon(std::string bytes);

  // The container runs the program (true) or shows the design (false):
  // actions need user mode, and the design view draws a dotted outline.
  bool UserMode() const { return userMode_; }
  void SetUserMode(bool v);

  void Refresh() { Repaint(); }

  // ---- Drawing (for the backend) --------------------------------------------------
  // The frames as shown (mirrored as set); frame n - 1 is frame n.
  const PicturePtr& Frames() const { return display_; }
  // Where the frame on show goes, relative to the widget.
  Rect DrawnRect() const;

  // ---- Design persistence --------------------------------------------------------------
  void InitProperties();
  void ReadProperties(const PropertyBag& bag);
  void WriteProperties(PropertyBag& bag) const;
  // Changes of persisted properties since the design was read or saved.
  int DesignChanges() const { return designChanges_; }

  // ---- Events --------------------------------------------------------------------
  std::function<void()> on_loops_ended;
  std::function<void(int curFrame)> on_report_over;
  // Sizes in the container's units (twips); set cancel to keep the bytes
  // from being loaded.
  std::function<void(int gifWidth, int gifHeight, bool& cancel)> on_remote_load_complete;
  std::function<void()> on_remote_load_failure;
  // A persisted property changed (the design is marked changed).
  std::function<void(const std::string& key)> on_property_changed;

 protected:
  void VisibilityChanged() override;

 private:
  struct FrameInfo {
    int left = 0, top = 0, width = 0, height = 0;
    int delayMs = 0;
    int disposal = 0;
    bool transparent = false;
    int transparentIndex = -1;
  };
  // A frame as kept between loads: its colours and one byte a pixel when
  // it has 256 colours or fewer (a GIF frame composed over others seldom
  // has more), else its RGBA bytes.
  struct PackedFrame {
    std::vector<uint32_t> palette;  // RGBA bytes of each colour, in memory order
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgba;
    int delayCs = 0;
  };
  // A decoded image, kept for the next load of the same bytes. The frames
  // are kept packed, a quarter of their RGBA size; the composed picture is
  // shared while a view shows it and rebuilt once it is gone.
  struct Decoded {
    uint64_t hash = 0;
    size_t size = 0;
    std::vector<FrameInfo> frames;
    int width = 0, height = 0;
    std::vector<PackedFrame> packed;
    mutable std::weak_ptr<const Picture> composed;
    int loopCount = -1;
    PicturePtr Composed() const;
  };
  static constexpr size_t kDecodedKept = 3;
  static PackedFrame Pack(const std::vector<uint8_t>& rgba, int delayCs);
  // `fresh` receives the composed picture when the bytes were decoded now.
  std::shared_ptr<const Decoded> Decode(const std::vector<uint8_t>& bytes, PicturePtr* fresh);
  bool Load(std::vector<uint8_t> bytes);
  void BuildDisplay();
  void Resize();
  void Tick();
  void Arm();
  void KillTimer();
  void Repaint();
  void Stop();
  void Play();
  void Changed(const std::string& key);
  void SetCurrent(int n);
  void RemoteDone(bool ok, std::vector<uint8_t> body);

  Loop* loop_ = nullptr;
  // Work posted to the loop checks this is still alive.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<HttpGet> http_;
  std::vector<uint8_t> bytes_;
  std::vector<FrameInfo> frames_;
  // The table plays the same few animations again and again: each is
  // decoded once (most recent first).
  std::vector<std::shared_ptr<const Decoded>> decoded_;
  PicturePtr composed_;  // the decoder's frames, unmirrored
  PicturePtr display_;   // as shown
  int canvasW_ = 0, canvasH_ = 0;
  int current_ = 0;
  int loopsDone_ = 0;
  int state_ = 0;
  bool pausedByHiding_ = false;
  int stretch_ = kDefaultStretch;
  int minDelay_ = kDefaultMinDelay;
  int loops_ = 0;
  int mirrored_ = 0;
  int delayLoad_ = kDefaultDelayLoad;
  int pointerValue_ = 0;
  std::string mouseIcon_;
  bool userMode_ = true;
  int designChanges_ = 0;
};

}  // namespace platform::ui
