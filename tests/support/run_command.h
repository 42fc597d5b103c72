// A shell command run as a user would, for tests of the programs' own
// command lines: its exit status and standard output (standard error
// dropped).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tarnel_test {

struct CommandRun {
  int status = -1;  // the exit status, -1 when it did not exit (or never ran)
  std::string out;
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun r;
  std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int w = pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

}  // namespace tarnel_test
