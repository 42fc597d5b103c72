/*
 * Prints the built-in TARNEL_VERSION, or the usage text followed by the version line, when the
 * first argument asks for it; any other first argument, or none, prints nothing and returns false.
 */
#include "platform/about.h"

#include <cstdio>
#include <cstring>

#ifndef TARNEL_VERSION
#error "TARNEL_VERSION comes from the top CMakeLists.txt"
#endif

namespace platform {

const char* ProgramVersion() {
  return TARNEL_VERSION;
}

bool AnswerInfoOption(int argc, const char* const* argv, const char* name, const char* usage) {
  if (argc < 2 || !argv[1]) return false;
  const char* a = argv[1];
  if (std::strcmp(a, "--version") == 0) {
    std::printf("%s %s\n", name, ProgramVersion());
  } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
    std::printf("%s\n%s %s\n", usage, name, ProgramVersion());
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace platform
