// Each program answers --help and --version on standard output with status
// 0, and the version is the one set in the top CMakeLists.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/about.h"

namespace platform {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

Outcome Start(const std::string& command) {
  Outcome r;
  std::FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int w = pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

TEST(About, EveryProgramAnswersHelpAndVersion) {
  EXPECT_STREQ(ProgramVersion(), TARNEL_EXPECTED_VERSION);
  const char* bin = std::getenv("TARNEL_BIN");
  ASSERT_TRUE(bin);
  for (const std::string name : {"tarnel", "tarnel-demo", "tarnel-server", "tarnel-lobby"}) {
    const std::string program = std::string(bin) + "/" + name;
    Outcome help = Start(program + " --help");
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(name + " " TARNEL_EXPECTED_VERSION "\n"), std::string::npos) << help.out;
    Outcome version = Start(program + " --version");
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " " TARNEL_EXPECTED_VERSION "\n");
    // A wrong option is still a wrong option.
    if (name != "tarnel") {
      EXPECT_EQ(Start(program + " --no-such-option").status, 2) << name;
    }
  }
}

}  // namespace
}  // namespace platform
