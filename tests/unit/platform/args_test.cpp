#include "platform/args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// argv as the kernel lays it out: each argument followed by its NUL; the
// result is what /proc/PID/cmdline would show.
struct Argv {
  explicit Argv(std::vector<std::string> args) {
    for (auto& a : args) {
      offsets.push_back(mem.size());
      mem.insert(mem.end(), a.begin(), a.end());
      mem.push_back('\0');
    }
    for (size_t o : offsets) ptrs.push_back(mem.data() + o);
  }
  std::string Cmdline() const { return std::string(mem.begin(), mem.end()); }
  std::vector<char> mem;
  std::vector<size_t> offsets;
  std::vector<char*> ptrs;
};

TEST(ScrubLaunchField, RemovesOnlyThePasswordField) {
  struct Case {
    std::vector<std::string> args;
    std::string cmdline;
  };
  const std::vector<Case> cases = {
      {{"tarnel", "alice$secret$127.0.0.1$6000$"},
       "tarnel\0alice$$127.0.0.1$6000$\0\0\0\0\0\0\0"s},
      // The line split by the shell at a blank inside the password.
      {{"tarnel", "alice$sec", "ret$h$"}, "tarnel\0alice$\0\0\0\0$h$\0\0\0\0"s},
      // No second field: nothing to remove.
      {{"tarnel", "alice"}, "tarnel\0alice\0"s},
      {{"tarnel"}, "tarnel\0"s},
  };
  for (const auto& tc : cases) {
    Argv a(tc.args);
    platform::ScrubLaunchField(static_cast<int>(a.ptrs.size()), a.ptrs.data(), 1);
    EXPECT_EQ(a.Cmdline(), tc.cmdline) << tc.args.back();
    EXPECT_EQ(a.Cmdline().find("secret"), std::string::npos);
  }
}

TEST(ScrubArgument, ZeroesTheWholeArgument) {
  Argv a({"lobby", "--password", "pw1", "--room"});
  platform::ScrubArgument(a.ptrs[2]);
  EXPECT_EQ(a.Cmdline(), "lobby\0--password\0\0\0\0\0--room\0"s);
}

}  // namespace
