// The network layer over socket pairs: framing of split and joined messages,
// the login, the session token, and the messages kept for a dropped player
// until he reconnects.
#include "server/engine/server.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using server::Msg;

struct ServerNet : ::testing::Test {
  std::unique_ptr<server::Server> srv;
  std::vector<std::string> log;

  void SetUp() override {
    server::Accounts acc;
    crypt_data data{};
    acc.AddHash("amy", crypt_r("pw", "$5$rounds=1000$testsalt$", &data));
    server::ServerOptions opt;
    opt.bots = true;
    opt.settings.thinkMs = 0;
    srv = std::make_unique<server::Server>(opt, std::move(acc),
                                           [this](const std::string& l) { log.push_back(l); });
  }
  // A client end connected to the server.
  int Connect() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    srv->Adopt(sv[0], "test");
    return sv[1];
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
  static Msg Login(uint8_t type = server::kLogin, const char* pw = "pw") {
    Msg m = server::NewMsg(type);
    m[14] = 1;
    std::memcpy(&m[16], "amy", 3);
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
