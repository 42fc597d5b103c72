// The real sound channel on SDL's disk audio driver, which writes every
// block the device plays to a file: what comes out is compared sample by
// sample with the wave files that went in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/audio.h"
#include "support/test_client.h"

namespace {

using platform::SoundResult;
using platform::sdl::SdlSoundDevice;

constexpr int kRate = 48000;
constexpr size_t kBlock = 512;

// A 16-bit PCM wave file.
void WriteWave(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Stereo at the device's rate: a tone on the left, another on the right,
// so that a swapped channel or a shifted frame shows.
std::vector<int16_t> Tones(size_t frames, double left, double right, double amplitude = 20000) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    s.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * left * t))));
    s.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * right * t + 0.5))));
  }
  return s;
}

class DiskChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = folder_.Path() + "/device.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
  }
  void TearDown() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

  std::string Wave(const std::string& name, int rate, int channels, const std::vector<int16_t>& samples) {
    const std::string path = folder_.Path() + "/" + name;
    WriteWave(path, rate, channels, samples);
    return path;
  }

  // Waits (up to 10 s) until the device has taken up the latest request and
  // filled `frames` more frames after it; returns the frame where the
  // request took effect.
  uint64_t Played(size_t frames) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const SdlSoundDevice::Progress p = dev_.GetProgress();
      if (p.started == p.requested && p.frames >= p.startedFrame + frames) return p.startedFrame;
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the device stalled";
        return p.startedFrame;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Closes the device and reads what it wrote, one float per sample, from
  // the first block the callback filled (the driver writes silence before
  // the device is unpaused).
  std::vector<float> Output() {
    const uint64_t filled = dev_.GetProgress().frames;
    dev_.Close();
    std::ifstream f(out_, std::ios::binary);
    std::vector<float> all;
    float v;
    while (f.read(reinterpret_cast<char*>(&v), sizeof v)) all.push_back(v);
    const size_t lead = all.size() - static_cast<size_t>(filled) * 2;
    EXPECT_EQ(filled * 2 + lead, all.size());
    return std::vector<float>(all.begin() + static_cast<ptrdiff_t>(lead), all.end());
  }

  testing_client::TempFolder folder_;
  std::string out_;
  SdlSoundDevice dev_;
};

TEST_F(DiskChannel, SamplesAreTheFilesScaledByTheAttenuation) {
  ASSERT_TRUE(dev_.Open());
  ASSERT_EQ(dev_.Frequency(), kRate);
  ASSERT_EQ(dev_.Channels(), 2);
  const size_t frames = kRate / 4;
  const std::vector<int16_t> src = Tones(frames, 440, 660);
  const std::string file = Wave("tones.wav", kRate, 2, src);
  struct Case {
    int v;
    double gain;
    uint64_t at = 0;
  };
  std::vector<Case> cases = {
      {0, std::pow(10.0, -30.0 / 20)}, {3000, 1.0}, {2000, std::pow(10.0, -10.0 / 20)}};
  for (Case& k : cases) {
    ASSERT_EQ(dev_.Play(file, false), SoundResult::kDone);
    ASSERT_EQ(dev_.Volume(k.v), SoundResult::kDone);
    k.at = Played(frames + kBlock);
  }
  const std::vector<float> out = Output();
  for (const Case& k : cases) {
    // The volume follows the play within a block: compare from the third.
    double in2 = 0, out2 = 0, worst = 0;
    for (size_t i = 2 * kBlock * 2; i < src.size(); ++i) {
      const double expected = src[i] / 32768.0 * k.gain;
      const double got = out[k.at * 2 + i];
      worst = std::max(worst, std::abs(got - expected));
      in2 += (src[i] / 32768.0) * (src[i] / 32768.0);
      out2 += got * got;
    }
    EXPECT_LT(worst, 1e-5) << "v = " << k.v;
    EXPECT_NEAR(10 * std::log10(out2 / in2), 20 * std::log10(k.gain), 0.01) << "v = " << k.v;
    // Once: silence after the end.
    for (size_t i = src.size(); i < src.size() + kBlock; ++i) ASSERT_EQ(out[k.at * 2 + i], 0.0f) << k.v;
  }
}

TEST_F(DiskChannel, ALoopRepeatsANewPlayCutsItAndStopGivesSilence) {
  ASSERT_TRUE(dev_.Open());
  const size_t loopFrames = 2000, onceFrames = 3000;
  const std::vector<int16_t> loop = Tones(loopFrames, 480, 720);  // whole periods: no step at the seam
  const std::vector<int16_t> once = Tones(onceFrames, 1000, 1500, 12000);
  const std::string loopFile = Wave("loop.wav", kRate, 2, loop), onceFile = Wave("once.wav", kRate, 2, once);

  ASSERT_EQ(dev_.Play(loopFile, true), SoundResult::kDone);
  const uint64_t loopAt = Played(4 * loopFrames);
  ASSERT_EQ(dev_.Play(onceFile, false), SoundResult::kDone);
  const uint64_t onceAt = Played(onceFrames + 2 * kBlock);
  ASSERT_EQ(dev_.Play(loopFile, true), SoundResult::kDone);
  const uint64_t againAt = Played(loopFrames);
  ASSERT_EQ(dev_.Stop(), SoundResult::kDone);
  const uint64_t stopAt = Played(2 * kBlock);
  // A file that cannot be read: the old sound goes all the same.
  ASSERT_EQ(dev_.Play(loopFile, true), SoundResult::kDone);
  Played(kBlock);
  EXPECT_EQ(dev_.Play(folder_.Path() + "/missing.wav", false), SoundResult::kSkipped);
  const uint64_t missingAt = Played(2 * kBlock);
  const std::vector<float> out = Output();

  // The loop: every sample of every repetition, full volume.
  for (uint64_t f = loopAt; f < onceAt; ++f)
    for (int ch = 0; ch < 2; ++ch)
      ASSERT_FLOAT_EQ(out[f * 2 + ch], loop[((f - loopAt) % loopFrames) * 2 + ch] / 32768.0f) << f;
  EXPECT_GE(onceAt - loopAt, 4 * loopFrames);
  // The new sound from its first sample, then silence until the loop again.
  for (uint64_t f = onceAt; f < againAt; ++f)
    for (int ch = 0; ch < 2; ++ch) {
      const size_t i = (f - onceAt) * 2 + ch;
      ASSERT_FLOAT_EQ(out[f * 2 + ch], i < once.size() ? once[i] / 32768.0f : 0.0f) << f;
    }
  for (uint64_t f = againAt; f < stopAt; ++f)
    ASSERT_FLOAT_EQ(out[f * 2], loop[((f - againAt) % loopFrames) * 2] / 32768.0f) << f;
  for (uint64_t f = stopAt; f < stopAt + 2 * kBlock; ++f) ASSERT_EQ(out[f * 2], 0.0f) << f;
  for (size_t i = missingAt * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST_F(DiskChannel, OtherRatesAndMonoAreConvertedOnce) {
  ASSERT_TRUE(dev_.Open());
  std::vector<int16_t> mono;
  for (int i = 0; i < 22050 / 2; ++i)
    mono.push_back(static_cast<int16_t>(16000 * std::sin(2 * M_PI * 300 * i / 22050.0)));
  const std::string file = Wave("mono.wav", 22050, 1, mono);
  ASSERT_EQ(dev_.Play(file, false), SoundResult::kDone);
  // Kept as 16-bit mono at the device's rate: half a second is 24,000
  // frames of 2 bytes (float stereo would hold four times as much).
  EXPECT_NEAR(static_cast<double>(dev_.CachedBytes()), kRate / 2.0 * 2, kRate * 0.02);
  const size_t monoBytes = dev_.CachedBytes();
  const std::string stereo = Wave("stereo.wav", kRate, 2, Tones(kRate / 10, 440, 660));
  ASSERT_EQ(dev_.Play(stereo, false), SoundResult::kDone);
  EXPECT_EQ(dev_.CachedBytes() - monoBytes, kRate / 10 * 2 * sizeof(int16_t));
  ASSERT_EQ(dev_.Play(file, false), SoundResult::kDone);
  EXPECT_EQ(dev_.CachedBytes() - monoBytes, kRate / 10 * 2 * sizeof(int16_t));  // read once
  const uint64_t at = Played(kRate);
  const std::vector<float> out = Output();
  size_t last = 0;
  for (size_t f = at; f < at + kRate; ++f) {
    ASSERT_FLOAT_EQ(out[f * 2], out[f * 2 + 1]) << f;  // the one channel on both sides
    if (std::abs(out[f * 2]) > 1e-3) last = f - at;
  }
  EXPECT_NEAR(static_cast<double>(last), kRate / 2.0, kRate * 0.01);  // half a second at 48 kHz
}

TEST_F(DiskChannel, ADeviceThatFailsLeavesNoChannel) {
  ::setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);  // every write fails, as if unplugged
  ASSERT_TRUE(dev_.Open());
  const std::string file = Wave("tone.wav", kRate, 2, Tones(kRate / 10, 440, 440));
  SoundResult r = SoundResult::kDone;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r == SoundResult::kDone && std::chrono::steady_clock::now() < end) {
    r = dev_.Play(file, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(r, SoundResult::kFailed);
  EXPECT_FALSE(dev_.IsOpen());
  EXPECT_EQ(dev_.Play(file, true), SoundResult::kDone);  // no device: nothing to do
  EXPECT_EQ(dev_.Volume(3000), SoundResult::kDone);
  EXPECT_EQ(dev_.Stop(), SoundResult::kDone);
}

// Put off until the first frame: what was asked meanwhile (the last sound,
// looping, at the last volume) starts when the device opens.
TEST_F(DiskChannel, ADeferredOpenStartsWhatWasAskedMeanwhile) {
  const size_t frames = kRate / 10;
  const std::vector<int16_t> src = Tones(frames, 440, 660);
  const std::string file = Wave("tones.wav", kRate, 2, src);
  const std::string other = Wave("other.wav", kRate, 2, Tones(frames, 300, 300));
  dev_.DeferOpen();
  ASSERT_TRUE(dev_.Open());
  EXPECT_FALSE(dev_.IsOpen());
  EXPECT_EQ(dev_.Play(other, false), SoundResult::kDone);
  EXPECT_EQ(dev_.Play(file, true), SoundResult::kDone);
  EXPECT_EQ(dev_.Volume(2000), SoundResult::kDone);
  EXPECT_FALSE(std::filesystem::exists(out_));  // no device yet
  ASSERT_TRUE(dev_.FinishOpen());
  ASSERT_TRUE(dev_.IsOpen());
  const uint64_t at = Played(2 * frames);
  const std::vector<float> out = Output();
  const double gain = std::pow(10.0, -10.0 / 20);
  double worst = 0;
  for (size_t i = 0; i < 2 * src.size(); ++i)
    worst = std::max(worst, std::abs(out[at * 2 + i] - src[i % src.size()] / 32768.0 * gain));
  EXPECT_LT(worst, 1e-5);  // from the first sample, looping
}

TEST_F(DiskChannel, ADeferredOpenThatFailsOrWasStoppedPlaysNothing) {
  const std::string file = Wave("tone.wav", kRate, 2, Tones(kRate / 10, 440, 440));
  dev_.DeferOpen();
  ASSERT_TRUE(dev_.Open());
  dev_.Play(file, true);
  EXPECT_EQ(dev_.Stop(), SoundResult::kDone);
  ASSERT_TRUE(dev_.FinishOpen());
  EXPECT_EQ(dev_.GetProgress().requested, 0u);
  Played(4 * kBlock);
  for (float v : Output()) ASSERT_EQ(v, 0.0f);

  SdlSoundDevice missing;
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  missing.DeferOpen();
  ASSERT_TRUE(missing.Open());
  missing.Play(file, true);
  EXPECT_FALSE(missing.FinishOpen());
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.Play(file, true), SoundResult::kDone);  // absent: nothing to do
  // After the deferral an Open is at once again.
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  EXPECT_TRUE(missing.Open());
  EXPECT_TRUE(missing.IsOpen());
}

}  // namespace
