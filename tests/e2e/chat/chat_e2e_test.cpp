// A line typed in Chinese into the real tarnel and sent with Enter, and a
// whisper started from an avatar, as a second player at the same table (a
// raw socket in this test) receives them byte for byte; a system line from
// the server's console on tarnel's ticker and in its history.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/e2e_harness.h"

namespace {

using e2e::json;
using Msg = std::array<uint8_t, 272>;

// The second player: logs in and collects every chat message it is sent.
class RawPlayer {
 public:
  ~RawPlayer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Login(int port, const std::string& name, const std::string& password) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    Msg m{};
    m[3] = 18;
    m[14] = 1;
    std::memcpy(&m[16], name.data(), name.size());
    std::memcpy(&m[32], password.data(), password.size());
    return ::send(fd_, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
  }
  // Reads what has arrived, without waiting.
  void Poll() {
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      uint8_t buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      pending_.insert(pending_.end(), buf, buf + n);
    }
    while (pending_.size() >= 272) {
      Msg m{};
      std::copy(pending_.begin(), pending_.begin() + 272, m.begin());
      pending_.erase(pending_.begin(), pending_.begin() + 272);
      if (m[3] == 18) seated = m[15] == 1;
      if (m[3] == 20 && ownSeat == 0) ownSeat = m[6] & 15;
      if (m[3] == 19) chat.push_back(m);
    }
  }
  bool seated = false;
  int ownSeat = 0;
  std::vector<Msg> chat;

 private:
  int fd_ = -1;
  std::vector<uint8_t> pending_;
};

class ChatE2E : public e2e::BotTableTest {
 protected:
  ChatE2E() : BotTableTest("tarnel-chat-e2e", TARNEL_BIN_DIR) {
    pollMs_ = 50;
    keepServerInput_ = true;
  }

  std::vector<std::string> Items(const json& dump, const std::string& form, const std::string& widget) {
    const json* w = e2e::FindWidget(dump, form, widget);
    std::vector<std::string> out;
    if (w && (*w)["items"].is_array())
      for (const json& i : (*w)["items"]) out.push_back(i.get<std::string>());
    return out;
  }
  bool Has(const std::vector<std::string>& items, const std::string& text) {
    for (const auto& i : items)
      if (i.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ChatE2E, TypedLineWhisperAndServerLineReachTheirPlayers) {
  e2e::Child add;
  ASSERT_TRUE(add.Start({Bin("tarnel-server"), "--add-account", dir_ + "/accounts", "bob"}, {}, "pw67890\n"));
  ASSERT_EQ(add.Wait(), 0);
  add.Stop();
  StartServer(20, 31);
  if (HasFatalFailure()) return;
  RawPlayer bob;
  ASSERT_TRUE(bob.Login(port_, "bob", "pw67890"));
  ASSERT_TRUE(Until(
      [&] {
        bob.Poll();
        return bob.seated && bob.ownSeat != 0;
      },
      10000))
      << server_.Log();
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;

  // Seated, with bob's record in: his position is the one holding his
  // nickname.
  std::string bobTou;
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        if (!s.value("g_bSeated", false) || !s.contains("userinfo")) return false;
        for (int p = 1; p <= 3; ++p)
          if (s["userinfo"][p].value("nickname", std::string()) == "bob")
            bobTou = "Tou(" + std::to_string(p) + ")";
        return !bobTou.empty();
      },
      30000))
      << server_.Log();
  const json state = automation_.Request({{"cmd", "state"}});
  const int aliceSeat = state["custom"][0]["seat"].get<int>();

  // A Chinese line through the input method, sent with Enter.
  ASSERT_TRUE(automation_.Ok({{"cmd", "text"}, {"widget", "Chat"}, {"text", "大家好，我是爱丽丝"}}));
  ASSERT_TRUE(automation_.Ok({{"cmd", "key"}, {"widget", "Chat"}, {"key", "Enter"}}));
  ASSERT_TRUE(Until(
      [&] {
        bob.Poll();
        return !bob.chat.empty();
      },
      10000))
      << server_.Log();
  Msg m = bob.chat[0];
  const std::string line = platform::Utf8ToGbk("alice说道： 大家好，我是爱丽丝");
  EXPECT_EQ(m[6], aliceSeat);
  EXPECT_EQ(m[11], 0);
  EXPECT_EQ(std::string(m.begin() + 16, m.begin() + 16 + static_cast<long>(line.size())), line);
  for (size_t i = 16 + line.size(); i < 260; ++i) {
    ASSERT_EQ(m[i], 0) << i;
  }

  // The line comes back to alice's table with 你.
  ASSERT_TRUE(Until(
      [&] {
        return Has(Items(automation_.Request({{"cmd", "dump"}}), "Talk", "Text1"),
                   "你说道： 大家好，我是爱丽丝");
      },
      10000));

  // A whisper from bob's avatar, after the Enter rate limit is over.
  ::usleep(900 * 1000);
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", bobTou}}));
  ASSERT_TRUE(automation_.Ok({{"cmd", "text"}, {"widget", "Chat"}, {"text", "ok"}}));
  ASSERT_TRUE(automation_.Ok({{"cmd", "key"}, {"widget", "Chat"}, {"key", "Enter"}}));
  ASSERT_TRUE(Until(
      [&] {
        bob.Poll();
        return bob.chat.size() >= 2;
      },
      10000))
      << server_.Log();
  m = bob.chat[1];
  EXPECT_EQ(m[6], aliceSeat);
  EXPECT_EQ(m[11], bob.ownSeat);
  EXPECT_EQ(m[16], 'o');
  EXPECT_EQ(m[17], 'k');
  EXPECT_EQ(m[18], 0);
  ASSERT_TRUE(Until(
      [&] {
        return Has(Items(automation_.Request({{"cmd", "dump"}}), "Talk", "Text1"), "你对bob说道： ok");
      },
      10000));

  // A system line from the server's console, on the ticker.
  ASSERT_TRUE(server_.Write("say 系统公告：欢迎来到演示房间\n"));
  ASSERT_TRUE(Until(
      [&] {
        const json dump = automation_.Request({{"cmd", "dump"}});
        return Has(Items(dump, "MainForm", "Sysmsg(0)"), "系统公告：欢迎来到演示房间") ||
               Has(Items(dump, "MainForm", "Sysmsg(1)"), "系统公告：欢迎来到演示房间");
      },
      10000))
      << server_.Log();
  bob.Poll();
  EXPECT_EQ(server_.Count("refused"), 0) << server_.Log();
}

}  // namespace
