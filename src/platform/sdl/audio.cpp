#include "platform/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform::sdl {

namespace {

constexpr int kWantFrequency = 48000;
constexpr int kWantChannels = 2;
constexpr int kBlockFrames = 512;

}  // namespace

SdlSoundDevice::~SdlSoundDevice() {
  Close();
}

bool SdlSoundDevice::Open() {
  if (device_ != 0) return true;
  if (defer_) {
    pending_ = true;
    return true;
  }
  return OpenNow();
}

bool SdlSoundDevice::FinishOpen() {
  // An Open() after this one opens at once.
  defer_ = false;
  if (!pending_) return true;
  pending_ = false;
  const std::string path = std::move(pendingPath_);
  pendingPath_.clear();
  if (!OpenNow()) {
    stopped_ = true;
    return false;
  }
  if (!stopped_ && !path.empty()) {
    // Where it would have been had the device opened at once (the volume
    // asked for meanwhile included).
    const float gain = gain_;
    current_ = Load(path);
    stopped_ = current_ == nullptr;
    gain_ = gain;
    ++serial_;
    Publish();
  }
  return true;
}

bool SdlSoundDevice::OpenNow() {
  if (device_ != 0) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (!OpenDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

bool SdlSoundDevice::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = kWantFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = kWantChannels;
  want.samples = kBlockFrames;
  want.callback = &SdlSoundDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Mixing stays in float; the rate and the channel count are the device's
  // own, so SDL does not resample a second time behind the channel.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) return false;
  // Woken on another device (the default output changed while asleep):
  // the kept sounds are at the old rate.
  if (frequency_ != 0 && (have.freq != frequency_ || have.channels != channels_)) cache_.clear();
  device_ = id;
  frequency_ = have.freq;
  channels_ = have.channels;
  SDL_PauseAudioDevice(id, 0);
  quietChecks_ = 0;
  if (silenceTimer_) silenceTimer_->SetEnabled(true);
  return true;
}

void SdlSoundDevice::SleepWhenSilent(Loop& loop, int checkMs) {
  silenceTimer_ = std::make_unique<Timer>(loop, [this] { CheckSilence(); }, checkMs);
  if (device_ != 0) silenceTimer_->SetEnabled(true);
}

void SdlSoundDevice::CheckSilence() {
  const uint64_t silent = silentAt_.load(std::memory_order_acquire);
  // A block after the latest request, with nothing in it.
  if (device_ == 0 || silent != ((uint64_t{serial_} << 1) | 1)) {
    quietChecks_ = 0;
    return;
  }
  if (++quietChecks_ >= 2) Sleep();
}

void SdlSoundDevice::Sleep() {
  if (device_ == 0) return;
  // Joins the audio thread: the callback's side is ours until Wake.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  asleep_ = true;
  if (silenceTimer_) silenceTimer_->SetEnabled(false);
  current_ = nullptr;
  stopped_ = true;
  playing_ = nullptr;
  playingSerial_ = serial_;
  position_ = 0;
  silentAt_.store(0, std::memory_order_relaxed);
  Publish();
}

bool SdlSoundDevice::Wake() {
  asleep_ = false;
  if (OpenDevice()) return true;
  // No device any more: the channel is absent from now on.
  Close();
  return false;
}

void SdlSoundDevice::Close() {
  if (device_ == 0 && !asleep_) return;
  // Joins the audio thread: nothing reads the cached sounds after this.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  asleep_ = false;
  if (silenceTimer_) silenceTimer_->SetEnabled(false);
  device_ = 0;
  frequency_ = channels_ = 0;
  current_ = nullptr;
  stopped_ = true;
  playing_ = nullptr;
  cache_.clear();
}

bool SdlSoundDevice::Lost() {
  if (device_ == 0 || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return false;
  Close();
  return true;
}

void SdlSoundDevice::Publish() {
  const uint32_t s = seq_.load(std::memory_order_relaxed);
  seq_.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  pubSound_.store(stopped_ ? nullptr : current_, std::memory_order_relaxed);
  pubLoop_.store(loop_, std::memory_order_relaxed);
  pubSerial_.store(serial_, std::memory_order_relaxed);
  pubGain_.store(gain_, std::memory_order_relaxed);
  seq_.store(s + 2, std::memory_order_release);
}

const SdlSoundDevice::Sound* SdlSoundDevice::Load(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end()) return it->second.get();
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &len)) return nullptr;
  // Mono stays mono; anything else takes the device's channels.
  const int keptChannels = spec.channels == 1 ? 1 : channels_;
  SDL_AudioCVT cvt;
  const int build = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                      static_cast<Uint8>(keptChannels), frequency_);
  auto sound = std::make_unique<Sound>();
  sound->channels = keptChannels;
  bool ok = build >= 0;
  if (ok) {
    // The whole file in one pass (SDL_AudioStream of this SDL drops part of
    // a resampled tail).
    std::vector<Uint8> buf(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(buf.data(), data, len);
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(len);
    ok = build == 0 || SDL_ConvertAudio(&cvt) == 0;
    if (ok) {
      const int bytes = build == 0 ? static_cast<int>(len) : cvt.len_cvt;
      const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(keptChannels);
      const size_t frames = static_cast<size_t>(bytes) / frameBytes;
      sound->samples.resize(frames * static_cast<size_t>(keptChannels));
      std::memcpy(sound->samples.data(), buf.data(), frames * frameBytes);
    }
  }
  SDL_FreeWAV(data);
  if (!ok) return nullptr;
  return cache_.emplace(path, std::move(sound)).first->second.get();
}

SoundResult SdlSoundDevice::Play(const std::string& path, bool loop) {
  if (pending_) {
    pendingPath_ = path;
    loop_ = loop;
    stopped_ = false;
    gain_ = 1.0f;
    return SoundResult::kDone;
  }
  if (!asleep_) {
    if (device_ == 0) return SoundResult::kDone;
    if (Lost()) return SoundResult::kFailed;
  }
  // The old sound goes whether or not the new one can be read. A sleeping
  // device gets it published before it opens: its first block starts it.
  current_ = Load(path);
  loop_ = loop;
  stopped_ = current_ == nullptr;
  gain_ = 1.0f;
  ++serial_;
  Publish();
  // With nothing to play a sleeping device stays asleep.
  if (asleep_ && current_) {
    if (!Wake()) return SoundResult::kFailed;
    if (cache_.empty()) {
      // Another rate: converted again, and started again.
      current_ = Load(path);
      stopped_ = current_ == nullptr;
      ++serial_;
      Publish();
    }
  }
  return current_ ? SoundResult::kDone : SoundResult::kSkipped;
}

SoundResult SdlSoundDevice::Stop() {
  if (pending_) {
    stopped_ = true;
    return SoundResult::kDone;
  }
  if (device_ == 0 || current_ == nullptr) return SoundResult::kDone;
  if (Lost()) return SoundResult::kFailed;
  stopped_ = true;
  ++serial_;
  Publish();
  return SoundResult::kDone;
}

SoundResult SdlSoundDevice::SetAttenuation(int hundredthsDb) {
  if (pending_) {
    if (!stopped_) gain_ = Gain(hundredthsDb);
    return SoundResult::kDone;
  }
  if (device_ == 0 || current_ == nullptr) return SoundResult::kDone;
  if (Lost()) return SoundResult::kFailed;
  gain_ = Gain(hundredthsDb);
  Publish();
  return SoundResult::kDone;
}

size_t SdlSoundDevice::CachedBytes() const {
  size_t bytes = 0;
  for (const auto& [path, sound] : cache_) bytes += sound->samples.size() * sizeof(int16_t);
  return bytes;
}

SdlSoundDevice::Progress SdlSoundDevice::GetProgress() const {
  Progress p;
  p.requested = serial_;
  p.started = started_.load(std::memory_order_acquire);
  p.startedAt = startedAt_.load(std::memory_order_relaxed);
  p.startedFrame = startedFrame_.load(std::memory_order_relaxed);
  p.frames = frames_.load(std::memory_order_acquire);
  return p;
}

void SdlSoundDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<SdlSoundDevice*>(self);
  const int frames = d->channels_ > 0 ? len / static_cast<int>(sizeof(float) * d->channels_) : 0;
  std::memset(stream, 0, static_cast<size_t>(len));
  d->Mix(reinterpret_cast<float*>(stream), frames);
}

void SdlSoundDevice::Mix(float* out, int frames) {
  // A copy taken while the main loop was writing is dropped: the block plays
  // on with what it had, and the next block tries again.
  const uint32_t s1 = seq_.load(std::memory_order_acquire);
  if ((s1 & 1) == 0) {
    const Sound* sound = pubSound_.load(std::memory_order_relaxed);
    const bool loop = pubLoop_.load(std::memory_order_relaxed);
    const uint32_t serial = pubSerial_.load(std::memory_order_relaxed);
    const float gain = pubGain_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (seq_.load(std::memory_order_relaxed) == s1) {
      if (serial != playingSerial_) {
        playing_ = sound;
        playingLoop_ = loop;
        playingSerial_ = serial;
        position_ = 0;
        startedAt_.store(SDL_GetPerformanceCounter(), std::memory_order_relaxed);
        startedFrame_.store(frames_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        started_.store(serial, std::memory_order_release);
      }
      playingGain_ = gain;
    }
  }
  const uint64_t silentMark = playing_ ? 0 : (uint64_t{playingSerial_} << 1) | 1;
  const size_t channels = static_cast<size_t>(channels_);
  size_t at = 0;  // frames of this block filled
  while (playing_ && at < static_cast<size_t>(frames)) {
    const Sound& src = *playing_;
    const size_t length = src.Frames();
    if (position_ >= length) {
      if (!playingLoop_ || length == 0) {
        playing_ = nullptr;
        break;
      }
      position_ = 0;
    }
    const size_t n = std::min(static_cast<size_t>(frames) - at, length - position_);
    const float scale = playingGain_ / 32768.0f;
    const int16_t* in = src.samples.data() + position_ * static_cast<size_t>(src.channels);
    float* o = out + at * channels;
    if (src.channels == 1) {
      for (size_t k = 0; k < n; ++k)
        for (size_t ch = 0; ch < channels; ++ch) o[k * channels + ch] = static_cast<float>(in[k]) * scale;
    } else {
      for (size_t k = 0; k < n * channels; ++k) o[k] = static_cast<float>(in[k]) * scale;
    }
    at += n;
    position_ += n;
  }
  frames_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
  silentAt_.store(silentMark, std::memory_order_release);
}

}  // namespace platform::sdl
