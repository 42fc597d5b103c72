// The table heard through SDL's disk audio driver: the real tarnel, started
// by the lobby stand-in beside the reference server with its bots, writes
// what its sound device plays to a file (32-bit float, 48 kHz, stereo). The
// background loop must sound from the start; after the start button the
// deal's sound ends the loop, so silence appears.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_harness.h"

namespace {

using e2e::json;

constexpr size_t kFrame = 2;  // floats per frame
constexpr size_t kRate = 48000;

class SoundE2E : public e2e::BotTableTest {
 protected:
  SoundE2E() : BotTableTest("tarnel-sound-e2e", TARNEL_BIN_DIR) {}

  std::string Audio() const { return dir_ + "/audio.raw"; }
  size_t Frames() const {
    struct stat st {};
    return ::stat(Audio().c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) / (4 * kFrame) : 0;
  }
  std::vector<float> Read(size_t fromFrame) const {
    std::ifstream f(Audio(), std::ios::binary);
    f.seekg(static_cast<std::streamoff>(fromFrame * kFrame * 4));
    std::vector<float> out;
    float v;
    while (f.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
    return out;
  }
  // The longest run of frames that are exactly silent.
  static size_t LongestSilence(const std::vector<float>& s) {
    size_t run = 0, best = 0;
    for (size_t i = 0; i + 1 < s.size(); i += kFrame) {
      run = (s[i] == 0.0f && s[i + 1] == 0.0f) ? run + 1 : 0;
      best = std::max(best, run);
    }
    return best;
  }
  static double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
  }
};

TEST_F(SoundE2E, TheLoopSoundsFromTheStartAndTheDealEndsIt) {
  StartServer(15, 5);
  clientEnv_ = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", Audio()}};
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;

  // Two seconds of the table: the loop plays all through them.
  ASSERT_TRUE(Until([&] { return Frames() >= 3 * kRate; }, 20000)) << "no audio written";
  std::vector<float> start = Read(0);
  start.resize(3 * kRate * kFrame);
  // The device's first blocks, before the channel starts, are silent.
  size_t first = 0;
  while (first < start.size() && start[first] == 0.0f) ++first;
  ASSERT_LT(first, kRate * kFrame) << "silent for a whole second";
  const std::vector<float> loop(start.begin() + static_cast<std::ptrdiff_t>(first),
                                start.begin() + static_cast<std::ptrdiff_t>(first + 2 * kRate * kFrame));
  EXPECT_GT(Rms(loop), 0.03);
  EXPECT_LT(LongestSilence(loop), kRate / 100) << "the loop breaks off";

  // Seated, the start button: the deal comes, each card with its sound,
  // which ends the loop for good.
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
      },
      20000));
  const size_t pressedAt = Frames();
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s["custom"][0].value("cardNum", 0) == 10;
      },
      30000))
      << server_.Log();
  const size_t dealtAt = Frames();
  ASSERT_TRUE(Until([&] { return Frames() >= dealtAt + kRate; }, 10000));
  const std::vector<float> after = Read(pressedAt);
  // A quarter of a second of silence at least: the loop, never silent, was
  // cut by a sound played once (nothing else stops it at this table).
  EXPECT_GT(LongestSilence(after), kRate / 4);
}

}  // namespace
