// tarnel-lobby with a fake table client: the exact command line reaches the
// client as one argument, every window message is printed as
// "recv CODE WPARAM LPARAM", the lobby answers the table's 771, and the
// lobby exits with the client's status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_command.h"

namespace {

// Takes the programs from the folder in TARNEL_BIN when that variable is set and not empty,
// otherwise from TARNEL_BIN_DIR fixed at build time.
std::string Bin(const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return std::string(dir && *dir ? dir : TARNEL_BIN_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty string, so a fake table that never ran fails the
// checks on its output instead of throwing.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The arguments are appended after one space to form a single command, so each test quotes any
// value that holds a space itself, as with 'My Hall'.
tarnel_test::CommandRun RunLobby(const std::string& args) {
  return tarnel_test::RunCommand(Bin("tarnel-lobby") + " " + args);
}

struct Lobby : ::testing::Test {
  std::string runtime, outFile;
  // Each test gets a fresh private runtime folder (mode 0700) and points XDG_RUNTIME_DIR at it, so
  // the lobby and the fake table it starts open their lobby link in the same place, away from
  // other tests.
  void SetUp() override {
    char tmpl[] = "/tmp/tarnel-lobby-e2e-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    runtime = tmpl;
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    outFile = runtime + "/client.txt";
  }
  void TearDown() override { std::filesystem::remove_all(runtime); }
};

TEST_F(Lobby, StartsTheClientAndAnswersIt) {
  // Everything after -- is the client: the fake table with its output file and the exit code 7 it
  // returns, which the lobby must hand back as its own status.
  tarnel_test::CommandRun r =
      RunLobby("--caption Quillmere --server 127.0.0.1:4321 --user alice --password pw1 --room Room1 -- " +
               std::string(FAKE_TABLE) + " " + outFile + " 7");
  EXPECT_EQ(r.status, 7);
  const std::string client = Slurp(outFile);
  // The first line is the single argument the fake table received: 15 fields, each ended by '$'.
  // Without --proxy, field 5 is 0 and the proxy fields are empty; field 10 is 0, so the fake table
  // uses its fixed captions.
  EXPECT_EQ(client.substr(0, client.find('\n')),
            "alice$pw1$127.0.0.1$4321$Room1$0$$0$$$0$Quillmere$Tarnel - Room1$0$0$");
  EXPECT_NE(client.find("lobby exists 1"), std::string::npos);
  // 1125 is the message the fake table received on its own caption after posting its four
  // messages.
  EXPECT_NE(client.find("answer 1125"), std::string::npos) << client;
  // The lobby prints wParam in decimal, so the fake table's 0xF120 shows as 61728 and 0xF020 as
  // 61472.
  EXPECT_NE(r.out.find("recv 22 0 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("recv 274 61728 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("recv 771 0 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("recv 274 61472 7\n"), std::string::npos);
  // In order of posting.
  EXPECT_LT(r.out.find("recv 22 "), r.out.find("recv 771 "));
  // The password reaches the client inside its command line, but it must never appear in the
  // lobby's own output.
  EXPECT_EQ(r.out.find("pw1"), std::string::npos);
  // The lobby's own --password is gone from its command line once read.
  const size_t seen = client.find("lobby cmdline ");
  ASSERT_NE(seen, std::string::npos) << client;
  // This line is the lobby's /proc cmdline as the fake table read it from its parent. The flag is
  // still there, but its value must be gone.
  const std::string lobbyArgs = client.substr(seen, client.find('\n', seen) - seen);
  EXPECT_NE(lobbyArgs.find("--password"), std::string::npos) << lobbyArgs;
  EXPECT_EQ(lobbyArgs.find("pw1"), std::string::npos) << lobbyArgs;
}

TEST_F(Lobby, HallModeUsesTheGivenCaptions) {
  // With --hall and a proxy, field 5 becomes 5 and fields 6 to 9 carry the proxy's host, port,
  // user and password. Field 10 becomes 1, so the fake table takes 'My Hall' from field 11 as the
  // lobby's caption.
  tarnel_test::CommandRun r = RunLobby(
      "--caption 'My Hall' --server 127.0.0.1:9 --user bob --password x --hall --room R2 "
      "--proxy socks5://u:v@127.0.0.1:1080 -- " +
      std::string(FAKE_TABLE) + " " + outFile + " 0");
  EXPECT_EQ(r.status, 0);
  const std::string client = Slurp(outFile);
  EXPECT_EQ(client.substr(0, client.find('\n')),
            "bob$x$127.0.0.1$9$R2$5$127.0.0.1$1080$u$v$1$My Hall$Tarnel - R2$0$0$");
  EXPECT_NE(client.find("answer 1125"), std::string::npos) << client;
  EXPECT_NE(r.out.find("recv 771 0 0\n"), std::string::npos) << r.out;
}

TEST_F(Lobby, ExitStatusOfAClientThatCannotStart) {
  // A client path that does not exist gives status 127. A run with neither a password nor a client
  // gives 2.
  tarnel_test::CommandRun r =
      RunLobby("--caption Quillmere --server 127.0.0.1:9 --user bob --password x -- /nonexistent/client");
  EXPECT_EQ(r.status, 127);
  r = RunLobby("--caption Quillmere --server 127.0.0.1:9 --user bob");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
