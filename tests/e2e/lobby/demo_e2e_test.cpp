// tarnel-demo with a stand-in table client: the demo starts the server and
// the lobby from its own folder, the client logs in with the throwaway
// account, and when the client ends everything stops: the demo returns the
// client's status and the server's port is closed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Bin(const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return std::string(dir && *dir ? dir : TARNEL_BIN_DIR) + "/" + name;
}

bool PortOpen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool open = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return open;
}

TEST(Demo, StartsEverythingAndStopsEverythingWithTheTable) {
  char tmpl[] = "/tmp/tarnel-demo-e2e-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const fs::path dir = tmpl;
  fs::create_directory(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  // The demo finds its programs beside itself.
  for (const char* name : {"tarnel-demo", "tarnel-server", "tarnel-lobby"})
    fs::copy_file(Bin(name), dir / name);
  fs::copy_file(FAKE_CLIENT, dir / "tarnel");
  const fs::path out = dir / "client.txt";
  const std::string cmd = "XDG_RUNTIME_DIR='" + (dir / "run").string() + "' FAKE_CLIENT_OUT='" +
                          out.string() + "' '" + (dir / "tarnel-demo").string() +
                          "' --think-ms 0 --seed 3 >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 5);
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string seen = ss.str();
  EXPECT_NE(seen.find("login 1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("type 20\ntype 20\ntype 20\ntype 20\n"), std::string::npos) << seen;
  int port = 0;
  ASSERT_EQ(std::sscanf(seen.c_str(), "port %d", &port), 1);
  EXPECT_FALSE(PortOpen(port));  // the server went with the table

  // Without a table client the demo says so and fails.
  fs::remove(dir / "tarnel");
  st = std::system(("'" + (dir / "tarnel-demo").string() + "' >/dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(st), 1);
  fs::remove_all(dir);
}

}  // namespace
