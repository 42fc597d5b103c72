// The sound channel: from a request to the first sample of the new sound
// (the moment the audio callback takes it up and writes it into the
// device's block), and the cost of a first play, which reads and converts
// the file. The driver is SDL_AUDIODRIVER's (SDL's disk driver writing to
// /dev/null when unset; it paces its blocks as a device would).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/audio.h"

namespace {

const std::string kCommon = SOUND_DIR;

bool OpenDevice(platform::sdl::SdlSoundDevice& dev) {
  if (!std::getenv("SDL_AUDIODRIVER")) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  return dev.Open();
}

// Waits until the device's callback has taken up the sound requested at
// performance counter `t0`; the seconds between the two.
double SecondsToFirstSample(platform::sdl::SdlSoundDevice& dev, uint64_t t0) {
  platform::sdl::SdlSoundDevice::Progress p = dev.GetProgress();
  while (p.started != p.requested) {
    std::this_thread::yield();
    p = dev.GetProgress();
  }
  return static_cast<double>(p.startedAt - t0) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void ReportLatencies(benchmark::State& state, std::vector<double>& ms, platform::sdl::SdlSoundDevice& dev) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
  state.counters["block_ms"] = 512.0 * 1000 / dev.Frequency();
}

void BM_RequestToFirstSample(benchmark::State& state) {
  platform::sdl::SdlSoundDevice dev;
  if (!OpenDevice(dev)) {
    state.SkipWithError("no audio device");
    return;
  }
  const std::string files[2] = {kCommon + "/pk/sys020.wav", kCommon + "/pk/sys030.wav"};
  for (const auto& f : files) dev.Play(f, false);  // into the cache
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    // Requests land at any point of the device's block.
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + 997 * (k % 11)));
    const uint64_t t0 = SDL_GetPerformanceCounter();
    dev.Play(files[k++ % 2], false);
    dev.Volume(3000);
    const double s = SecondsToFirstSample(dev, t0);
    state.SetIterationTime(s);
    ms.push_back(s * 1000);
  }
  ReportLatencies(state, ms, dev);
}
BENCHMARK(BM_RequestToFirstSample)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// The same from a device closed while silent (SleepWhenSilent): the request
// opens it again, and its first block carries the sound.
void BM_RequestToFirstSampleFromSleep(benchmark::State& state) {
  platform::sdl::SdlSoundDevice dev;
  if (!OpenDevice(dev)) {
    state.SkipWithError("no audio device");
    return;
  }
  const std::string file = kCommon + "/pk/sys020.wav";
  dev.Play(file, false);  // into the cache
  std::vector<double> ms;
  for (auto _ : state) {
    dev.Sleep();
    const uint64_t t0 = SDL_GetPerformanceCounter();
    dev.Play(file, false);
    const double s = SecondsToFirstSample(dev, t0);
    state.SetIterationTime(s);
    ms.push_back(s * 1000);
  }
  ReportLatencies(state, ms, dev);
}
BENCHMARK(BM_RequestToFirstSampleFromSleep)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The first play of the 12 s background loop at start-up: read, converted
// to the device's format, started.
void BM_FirstPlayOfTheLoop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::sdl::SdlSoundDevice dev;
    if (!OpenDevice(dev)) {
      state.SkipWithError("no audio device");
      return;
    }
    state.ResumeTiming();
    dev.Play(kCommon + "/music/majiang.wav", true);
    state.PauseTiming();
    dev.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPlayOfTheLoop)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
