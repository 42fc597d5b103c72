// The network layer over socket pairs: framing of split and joined messages,
// the login, the session token, and the messages kept for a dropped player
// until he reconnects.
#include "server/engine/server.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using server::Msg;

struct ServerNet : ::testing::Test {
  std::unique_ptr<server::Server> srv;
  std::vector<std::string> log;
  // The server's clock, when a test moves it itself.
  std::function<int64_t()> clock;

  void SetUp() override {
    server::Accounts acc;
    crypt_data data{};
    const std::string hash = crypt_r("pw", "$5$rounds=1000$testsalt$", &data);
    for (const char* name : {"amy", "bo", "cy", "di", "ed"}) acc.AddHash(name, hash);
    server::ServerOptions opt;
    opt.bots = true;
    opt.settings.thinkMs = 0;
    opt.clock = clock;
    srv = std::make_unique<server::Server>(opt, std::move(acc),
                                           [this](const std::string& l) { log.push_back(l); });
  }
  // A client end connected to the server; with `room`, the server's end
  // holds only that many bytes the client has not read (the kernel's
  // smallest buffer at least).
  int Connect(int room = 0) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    if (room > 0) {
      EXPECT_EQ(setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    }
    srv->Adopt(sv[0], "test");
    return sv[1];
  }
  // Logs amy in on `fd` and reads the reply and the four player records;
  // returns her seat byte.
  uint8_t LogIn(int fd) {
    const Msg login = Login();
    EXPECT_EQ(send(fd, login.data(), 272, 0), 272);
    const auto got = Read(fd);
    EXPECT_EQ(got.size(), 5u);
    return got.size() > 1 ? got[1][6] : 0;
  }
  // Reads what has arrived without waiting; true once the server closed.
  static bool Drain(int fd, std::vector<uint8_t>& bytes) {
    uint8_t buf[65536];
    for (;;) {
      const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (r > 0) {
        bytes.insert(bytes.end(), buf, buf + r);
        continue;
      }
      return r == 0;
    }
  }
  // The notices among whole messages, as their texts.
  static std::vector<std::string> Notices(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 272 <= bytes.size(); at += 272) {
      Msg m;
      std::memcpy(m.data(), &bytes[at], 272);
      if (m[3] == server::kServerNotice) out.push_back(server::GetField(m, 16, 200));
    }
    return out;
  }
  std::vector<Msg> Read(int fd) {
    for (int i = 0; i < 3; ++i) srv->RunOnce(0);
    std::vector<uint8_t> bytes;
    uint8_t buf[8192];
    ssize_t r;
    while ((r = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) bytes.insert(bytes.end(), buf, buf + r);
    EXPECT_EQ(bytes.size() % 272, 0u);
    std::vector<Msg> out(bytes.size() / 272);
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(out[i].data(), &bytes[i * 272], 272);
    return out;
  }
  static Msg Login(uint8_t type = server::kLogin, const char* pw = "pw", const char* name = "amy") {
    Msg m = server::NewMsg(type);
    m[14] = 1;
    std::memcpy(&m[16], name, std::strlen(name));
    std::memcpy(&m[32], pw, std::strlen(pw));
    return m;
  }
};

TEST_F(ServerNet, FramesSplitAndJoinedMessages) {
  int fd = Connect();
  const Msg login = Login();
  // 1 + 271 bytes: nothing until the message is whole.
  ASSERT_EQ(send(fd, login.data(), 1, 0), 1);
  EXPECT_TRUE(Read(fd).empty());
  ASSERT_EQ(send(fd, login.data() + 1, 271, 0), 271);
  auto got = Read(fd);
  ASSERT_EQ(got.size(), 5u);  // the login reply and four player records
  EXPECT_EQ(got[0][3], server::kLogin);
  EXPECT_EQ(got[0][15], 1);
  const uint8_t seat = got[1][6];
  // Two messages in one write, the second split 136 + 136 over two writes:
  // a chat line, a keep-alive, and a chat line again.
  Msg chat = server::NewMsg(server::kChat);
  chat[6] = seat;
  chat[16] = 'x';
  chat[260] = got[0][260];
  chat[261] = got[0][261];
  Msg keep = server::NewMsg(server::kKeepAlive);
  keep[6] = seat;
  keep[260] = got[0][260];
  keep[261] = got[0][261];
  std::vector<uint8_t> two(chat.begin(), chat.end());
  two.insert(two.end(), keep.begin(), keep.begin() + 136);
  ASSERT_EQ(send(fd, two.data(), two.size(), 0), static_cast<ssize_t>(two.size()));
  got = Read(fd);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], server::kChat);
  std::vector<uint8_t> rest(keep.begin() + 136, keep.end());
  rest.insert(rest.end(), chat.begin(), chat.end());
  ASSERT_EQ(send(fd, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
  got = Read(fd);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], server::kChat);
  EXPECT_EQ(srv->stats().invalidFrames, 0);
  // Without the token the same chat line is ignored and counted.
  chat[260] ^= 0xFF;
  ASSERT_EQ(send(fd, chat.data(), 272, 0), 272);
  EXPECT_TRUE(Read(fd).empty());
  EXPECT_EQ(srv->stats().invalidFrames, 1);
  close(fd);
}

TEST_F(ServerNet, OperatorCommandsReachThePlayer) {
  int fd = Connect();
  Msg login = Login();
  ASSERT_EQ(send(fd, login.data(), 272, 0), 272);
  ASSERT_EQ(Read(fd).size(), 5u);
  srv->Command("gold amy -120");
  srv->Command("notice amy 服务器将在5分钟后维护");
  srv->Command("gold nobody 5");
  auto got = Read(fd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][3], server::kOwnGold);
  EXPECT_EQ(got[0][16], 1);
  EXPECT_EQ(server::GetU64LE(got[0], 17), 120u);
  EXPECT_EQ(got[1][3], server::kServerNotice);
  EXPECT_EQ(server::FromGbk(server::GetField(got[1], 16, 200)), "服务器将在5分钟后维护");
  EXPECT_EQ(srv->table(0).seat(srv->table(0).FindSeat("amy")).player->gold, 50000u - 120u);
  close(fd);
}

// The operator's other lines: gold given, a notice to every player, the
// status lines, a command it does not know, and quit, which ends Run.
TEST_F(ServerNet, OperatorStatusNoticeToAllGiftAndQuit) {
  int fd = Connect();
  LogIn(fd);
  srv->Command("gold amy 300");
  srv->Command("notice * 今晚十点重启");
  srv->Command("restart now");
  srv->Command("status");
  auto got = Read(fd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][3], server::kOwnGold);
  EXPECT_EQ(got[0][16], 0);  // a gain
  EXPECT_EQ(server::GetU64LE(got[0], 17), 300u);
  EXPECT_EQ(got[1][3], server::kServerNotice);
  EXPECT_EQ(server::FromGbk(server::GetField(got[1], 16, 200)), "今晚十点重启");
  EXPECT_EQ(srv->table(0).seat(srv->table(0).FindSeat("amy")).player->gold, 50300u);
  auto has = [&](const std::string& prefix) {
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(has("gold amy"), "gold amy 300");
  EXPECT_EQ(has("unknown command"), "unknown command: restart");
  const std::string table = has("table 0 waiting");
  EXPECT_EQ(table.rfind("table 0 waiting, last game 0: amy(50300) ", 0), 0u) << table;
  EXPECT_EQ(has("connections:"),
            "connections: 1 open from 1 addresses; 0 refused at accept, 0 logins refused by the throttle, 0 closed "
            "by a time-out");
  EXPECT_FALSE(srv->QuitRequested());
  srv->Command("quit");
  EXPECT_TRUE(srv->QuitRequested());
  srv->Run(nullptr);  // returns at once
  close(fd);
}

// Four players fill the table's seats (the bots make room); a fifth finds
// no seat: refused with byte 15 = 2 and the connection closed.
TEST_F(ServerNet, AFifthPlayerFindsNoSeat) {
  std::vector<int> fds;
  for (const char* name : {"amy", "bo", "cy", "di"}) {
    fds.push_back(Connect());
    const Msg login = Login(server::kLogin, "pw", name);
    ASSERT_EQ(send(fds.back(), login.data(), 272, 0), 272);
    const auto got = Read(fds.back());
    ASSERT_FALSE(got.empty()) << name;
    EXPECT_EQ(got[0][15], 1) << name;
  }
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(srv->table(0).seat(s).human) << s;
  int late = Connect();
  const Msg login = Login(server::kLogin, "pw", "ed");
  ASSERT_EQ(send(late, login.data(), 272, 0), 272);
  const auto got = Read(late);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], server::kLogin);
  EXPECT_EQ(got[0][15], 2);
  EXPECT_NE(std::find(log.begin(), log.end(), "connection 5: no seat for ed"), log.end());
  std::vector<uint8_t> rest;
  EXPECT_TRUE(Drain(late, rest));
  EXPECT_EQ(srv->table(0).FindSeat("ed"), -1);
  for (int fd : fds) close(fd);
  close(late);
}

// A client that reads slowly: what the kernel cannot take waits in the
// server and goes out as the client reads, every message whole and in order.
TEST_F(ServerNet, ASlowReaderGetsEveryMessageInOrderOnceItReads) {
  int fd = Connect(4096);
  LogIn(fd);
  constexpr int kNotices = 3000;  // some 800 kB, far more than the kernel holds
  std::vector<std::string> sent;
  for (int i = 0; i < kNotices; ++i) {
    sent.push_back("n" + std::to_string(i));
    srv->Command("notice amy " + sent.back());
    if (i % 100 == 99) srv->RunOnce(0);
  }
  std::vector<uint8_t> bytes;
  ASSERT_FALSE(Drain(fd, bytes));
  ASSERT_LT(Notices(bytes).size(), static_cast<size_t>(kNotices)) << "the kernel took everything at once";
  for (int round = 0; round < 100000 && Notices(bytes).size() < kNotices; ++round) {
    srv->RunOnce(0);
    ASSERT_FALSE(Drain(fd, bytes));
  }
  EXPECT_EQ(bytes.size() % 272, 0u);
  EXPECT_EQ(Notices(bytes), sent);
  EXPECT_EQ(srv->stats().invalidFrames, 0);
  close(fd);
}

// A client that stops reading altogether: past 4 MB waiting it is dropped,
// at once and with nothing queued after the cut, and its seat is kept for
// its return as for any drop.
TEST_F(ServerNet, AClientThatStopsReadingIsDroppedAndKeepsItsSeat) {
  int fd = Connect(4096);
  LogIn(fd);
  std::vector<uint8_t> bytes;
  ASSERT_FALSE(Drain(fd, bytes));
  bytes.clear();
  // 16,000 notices of 272 bytes: past the 4 MB limit within a round.
  for (int i = 0; i < 16000; ++i) {
    srv->Command("notice amy n" + std::to_string(i));
    if (i % 1000 == 999) srv->RunOnce(0);
  }
  srv->RunOnce(0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "connection 1 does not read; dropping it"), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "connection 1 closed: done"), log.end());
  const server::Seat& amy = srv->table(0).seat(srv->table(0).FindSeat("amy"));
  EXPECT_TRUE(amy.human);
  EXPECT_FALSE(amy.connected);
  // What the kernel held arrives, then the end: no message begins after the cut.
  bool closed = false;
  for (int round = 0; round < 100 && !closed; ++round) {
    closed = Drain(fd, bytes);
    srv->RunOnce(0);
  }
  EXPECT_TRUE(closed);
  const auto notices = Notices(bytes);
  ASSERT_FALSE(notices.empty());
  for (size_t k = 0; k < notices.size(); ++k) ASSERT_EQ(notices[k], "n" + std::to_string(k));
  EXPECT_LT(bytes.size(), 272u * 2000);
  close(fd);
}

// A connection closing with messages the peer does not read (here a player
// who left and stopped reading) is not kept waiting for long.
struct ServerNetOnItsClock : ServerNet {
  int64_t now = 0;
  void SetUp() override {
    clock = [this] { return now; };
    ServerNet::SetUp();
  }
};

TEST_F(ServerNetOnItsClock, LastMessagesNotReadAreWaitedForTenSeconds) {
  int fd = Connect(4096);
  const uint8_t seat = LogIn(fd);
  for (int i = 0; i < 200; ++i) srv->Command("notice amy n" + std::to_string(i));
  srv->RunOnce(0);
  Msg leave = server::NewMsg(server::kTableNotice);
  leave[6] = seat;
  leave[15] = 0;
  ASSERT_EQ(send(fd, leave.data(), 272, 0), 272);
  srv->RunOnce(0);
  EXPECT_EQ(srv->table(0).FindSeat("amy"), -1);
  auto closed = [&] {
    return std::find_if(log.begin(), log.end(), [](const std::string& l) {
             return l.rfind("connection 1 closed", 0) == 0;
           }) != log.end();
  };
  now = 9999;
  srv->RunOnce(0);
  EXPECT_FALSE(closed());
  now = 10000;
  srv->RunOnce(0);
  EXPECT_NE(std::find(log.begin(), log.end(), "connection 1 closed: last messages not read within 10 s"), log.end());
  close(fd);
}

TEST_F(ServerNet, DroppedPlayerGetsWhatHeMissedAfterReconnecting) {
  int fd = Connect();
  Msg login = Login();
  ASSERT_EQ(send(fd, login.data(), 272, 0), 272);
  auto got = Read(fd);
  ASSERT_FALSE(got.empty());
  const uint8_t t0 = got[0][260], t1 = got[0][261];
  close(fd);
  srv->RunOnce(0);
  srv->Command("say 欢迎");
  // A wrong password is refused even while the seat is kept.
  int bad = Connect();
  Msg r = Login(server::kReconnect, "nope");
  ASSERT_EQ(send(bad, r.data(), 272, 0), 272);
  got = Read(bad);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], server::kReconnectReply);
  EXPECT_EQ(got[0][15], 0);
  close(bad);

  int again = Connect();
  r = Login(server::kReconnect);  // game number 0: no game has started yet
  ASSERT_EQ(send(again, r.data(), 272, 0), 272);
  got = Read(again);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][3], server::kReconnectReply);
  EXPECT_EQ(got[0][15], 1);
  EXPECT_EQ(got[1][3], server::kChat);
  EXPECT_EQ(got[1][6], 0);
  EXPECT_EQ(server::FromGbk(server::GetField(got[1], 16, 200)), "欢迎");
  // The same token as before the drop.
  EXPECT_EQ(got[1][260], t0);
  EXPECT_EQ(got[1][261], t1);
  close(again);
  for (const auto& l : log) EXPECT_EQ(l.find("pw"), std::string::npos) << l;
}

}  // namespace
