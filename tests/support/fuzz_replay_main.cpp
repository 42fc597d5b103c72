// Driver for fuzz targets in builds without libFuzzer: replays the files named
// on the command line (a folder stands for every file in it, in name order:
// the corpus kept beside the target), then a fixed number of pseudo-random
// inputs (fixed seed, so a failure reproduces), so every target also runs
// under the sanitizer build of the test suite.
//
// Targets that keep one expensive object across inputs and reset it between
// them define TarnelFuzzDigest (what an input left behind, as far as it can
// be observed) and TarnelFuzzFresh (the next input gets a newly built
// object). With --check-reset, every file is run on the reused object and
// again on a fresh one, and the two digests must match: an input that fails
// in a campaign then fails the same way when run alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" const char* TarnelFuzzDigest() __attribute__((weak));
extern "C" void TarnelFuzzFresh() __attribute__((weak));

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one input; with checkReset also on a fresh object, comparing digests.
void Run(const std::vector<uint8_t>& bytes, bool checkReset, const std::string& name) {
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  if (!checkReset) return;
  const std::string reused = TarnelFuzzDigest();
  TarnelFuzzFresh();
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  const std::string fresh = TarnelFuzzDigest();
  if (reused != fresh) {
    std::fprintf(stderr, "%s: a reused object ends in another state than a fresh one\n--- reused\n%s\n--- fresh\n%s\n",
                 name.c_str(), reused.c_str(), fresh.c_str());
    std::abort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long iterations = 1000;
  bool checkReset = false;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    if (std::strcmp(argv[i], "--check-reset") == 0) {
      checkReset = TarnelFuzzDigest && TarnelFuzzFresh;
      continue;
    }
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> in;
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) in.push_back(e.path());
      std::sort(in.begin(), in.end());
      files.insert(files.end(), in.begin(), in.end());
    } else {
      files.push_back(p);
    }
  }
  for (const auto& f : files) Run(ReadFile(f), checkReset, f.string());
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
    // The reset is checked on a sample of the random inputs too.
    Run(buf, checkReset && n % 64 == 0, "random input " + std::to_string(n));
  }
  std::printf("replayed %zu files and %ld random inputs%s\n", files.size(), iterations,
              checkReset ? ", reset checked against fresh objects" : "");
  return 0;
}
