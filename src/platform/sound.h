// The table's one sound channel: one sound at a time, played once or
// looping, stopped and rewound, attenuated in hundredths of a decibel.
// Starting a sound always ends the one before it. The SDL backend supplies
// the real device; tests use a recording double.
#pragma once

#include <string>

namespace platform {

// What an operation on the channel came to.
enum class SoundResult {
  kDone,     // carried out, or nothing to do (no device, no current sound)
  kSkipped,  // the wave file could not be read; the old sound is gone, nothing new plays
  kFailed,   // the device failed; from now on the channel behaves as absent
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Opens the default output device once; false when there is none.
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  // Stops and releases the current sound, then starts the wave file at
  // `path` from its first sample, looping or once, at full volume (a new
  // sound starts unattenuated).
  virtual SoundResult Play(const std::string& path, bool loop) = 0;
  // Stops the current sound and rewinds it.
  virtual SoundResult Stop() = 0;
  // 0 <= v <= 3000: attenuation of v - 3000 hundredths of a decibel on the
  // current sound (3000 full volume, 0 = -30 dB); any other value is ignored.
  SoundResult Volume(int v) {
    if (v < 0 || v > 3000) return SoundResult::kDone;
    return SetAttenuation(v - 3000);
  }

  // The linear gain of an attenuation in hundredths of a decibel.
  static float Gain(int hundredthsDb);

 protected:
  virtual SoundResult SetAttenuation(int hundredthsDb) = 0;
};

}  // namespace platform
