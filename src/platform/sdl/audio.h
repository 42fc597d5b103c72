// The sound channel on SDL2 audio. The default output device is opened once
// as 32-bit float at 48 kHz, stereo, in blocks of 512 frames (10.7 ms); the
// device may keep its own rate and channel count, and every wave file is
// converted once to the device's rate and kept by path, so a repeated effect
// starts without reading the disk. A kept sound stays 16-bit, and a mono file
// stays mono (the mixer puts its one channel on every side): a quarter of
// float stereo, since the table's sounds arrive over a sitting and are all
// kept.
//
// While nothing plays the device can be closed (SleepWhenSilent): SDL's
// audio thread asks for a block every 10.7 ms even for silence, paused or
// not, and only closing the device stops it. The channel stays present; the
// next Play opens the device again and its first block carries the sound's
// first sample.
//
// The main loop never waits on the device: it publishes the channel's state
// (sound, loop, start serial, gain) through a sequence counter, and the
// audio callback, which never blocks either, picks up a consistent copy at
// the start of its next block.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/sound.h"

namespace platform::sdl {

class SdlSoundDevice final : public SoundDevice {
 public:
  SdlSoundDevice() = default;
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  bool Open() override;
  bool IsOpen() const override { return device_ != 0 || asleep_; }
  // From now on Open() only notes the request and answers true; the channel
  // keeps what is asked of it (the sound, looping, volume) until
  // FinishOpen() opens the device and starts it. Starting SDL audio costs
  // the path to the first frame several milliseconds, and where no device
  // opens, a wait of up to a tenth of a second for SDL's device watcher to
  // stop.
  void DeferOpen() { defer_ = true; }
  // Ends the deferral: opens the device if Open() asked for it, and starts
  // what the channel holds. False when the device could not be opened: the
  // channel then stays absent.
  bool FinishOpen();
  SoundResult Play(const std::string& path, bool loop) override;
  SoundResult Stop() override;
  // Closes the device (the channel is absent afterwards).
  void Close();

  // From now on the device closes once it has been silent at two checks
  // `checkMs` apart (nothing played between them, so the device's own
  // buffers have long run out: no sound is cut short), and Play opens it
  // again. The loop must outlive the device.
  void SleepWhenSilent(Loop& loop, int checkMs = 1000);
  // Closes the device now, keeping the channel, its rate and the kept
  // sounds; the next Play opens it again (the idle check, the benchmark).
  void Sleep();
  bool Asleep() const { return asleep_; }

  // What the device gave: frames per second and channels (0 when closed).
  int Frequency() const { return frequency_; }
  int Channels() const { return channels_; }

  // For tests and the latency benchmark. The serial of the latest Play or
  // Stop asked for; the serial the callback has taken up, with the
  // performance counter (SDL_GetPerformanceCounter) when it took it up and
  // the frame (counted over all blocks the callback filled) where the new
  // sound's first sample went; and the frames filled so far.
  struct Progress {
    uint32_t requested = 0;
    uint32_t started = 0;
    uint64_t startedAt = 0;
    uint64_t startedFrame = 0;
    uint64_t frames = 0;
  };
  Progress GetProgress() const;
  // Bytes of samples the kept sounds hold.
  size_t CachedBytes() const;

 protected:
  SoundResult SetAttenuation(int hundredthsDb) override;

 private:
  struct Sound {
    std::vector<int16_t> samples;  // interleaved frames at the device's rate
    int channels = 1;              // 1, or the device's channel count
    size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
  };
  static void Callback(void* self, uint8_t* stream, int len);
  void Mix(float* out, int frames);
  const Sound* Load(const std::string& path);
  // True when the device has gone (unplugged, write failure); closes it.
  bool Lost();
  void Publish();
  bool OpenNow();
  // SDL_OpenAudioDevice at the channel's format; starts the timer of
  // SleepWhenSilent.
  bool OpenDevice();
  bool Wake();
  void CheckSilence();

  uint32_t device_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  std::map<std::string, std::unique_ptr<Sound>> cache_;
  // Closed while silent; the channel is still there.
  bool asleep_ = false;
  std::unique_ptr<Timer> silenceTimer_;
  int quietChecks_ = 0;

  // Main-loop side of the channel.
  const Sound* current_ = nullptr;
  bool loop_ = false;
  bool stopped_ = true;
  uint32_t serial_ = 0;
  float gain_ = 1.0f;
  // While the open is deferred: asked for, and the file of the current sound.
  bool defer_ = false;
  bool pending_ = false;
  std::string pendingPath_;

  // Published state: written by the main loop between two increments of
  // seq_ (odd while writing), read by the callback.
  std::atomic<uint32_t> seq_{0};
  std::atomic<const Sound*> pubSound_{nullptr};
  std::atomic<bool> pubLoop_{false};
  std::atomic<uint32_t> pubSerial_{0};
  std::atomic<float> pubGain_{1.0f};

  // Callback side.
  const Sound* playing_ = nullptr;
  bool playingLoop_ = false;
  uint32_t playingSerial_ = 0;
  float playingGain_ = 1.0f;
  size_t position_ = 0;  // in frames of the sound playing
  std::atomic<uint32_t> started_{0};
  std::atomic<uint64_t> startedAt_{0};
  std::atomic<uint64_t> startedFrame_{0};
  std::atomic<uint64_t> frames_{0};
  // (serial << 1) | 1 after a block written wholly silent with that serial
  // taken up; 0 after a block with sound.
  std::atomic<uint64_t> silentAt_{0};
};

}  // namespace platform::sdl
