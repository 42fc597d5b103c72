// The real tarnel-server binary against a raw-socket client written here
// (not the Tarnel client): it logs in, plays a whole game against three
// bots by the simplest rules (lead the lowest card, never follow), and checks
// the four settlement records. Then the server must survive garbage and
// abrupt disconnects, and stop cleanly on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/accounts.h"
#include "support/run_command.h"

namespace {

using Msg = std::array<uint8_t, 272>;

std::string Bin(const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return std::string(dir && *dir ? dir : TARNEL_BIN_DIR) + "/" + name;
}

uint32_t U32LE(const Msg& m, int off) {
  return m[off] | (m[off + 1] << 8) | (m[off + 2] << 16) | (static_cast<uint32_t>(m[off + 3]) << 24);
}
uint64_t U64LE(const Msg& m, int off) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | m[off + i];
  return v;
}

struct ServerProcess {
  pid_t pid = -1;
  int out = -1;
  int port = 0;
  std::string log;

  bool Start(const std::vector<std::string>& args) {
    int p[2];
    if (pipe(p) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      close(p[0]);
      int devnull = open("/dev/null", 0);
      dup2(devnull, 0);
      std::vector<char*> argv;
      std::string bin = Bin("tarnel-server");
      argv.push_back(bin.data());
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    close(p[1]);
    out = p[0];
    std::string first = ReadLine(10000);
    const std::string prefix = "listening on 127.0.0.1:";
    if (first.rfind(prefix, 0) != 0) return false;
    port = std::stoi(first.substr(prefix.size()));
    return true;
  }
  std::string ReadLine(int timeoutMs) {
    std::string line;
    while (true) {
      pollfd f{out, POLLIN, 0};
      if (poll(&f, 1, timeoutMs) <= 0) return line;
      char c;
      if (read(out, &c, 1) != 1) return line;
      log.push_back(c);
      if (c == '\n') return line;
      line.push_back(c);
    }
  }
  void Drain() {
    char buf[4096];
    pollfd f{out, POLLIN, 0};
    while (poll(&f, 1, 0) > 0) {
      ssize_t r = read(out, buf, sizeof buf);
      if (r <= 0) break;
      log.append(buf, r);
    }
  }
  int Stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        Drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    return -2;
  }
  ~ServerProcess() {
    if (pid > 0) Stop();
    if (out >= 0) close(out);
  }
};

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

// Reads one whole message; false on time-out or close.
bool Recv(int fd, Msg& m, int timeoutMs = 10000) {
  size_t got = 0;
  while (got < m.size()) {
    pollfd f{fd, POLLIN, 0};
    if (poll(&f, 1, timeoutMs) <= 0) return false;
    ssize_t r = read(fd, m.data() + got, m.size() - got);
    if (r <= 0) return false;
    got += r;
  }
  return true;
}

Msg Login(const std::string& name, const std::string& pw, uint8_t type = 18) {
  Msg m{};
  m[3] = type;
  m[14] = 1;
  std::memcpy(&m[16], name.data(), name.size());
  std::memcpy(&m[32], pw.data(), pw.size());
  return m;
}

struct AccountsFile {
  std::string path;
  explicit AccountsFile(const std::vector<std::pair<std::string, std::string>>& list) {
    char tmpl[] = "/tmp/tarnel-e2e-accounts-XXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    unlink(tmpl);
    path = tmpl;
    for (auto& [name, pw] : list) {
      // Through the program's own command: the password on standard input.
      std::string cmd = "printf '%s\\n' '" + pw + "' | '" + Bin("tarnel-server") + "' --add-account '" +
                        path + "' '" + name + "' >/dev/null";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
  }
  ~AccountsFile() { unlink(path.c_str()); }
};

TEST(ServerE2E, RawClientPlaysAWholeGameAgainstThreeBots) {
  AccountsFile accounts(std::vector<std::pair<std::string, std::string>>{{"alice", "wonder1"}});
  ServerProcess srv;
  ASSERT_TRUE(srv.Start({"--listen", "127.0.0.1:0", "--bots", "--think-ms", "0", "--seed", "5", "--accounts",
                         accounts.path, "--turn-seconds", "20"}));
  int fd = Connect(srv.port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, Login("alice", "wonder1").data(), 272));
  Msg m;
  ASSERT_TRUE(Recv(fd, m));
  ASSERT_EQ(m[3], 18);
  ASSERT_EQ(m[15], 1);
  EXPECT_EQ(m[11], 20);
  const uint8_t tok0 = m[260], tok1 = m[261];
  int mySeat = 0;
  std::set<int> described;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Recv(fd, m));
    ASSERT_EQ(m[3], 20);
    mySeat = m[6] & 15;
    described.insert(m[226] & 15);
  }
  EXPECT_EQ(described.size(), 4u);
  auto send = [&](Msg out) {
    out[6] = static_cast<uint8_t>(mySeat);
    out[260] = tok0;
    out[261] = tok1;
    return SendAll(fd, out.data(), 272);
  };
  Msg ready{};
  ready[3] = 16;
  ready[15] = 1;
  ASSERT_TRUE(send(ready));

  std::vector<uint32_t> hand;
  std::vector<Msg> results;
  uint32_t gameNo = 0;
  int plays = 0, myPlays = 0;
  int tableSingle = 0;  // rank of a single on the table, 99 for anything else
  while (results.size() < 4) {
    ASSERT_TRUE(Recv(fd, m)) << srv.log;
    switch (m[3]) {
      case 1:
        ASSERT_EQ(m[6], mySeat);
        hand.push_back(U32LE(m, 16));
        gameNo = U32LE(m, 268);
        break;
      case 2:
        if (m[6] == mySeat) {
          Msg call{};
          call[3] = 3;
          call[11] = 2;  // decline
          ASSERT_TRUE(send(call));
        }
        break;
      case 6: {
        ++plays;
        if (m[15] == 1 || m[15] == 9 || m[15] == 10) tableSingle = 0;
        if (m[17] > 0) tableSingle = m[17] == 1 && m[18] == 1 ? ((m[22] & 15) == 1 ? m[20] >> 4 : m[21]) : 99;
        if ((m[6] & 15) == mySeat && m[17] > 0) {
          for (int k = 0; k < m[17]; ++k) {
            auto it = std::find_if(hand.begin(), hand.end(),
                                   [&](uint32_t c) { return (c >> 24) == m[23 + 4 * k]; });
            ASSERT_NE(it, hand.end());
            hand.erase(it);
          }
        }
        if ((m[11] & 15) != mySeat || m[15] == 10) break;
        Msg out{};
        out[3] = 7;
        auto key = [](uint32_t c) { return static_cast<int>(c & 0xFFFF); };
        auto rankOf = [](uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); };
        std::sort(hand.begin(), hand.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        uint32_t pick = 0;
        bool play = false;
        if (m[15] == 1 || m[15] == 9) {
          pick = hand.front();  // lead the lowest card as a single
          play = true;
          tableSingle = 0;
        } else if (tableSingle > 0) {
          // Follow a single with the lowest higher single.
          for (uint32_t c : hand)
            if (rankOf(c) > tableSingle) {
              pick = c;
              play = true;
              break;
            }
        }
        if (play) {
          out[15] = 2;
          out[16] = ((pick >> 16) & 15) == 1 ? 1 : 0;  // wild cards selected
          out[17] = 1;
          out[18] = 1;
          out[20] = static_cast<uint8_t>((pick >> 24) & 15);  // a card at its own rank: the nibble
          ++myPlays;
        } else {
          out[15] = 1;  // pass
        }
        ASSERT_TRUE(send(out));
        break;
      }
      case 9:
        results.push_back(m);
        break;
      case 3:
      case 23:
        break;
      default:
        FAIL() << "unexpected message type " << int(m[3]) << " during the game";
    }
  }
  EXPECT_GT(gameNo, 0u);
  EXPECT_GT(myPlays, 0);
  EXPECT_GT(plays, 4);
  std::set<int> seats, ranks;
  uint64_t won = 0, lost = 0;
  for (const Msg& r : results) {
    seats.insert(r[6]);
    ranks.insert(r[60]);
    EXPECT_EQ((r[8] << 24) | (r[9] << 16) | (r[10] << 8) | r[11], 100);
    EXPECT_TRUE(r[62] == 1 || r[62] == 2);
    (r[62] == 1 ? won : lost) += U64LE(r, 71);
    EXPECT_GE(r[79], 1);
    EXPECT_LE(r[79], 40);
    EXPECT_NE(r[83], 0);
    EXPECT_NE(r[84], 0);
    EXPECT_NE(r[116], 0);  // the banner
    EXPECT_LE(r[16], 10);
    if (r[6] == mySeat) {
      EXPECT_EQ(r[16], hand.size());
      for (int j = 0; j < r[16]; ++j)
        EXPECT_NE(std::find(hand.begin(), hand.end(), U32LE(r, 17 + 4 * j)), hand.end());
    }
  }
  EXPECT_EQ(seats, (std::set<int>{1, 2, 4, 8}));
  EXPECT_EQ(ranks, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(won, lost);
  EXPECT_GT(won, 0u);
  // After the records: the end-of-game notice.
  ASSERT_TRUE(Recv(fd, m));
  EXPECT_EQ(m[3], 16);
  EXPECT_EQ(m[15], 0);
  close(fd);
  EXPECT_EQ(srv.Stop(), 0);
  EXPECT_NE(srv.log.find("alice logged in"), std::string::npos);
  EXPECT_EQ(srv.log.find("wonder1"), std::string::npos);  // passwords never logged
}

TEST(ServerE2E, SurvivesGarbageAndAbruptDisconnectsAndReconnects) {
  AccountsFile accounts({{"bob", "builder"}, {"eve", "secret"}});
  ServerProcess srv;
  // The junk below comes in a burst of 30 connections, a third of them
  // failed logins, all from 127.0.0.1: the per-address limits are raised so
  // that they do not turn the logins after it away (their own tests are in
  // tests/unit/server).
  ASSERT_TRUE(srv.Start({"--listen", "127.0.0.1:0", "--bots", "--think-ms", "0", "--seed", "9", "--accounts",
                         accounts.path, "--tables", "2", "--grace-seconds", "30", "--max-per-address", "64",
                         "--login-failures", "100"}));
  std::mt19937 rng(7);
  // Random bytes, half messages and closes, again and again.
  for (int round = 0; round < 30; ++round) {
    int fd = Connect(srv.port);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> junk(rng() % 3000);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    if (round % 3 == 0 && junk.size() > 3) junk[3] = 18;  // a login with garbage in it
    SendAll(fd, junk.data(), junk.size());
    close(fd);
  }
  // A wrong password is refused with 18 / byte 15 = 3, and the connection closed.
  {
    int fd = Connect(srv.port);
    ASSERT_TRUE(SendAll(fd, Login("bob", "builder2").data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    EXPECT_EQ(m[3], 18);
    EXPECT_EQ(m[15], 3);
    EXPECT_FALSE(Recv(fd, m, 2000));
    close(fd);
  }
  // Log in, start a game, drop the connection in the middle of the deal.
  uint32_t gameNo = 0;
  uint8_t bobSeat = 0, bobToken[2] = {};
  {
    int fd = Connect(srv.port);
    ASSERT_TRUE(SendAll(fd, Login("bob", "builder").data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    ASSERT_EQ(m[15], 1);
    bobToken[0] = m[260];
    bobToken[1] = m[261];
    Msg ready{};
    ready[3] = 16;
    ready[15] = 1;
    ready[260] = m[260];
    ready[261] = m[261];
    ASSERT_TRUE(Recv(fd, m));
    ready[6] = m[6];
    bobSeat = m[6];
    ASSERT_TRUE(SendAll(fd, ready.data(), 272));
    while (Recv(fd, m) && m[3] != 1) {
    }
    gameNo = U32LE(m, 268);
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
  // The same account cannot log in a second time while its seat is kept...
  {
    int fd = Connect(srv.port);
    ASSERT_TRUE(SendAll(fd, Login("bob", "builder").data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    EXPECT_EQ(m[15], 2);
    close(fd);
  }
  // ...a reconnection with the wrong game number is refused...
  {
    int fd = Connect(srv.port);
    Msg r = Login("bob", "builder", 28);
    r[268] = static_cast<uint8_t>(gameNo + 1);
    ASSERT_TRUE(SendAll(fd, r.data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    EXPECT_EQ(m[3], 29);
    EXPECT_NE(m[15], 1);
    close(fd);
  }
  // ...and the right one is accepted, followed by what was missed.
  {
    int fd = Connect(srv.port);
    Msg r = Login("bob", "builder", 28);
    r[268] = static_cast<uint8_t>(gameNo & 0xFF);
    r[269] = static_cast<uint8_t>(gameNo >> 8);
    ASSERT_TRUE(SendAll(fd, r.data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    EXPECT_EQ(m[3], 29);
    EXPECT_EQ(m[15], 1);
    // The session goes on with the old token: a chat line comes back.
    Msg chat{};
    chat[3] = 19;
    chat[6] = bobSeat;
    std::memcpy(&chat[16], "hi", 2);
    chat[260] = bobToken[0];
    chat[261] = bobToken[1];
    ASSERT_TRUE(SendAll(fd, chat.data(), 272));
    bool echoed = false;
    while (!echoed && Recv(fd, m, 5000)) echoed = m[3] == 19 && m[16] == 'h' && m[6] == bobSeat;
    EXPECT_TRUE(echoed);
    close(fd);
  }
  // The server is still serving: another player logs in at once.
  {
    int fd = Connect(srv.port);
    ASSERT_TRUE(SendAll(fd, Login("eve", "secret").data(), 272));
    Msg m;
    ASSERT_TRUE(Recv(fd, m));
    EXPECT_EQ(m[3], 18);
    EXPECT_EQ(m[15], 1);
    close(fd);
  }
  EXPECT_EQ(srv.Stop(), 0);
  EXPECT_EQ(srv.log.find("builder"), std::string::npos);
}

// A host inviting friends: `--add-accounts FILE` reads names from standard
// input (blanks around a name, blank lines and '#' lines skipped), prints
// "NAME PASSWORD" for each and stores only hashes the printed passwords
// pass. A list with a name the file has already adds nothing and prints no
// password.
TEST(ServerE2E, AddAccountsPrintsEachNameWithItsPasswordOrAddsNone) {
  char tmpl[] = "/tmp/tarnel-add-accounts-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, file = dir + "/accounts.txt";
  auto run = [&](const std::string& input) {
    return tarnel_test::RunCommand("printf '" + input + "' | '" + Bin("tarnel-server") + "' --add-accounts '" +
                                   file + "'");
  };
  auto slurp = [&] {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };

  const auto added = run("  ann \\n\\n# friends from work\\nben\\n");
  ASSERT_EQ(added.status, 0) << added.out;
  std::istringstream lines(added.out);
  std::vector<std::pair<std::string, std::string>> printed;
  for (std::string name, password; lines >> name >> password;) printed.emplace_back(name, password);
  ASSERT_EQ(printed.size(), 2u) << added.out;
  EXPECT_EQ(printed[0].first, "ann");
  EXPECT_EQ(printed[1].first, "ben");
  std::string error;
  auto accounts = server::Accounts::Load(file, &error);
  ASSERT_TRUE(accounts) << error;
  EXPECT_EQ(accounts->size(), 2u);
  const std::string stored = slurp();
  for (const auto& [name, password] : printed) {
    EXPECT_EQ(password.size(), 16u);
    EXPECT_TRUE(accounts->Check(name, password)) << name;
    EXPECT_EQ(stored.find(password), std::string::npos);
  }
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto refused = run("cy\\nann\\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(slurp(), stored);
  EXPECT_EQ(run("# nobody\\n\\n").status, 1);  // no names: nothing to add
  EXPECT_EQ(slurp(), stored);
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
