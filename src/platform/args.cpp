/*
 * Joins the launch arguments and blanks one '$'-closed field of argv in place; the field count
 * runs on from one argument to the next.
 */
#include "platform/args.h"

#include <cstring>

namespace platform {

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

void ScrubLaunchField(int argc, char** argv, int field) {
  int f = 0;
  for (int i = 1; i < argc; ++i) {
    char* a = argv[i];
    const size_t n = std::strlen(a);
    size_t out = 0;
    for (size_t k = 0; k < n; ++k) {
      const char ch = a[k];
      // The '$' that closes the field stays: the line keeps its field count.
      if (f != field || ch == '$') a[out++] = ch;
      if (ch == '$') ++f;
    }
    std::memset(a + out, 0, n - out);
  }
}

void ScrubArgument(char* arg) { std::memset(arg, 0, std::strlen(arg)); }

}  // namespace platform
