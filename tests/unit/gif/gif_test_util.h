// Helpers shared by the GIF decoder tests: the external test data folder,
// file reading and pixel comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace gif_test {

// <shared>/testdata/gif, or nothing when the environment does not name it.
inline std::optional<std::filesystem::path> SuiteRoot() {
  const char* shared = std::getenv("TARNEL_SHARED");
  if (!shared || !*shared) return std::nullopt;
  std::filesystem::path p = std::filesystem::path(shared) / "testdata" / "gif";
  if (!std::filesystem::is_directory(p)) return std::nullopt;
  return p;
}

#define GIF_SUITE_ROOT_OR_SKIP(var)                                                     \
  const auto var##Opt = ::gif_test::SuiteRoot();                                        \
  if (!var##Opt) {                                                                      \
    GTEST_SKIP() << "GIF test data not found: set TARNEL_SHARED to the folder holding " \
                    "testdata/gif";                                                     \
  }                                                                                     \
  const std::filesystem::path var = *var##Opt

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pixels are equal when both are fully transparent (whatever their colour)
// or all four channels match. Returns a description of the first mismatch.
inline std::string DiffRgba(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int width) {
  if (got.size() != want.size())
    return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  size_t bad = 0;
  std::string first;
  for (size_t i = 0; i + 3 < got.size(); i += 4) {
    if (got[i + 3] == 0 && want[i + 3] == 0) continue;
    if (got[i] == want[i] && got[i + 1] == want[i + 1] && got[i + 2] == want[i + 2] &&
        got[i + 3] == want[i + 3])
      continue;
    if (bad++ == 0) {
      const size_t px = i / 4;
      auto hex = [](const uint8_t* p) {
        char b[16];
        std::snprintf(b, sizeof b, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
        return std::string(b);
      };
      first = "at (" + std::to_string(px % width) + "," + std::to_string(px / width) + ") got " +
              hex(&got[i]) + " want " + hex(&want[i]);
    }
  }
  if (bad == 0) return {};
  return std::to_string(bad) + " pixels differ, first " + first;
}

}  // namespace gif_test
