// A sound channel that records every request with the loop's time and keeps
// the channel's state as the real one would: one current sound, replaced by
// every play (even when the new file cannot be read), silent after a stop.
// A test can refuse the device, make files unreadable, or make the device
// fail.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/sound.h"

namespace platform {

class RecordingSound final : public SoundDevice {
 public:
  explicit RecordingSound(const Loop* clock = nullptr) : clock_(clock) {}

  struct Call {
    std::string op;  // "open", "play", "stop", "volume"
    std::string path;
    bool loop = false;
    int hundredthsDb = 0;
    int64_t at = 0;
    bool operator==(const Call&) const = default;
  };

  bool Open() override {
    Record("open");
    open_ = !refuseOpen;
    return open_;
  }
  bool IsOpen() const override { return open_; }
  SoundResult Play(const std::string& path, bool loop) override {
    Record("play", path, loop);
    if (!open_) return SoundResult::kDone;
    if (failing) return Fail();
    playing = unreadable.count(path) ? "" : path;
    looping = loop;
    attenuation = 0;
    return playing.empty() ? SoundResult::kSkipped : SoundResult::kDone;
  }
  SoundResult Stop() override {
    Record("stop");
    if (!open_) return SoundResult::kDone;
    if (failing) return Fail();
    playing.clear();
    return SoundResult::kDone;
  }

  // The paths played, in order.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const Call& k : calls)
      if (k.op == "play") out.push_back(k.path);
    return out;
  }
  std::string LastPlayed() const {
    std::vector<std::string> p = Played();
    return p.empty() ? "" : p.back();
  }

  bool refuseOpen = false;           // Open() finds no device
  bool failing = false;              // every operation on the open device fails
  std::set<std::string> unreadable;  // paths whose file cannot be read
  std::vector<Call> calls;
  std::string playing;  // the sound heard now ("" silence)
  bool looping = false;
  int attenuation = 0;  // hundredths of a dB on the current sound

 protected:
  SoundResult SetAttenuation(int hundredthsDb) override {
    Record("volume", "", false, hundredthsDb);
    if (!open_) return SoundResult::kDone;
    if (failing) return Fail();
    attenuation = hundredthsDb;
    return SoundResult::kDone;
  }

 private:
  void Record(std::string op, std::string path = "", bool loop = false, int hundredthsDb = 0) {
    calls.push_back({std::move(op), std::move(path), loop, hundredthsDb, clock_ ? clock_->TickCount() : 0});
  }
  SoundResult Fail() {
    open_ = false;
    playing.clear();
    return SoundResult::kFailed;
  }
  const Loop* clock_;
  bool open_ = false;
};

}  // namespace platform
