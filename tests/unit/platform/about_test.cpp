// Each program answers --help and --version on standard output with status
// 0, and the version is the one set in the top CMakeLists.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/about.h"
#include "support/run_command.h"

namespace platform {
namespace {

using tarnel_test::RunCommand;

TEST(About, EveryProgramAnswersHelpAndVersion) {
  EXPECT_STREQ(ProgramVersion(), TARNEL_EXPECTED_VERSION);
  const char* bin = std::getenv("TARNEL_BIN");
  ASSERT_TRUE(bin);
  for (const std::string name : {"tarnel", "tarnel-demo", "tarnel-server", "tarnel-lobby"}) {
    const std::string program = std::string(bin) + "/" + name;
    auto help = RunCommand(program + " --help");
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(name + " " TARNEL_EXPECTED_VERSION "\n"), std::string::npos) << help.out;
    auto version = RunCommand(program + " --version");
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " " TARNEL_EXPECTED_VERSION "\n");
    // A wrong option is still a wrong option.
    if (name != "tarnel") {
      EXPECT_EQ(RunCommand(program + " --no-such-option").status, 2) << name;
    }
  }
}

}  // namespace
}  // namespace platform
