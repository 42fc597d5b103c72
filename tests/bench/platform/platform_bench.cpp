// Costs of the platform pieces the table uses on every message or tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/loop.h"
#include "platform/text.h"

namespace {

// A chat message: a GBK text in bytes 16 onwards of a 272-byte message.
std::vector<uint8_t> ChatMessage() {
  std::vector<uint8_t> msg(272, 0);
  platform::WriteGbkField(std::span(msg).subspan(16, 200),
                          "你好，大家好！今天的牌不错，一起加油吧 good luck");
  return msg;
}

void BM_ReadGbkField(benchmark::State& state) {
  auto msg = ChatMessage();
  for (auto _ : state) benchmark::DoNotOptimize(platform::ReadGbkField(msg, 16, 200));
}
BENCHMARK(BM_ReadGbkField);

void BM_WriteGbkField(benchmark::State& state) {
  std::vector<uint8_t> msg(272, 0);
  for (auto _ : state) {
    platform::WriteGbkField(std::span(msg).subspan(16, 200), "你好，大家好！今天的牌不错 good luck");
    benchmark::DoNotOptimize(msg.data());
  }
}
BENCHMARK(BM_WriteGbkField);

void BM_DisplayWidth(benchmark::State& state) {
  std::string line = "玩家甲 说：你好，大家好！今天的牌不错 good luck";
  for (auto _ : state) benchmark::DoNotOptimize(platform::DisplayWidth(line));
}
BENCHMARK(BM_DisplayWidth);

// The records file after n settled games, one section each; the last
// section's key is read (the worst case of a linear search).
void BM_IniLookup(benchmark::State& state) {
  const std::string value = platform::Utf8ToGbk("值 value 12345");
  std::string file;
  for (int g = 0; g < state.range(0); ++g) {
    file.append("[").append(std::to_string(g)).append("]\r\n");
    for (int k = 0; k < 8; ++k) {
      file.append("key").append(std::to_string(k)).append("=").append(value).append("\r\n");
    }
  }
  std::string last = std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(platform::IniValueInText(file, last, "key7"));
}
BENCHMARK(BM_IniLookup)->Arg(10)->Arg(100);

// One virtual hour of the table's timers: the 50 ms tick, keep-alive and a
// few animation timers.
void BM_VirtualHourOfTimers(benchmark::State& state) {
  for (auto _ : state) {
    auto loop = platform::Loop::Virtual(0);
    int fired = 0;
    std::vector<std::unique_ptr<platform::Timer>> timers;
    for (int interval : {50, 5000, 100, 100, 120, 300}) {
      timers.push_back(std::make_unique<platform::Timer>(
          *loop, [&] { ++fired; }, interval));
      timers.back()->SetEnabled(true);
    }
    loop->Advance(3'600'000);
    benchmark::DoNotOptimize(fired);
  }
}
BENCHMARK(BM_VirtualHourOfTimers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
