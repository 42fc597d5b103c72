// Driver for fuzz targets in builds without libFuzzer: replays the files named
// on the command line, then a fixed number of pseudo-random inputs (fixed
// seed, so a failure reproduces), so every target also runs under the
// sanitizer build of the test suite.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long iterations = 1000;
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++files;
  }
  std::mt19937 rng(20261212);
  std::vector<uint8_t> buf;
  for (long n = 0; n < iterations; ++n) {
    // Sizes cluster around the protocol's 272-byte message and small inputs,
    // with an occasional large one.
    size_t size;
    switch (rng() % 4) {
      case 0: size = rng() % 64; break;
      case 1: size = 272; break;
      case 2: size = rng() % 1024; break;
      default: size = rng() % 16384; break;
    }
    buf.resize(size);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("replayed %zu files and %ld random inputs\n", files, iterations);
  return 0;
}
