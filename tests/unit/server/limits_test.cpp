// The limits of a server anyone can reach, over real TCP on loopback with the
// server on a virtual clock: each case is a script of client actions at given
// times and the exact session lines the server must log, each at the time it
// acts. 127.0.0.1 and 127.0.0.2 (both loopback on Linux) stand for two
// machines. Every case runs the documented defaults except where its limits
// say otherwise.
#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/engine/server.h"

namespace {

using server::Msg;

struct Step {
  enum Kind {
    Connect,  // `who` connects from address `arg`
    Login,    // `who` sends a login, `arg` = "NAME PASSWORD"
    Half,     // `who` sends the first 136 bytes of a keep-alive
    Rest,     // `who` sends the other 136
    Byte,     // `who` sends one byte of a keep-alive
    Keep,     // `who` sends a whole keep-alive (with his token and seat)
    Open,     // `who`'s connection is still open
    Closed,   // `who`'s connection was closed or refused
    Reply,    // `who`'s login reply has byte 15 = `value`
    Reconnect,  // `who` sends a reconnection (type 28), `arg` = "NAME PASSWORD"
    Rejoined,   // `who`'s reconnection reply (type 29) has byte 15 = `value`
    Garbage,    // `who` sends `value` whole messages of a type nobody sends
  };
  int64_t at;
  Kind kind;
  std::string who;
  std::string arg = {};
  int value = 0;
};

struct Line {
  int64_t at;
  std::string text;
  bool operator==(const Line& o) const { return at == o.at && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << l.at << " ms: " << l.text;
}

struct LimitCase {
  const char* name;
  std::function<void(server::Limits&)> limits;
  std::vector<Step> steps;
  std::vector<Line> expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

// A client: its socket, what it has read, its token and seat once seated.
struct Client {
  int fd = -1;
  std::vector<uint8_t> in;
  uint8_t token[2] = {0, 0};
  uint8_t seat = 0;
  bool gone = false;
  ~Client() {
    if (fd >= 0) close(fd);
  }
  // Reads what is there; notes the token, the seat and the end of the stream.
  void Drain() {
    uint8_t buf[8192];
    for (;;) {
      const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (r > 0) {
        const size_t before = in.size() / 272;
        in.insert(in.end(), buf, buf + r);
        for (size_t k = before; k < in.size() / 272; ++k) {
          const uint8_t* m = &in[k * 272];
          if (m[3] == server::kLogin && m[15] == 1) std::memcpy(token, m + 260, 2);
          if (m[3] == server::kPlayerInfo && seat == 0) seat = m[6];
        }
        continue;
      }
      if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) gone = true;
      return;
    }
  }
};

class ServerLimits : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
    server::Accounts acc;
    crypt_data data{};
    // A cheap method: the cases are about the limits, not the hashing.
    acc.AddHash("amy", crypt_r("pw-amy", "$5$rounds=1000$limitsalt$", &data));
    acc.AddHash("bo", crypt_r("pw-bo", "$5$rounds=1000$limitsalt$", &data));
    server::ServerOptions opt;
    opt.host = "127.0.0.1";
    opt.port = 0;
    opt.bots = true;
    opt.settings.thinkMs = 0;
    opt.settings.readyMs = 0;  // no game starts by itself: a seat stays free for the next login
    if (GetParam().limits) GetParam().limits(opt.limits);
    opt.clock = [this] { return now_; };
    srv_ = std::make_unique<server::Server>(opt, std::move(acc), [this](const std::string& l) {
      log_.push_back({now_, l});
    });
    std::string error;
    ASSERT_TRUE(srv_->Listen(&error)) << error;
  }

  void TearDown() override {
    if (HasFailure())
      for (const Line& l : log_) std::cerr << l << "\n";
  }

  // Moves the clock to `to`, stopping at every time something is due so
  // that each limit acts (and is logged) at its own time.
  void AdvanceTo(int64_t to) {
    ASSERT_GE(to, now_);
    while (now_ < to) {
      now_ = std::min(to, std::max(now_ + 1, srv_->NextDeadline()));
      srv_->RunOnce(0);
    }
    srv_->RunOnce(0);
  }

  void Run(const Step& s) {
    Client& c = clients_[s.who];
    auto send = [&](const uint8_t* p, size_t n) {
      ASSERT_EQ(::send(c.fd, p, n, MSG_NOSIGNAL), static_cast<ssize_t>(n)) << s.who << " at " << s.at << ": "
                                                                         << std::strerror(errno);
      srv_->RunOnce(0);
    };
    auto keepAlive = [&] {
      Msg m = server::NewMsg(server::kKeepAlive);
      m[6] = c.seat;
      std::memcpy(&m[260], c.token, 2);
      return m;
    };
    switch (s.kind) {
      case Step::Connect: {
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Every write goes out at once: the clock the server reads is not the
        // one the kernel's delayed acknowledgement waits on.
        int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, s.arg.c_str(), &from.sin_addr), 1);
        ASSERT_EQ(bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << s.arg;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(srv_->port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On loopback the handshake is over before the server accepts; a
        // refused connection is reset right after.
        ASSERT_EQ(connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);
        srv_->RunOnce(0);
        break;
      }
      case Step::Login:
      case Step::Reconnect: {
        Msg m = server::NewMsg(s.kind == Step::Login ? server::kLogin : server::kReconnect);
        m[14] = 1;
        const auto space = s.arg.find(' ');
        server::PutField(m, 16, 16, s.arg.substr(0, space));
        server::PutField(m, 32, 16, s.arg.substr(space + 1));
        send(m.data(), m.size());
        srv_->RunOnce(0);
        break;
      }
      case Step::Half:
      case Step::Rest: {
        const Msg m = keepAlive();
        send(m.data() + (s.kind == Step::Half ? 0 : 136), 136);
        break;
      }
      case Step::Byte: {
        const Msg m = keepAlive();
        send(m.data(), 1);  // four bytes in all: the message is never completed
        break;
      }
      case Step::Keep: {
        const Msg m = keepAlive();
        send(m.data(), m.size());
        break;
      }
      case Step::Open:
        c.Drain();
        EXPECT_FALSE(c.gone) << s.who << " at " << s.at;
        break;
      case Step::Closed:
        c.Drain();
        EXPECT_TRUE(c.gone) << s.who << " at " << s.at;
        break;
      case Step::Reply:
      case Step::Rejoined:
        c.Drain();
        ASSERT_GE(c.in.size(), 272u) << s.who << " at " << s.at;
        EXPECT_EQ(c.in[3], s.kind == Step::Reply ? server::kLogin : server::kReconnectReply);
        EXPECT_EQ(c.in[15], s.value) << s.who << " at " << s.at;
        break;
      case Step::Garbage: {
        const Msg m = server::NewMsg(77);
        for (int i = 0; i < s.value && !HasFatalFailure(); ++i) send(m.data(), m.size());
        break;
      }
    }
  }

  // The session lines: what the limits, the logins and the seats say.
  // (Accepted connections name a port the system picked; the table's own
  // game lines do not concern the limits.)
  std::vector<Line> SessionLines() const {
    std::vector<Line> out;
    for (const Line& l : log_) {
      const bool accepted = l.text.rfind("connection ", 0) == 0 && l.text.find(" from 127.") != std::string::npos;
      const bool table = l.text.rfind("table ", 0) == 0;
      const bool seatLine = l.text.find(" sits at seat ") != std::string::npos ||
                            l.text.find(" dropped; seat kept") != std::string::npos;
      if (!accepted && (!table || seatLine)) out.push_back(l);
    }
    return out;
  }

  int64_t now_ = 0;
  std::unique_ptr<server::Server> srv_;
  std::vector<Line> log_;
  std::map<std::string, Client> clients_;
};

TEST_P(ServerLimits, ActAtTheirTimeWithTheirLine) {
  for (const Step& s : GetParam().steps) {
    AdvanceTo(s.at);
    Run(s);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(SessionLines(), GetParam().expected);
}

// The login script of one connection refused for a wrong password.
std::vector<Step> Wrong(int64_t at, const std::string& who, const std::string& from) {
  return {{at, Step::Connect, who, from}, {at, Step::Login, who, "amy bad"}, {at, Step::Reply, who, {}, 3}};
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What the server logs for Wrong() at 0, 1000, ... 4000 from 127.0.0.2: the
// fifth failure throttles the address.
std::vector<Line> FiveFailures() {
  std::vector<Line> out;
  for (int k = 1; k <= 5; ++k) {
    const int64_t at = (k - 1) * 1000;
    const std::string conn = "connection " + std::to_string(k);
    out.push_back({at, conn + ": login refused for 'amy'"});
    if (k == 5) out.push_back({at, "127.0.0.2: 5 failed logins within 60 s; its logins are refused for 60 s"});
    out.push_back({at, conn + " closed: done"});
  }
  return out;
}

std::vector<Line> JoinLines(std::vector<Line> first, const std::vector<Line>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const LimitCase kCases[] = {
    {"FailuresFromOneAddressThenSuccessFromAnother",
     {},
     Join({Wrong(0, "w1", "127.0.0.2"), Wrong(1000, "w2", "127.0.0.2"), Wrong(2000, "w3", "127.0.0.2"),
           Wrong(3000, "w4", "127.0.0.2"), Wrong(4000, "w5", "127.0.0.2"),
           {
               // The right password from the throttled address is not even checked.
               {5000, Step::Connect, "t1", "127.0.0.2"},
               {5000, Step::Login, "t1", "amy pw-amy"},
               {5000, Step::Reply, "t1", {}, 2},
               // From the other address the same account logs in.
               {6000, Step::Connect, "amy", "127.0.0.1"},
               {6000, Step::Login, "amy", "amy pw-amy"},
               {6000, Step::Reply, "amy", {}, 1},
               // One millisecond before the minute is over, and at its end.
               {63999, Step::Connect, "t2", "127.0.0.2"},
               {63999, Step::Login, "t2", "bo pw-bo"},
               {63999, Step::Reply, "t2", {}, 2},
               {64000, Step::Connect, "bo", "127.0.0.2"},
               {64000, Step::Login, "bo", "bo pw-bo"},
               {64000, Step::Reply, "bo", {}, 1},
               {64000, Step::Open, "amy"},
           }}),
     JoinLines(FiveFailures(), {
      {5000, "connection 6: login refused for 'amy' unchecked: 127.0.0.2 is throttled for 59 s more"},
      {5000, "connection 6 closed: done"},
      {6000, "connection 7: amy logged in, table 0 seat 0"},
      {6000, "table 0: amy sits at seat 0"},
      {63999, "connection 8: login refused for 'bo' unchecked: 127.0.0.2 is throttled for 1 s more"},
      {63999, "connection 8 closed: done"},
      {64000, "connection 9: bo logged in, table 0 seat 1"},
      {64000, "table 0: bo sits at seat 1"}})},

    // A reconnection from a throttled address is no way round the throttle:
    // refused unchecked as well, the right password included.
    {"ThrottledAddressCannotReconnectEither",
     {},
     Join({Wrong(0, "w1", "127.0.0.2"), Wrong(1000, "w2", "127.0.0.2"), Wrong(2000, "w3", "127.0.0.2"),
           Wrong(3000, "w4", "127.0.0.2"), Wrong(4000, "w5", "127.0.0.2"),
           {{10000, Step::Connect, "r1", "127.0.0.2"},
            {10000, Step::Reconnect, "r1", "amy pw-amy"},
            {10000, Step::Rejoined, "r1", {}, 0},
            {10000, Step::Closed, "r1"}}}),
     JoinLines(FiveFailures(), {
      {10000, "connection 6: reconnection refused for 'amy' unchecked: 127.0.0.2 is throttled for 54 s more"},
      {10000, "connection 6 closed: done"}})},

    // Nonsense is ignored, and logged now and then, up to a thousand
    // messages; the thousandth closes the connection.
    {"AThousandInvalidMessagesCloseTheConnection",
     {},
     {{0, Step::Connect, "junk", "127.0.0.2"},
      {0, Step::Garbage, "junk", {}, 999},
      {0, Step::Open, "junk"},
      {0, Step::Garbage, "junk", {}, 1},
      {0, Step::Closed, "junk"}},
     [] {
       std::vector<Line> lines{{0, "connection 1: ignored message before login (1)"}};
       for (int n = 100; n <= 1000; n += 100)
         lines.push_back({0, "connection 1: ignored message before login (" + std::to_string(n) + ")"});
       lines.push_back({0, "connection 1 closed: too many invalid messages"});
       return lines;
     }()},

    // The window slides: the first failure is a minute old when the fifth
    // comes, so four are counted and nothing is throttled.
    {"FailuresSpreadOverMoreThanTheWindowAreNotThrottled",
     {},
     Join({Wrong(0, "w1", "127.0.0.2"), Wrong(20000, "w2", "127.0.0.2"), Wrong(40000, "w3", "127.0.0.2"),
           Wrong(59999, "w4", "127.0.0.2"), Wrong(60000, "w5", "127.0.0.2"),
           {{60001, Step::Connect, "amy", "127.0.0.2"},
            {60001, Step::Login, "amy", "amy pw-amy"},
            {60001, Step::Reply, "amy", {}, 1}}}),
     {{0, "connection 1: login refused for 'amy'"},
      {0, "connection 1 closed: done"},
      {20000, "connection 2: login refused for 'amy'"},
      {20000, "connection 2 closed: done"},
      {40000, "connection 3: login refused for 'amy'"},
      {40000, "connection 3 closed: done"},
      {59999, "connection 4: login refused for 'amy'"},
      {59999, "connection 4 closed: done"},
      {60000, "connection 5: login refused for 'amy'"},
      {60000, "connection 5 closed: done"},
      {60001, "connection 6: amy logged in, table 0 seat 0"},
      {60001, "table 0: amy sits at seat 0"}}},

    // Refused at accept, the line once a minute per address; the other
    // address is not counted with it; a connection closed frees its place.
    {"TooManyConnectionsFromOneAddress",
     [](server::Limits& l) { l.maxPerAddress = 3; },
     {{0, Step::Connect, "a1", "127.0.0.2"},
      {0, Step::Connect, "a2", "127.0.0.2"},
      {0, Step::Connect, "a3", "127.0.0.2"},
      {0, Step::Connect, "a4", "127.0.0.2"},
      {0, Step::Closed, "a4"},
      {0, Step::Open, "a3"},
      {5000, Step::Connect, "a5", "127.0.0.2"},
      {5000, Step::Closed, "a5"},
      {5000, Step::Connect, "b1", "127.0.0.1"},
      {5000, Step::Open, "b1"},
      {10000, Step::Closed, "a1"},
      {10000, Step::Connect, "a6", "127.0.0.2"},
      {10000, Step::Open, "a6"},
      {60000, Step::Connect, "a7", "127.0.0.2"},
      {60000, Step::Connect, "a8", "127.0.0.2"},
      {60000, Step::Connect, "a9", "127.0.0.2"},
      {60000, Step::Connect, "a10", "127.0.0.2"},
      {60000, Step::Closed, "a10"}},
     {{0, "refused a connection from 127.0.0.2: 3 open from this address (--max-per-address 3)"},
      {10000, "connection 1 closed: not logged in within 10 s"},
      {10000, "connection 2 closed: not logged in within 10 s"},
      {10000, "connection 3 closed: not logged in within 10 s"},
      {15000, "connection 4 closed: not logged in within 10 s"},
      {20000, "connection 5 closed: not logged in within 10 s"},
      {60000, "refused a connection from 127.0.0.2: 3 open from this address (--max-per-address 3)"}}},

    {"TooManyConnectionsInAll",
     [](server::Limits& l) { l.maxConnections = 4; },
     {{0, Step::Connect, "a1", "127.0.0.1"},
      {0, Step::Connect, "a2", "127.0.0.1"},
      {0, Step::Connect, "b1", "127.0.0.2"},
      {0, Step::Connect, "b2", "127.0.0.2"},
      {0, Step::Connect, "b3", "127.0.0.2"},
      {0, Step::Connect, "a3", "127.0.0.1"},
      {1000, Step::Connect, "a4", "127.0.0.1"},
      {1000, Step::Closed, "b3"},
      {1000, Step::Closed, "a3"},
      {1000, Step::Closed, "a4"},
      {1000, Step::Open, "b2"}},
     {{0, "refused a connection from 127.0.0.2: 4 open in all (--max-connections 4)"},
      {0, "refused a connection from 127.0.0.1: 4 open in all (--max-connections 4)"}}},

    // A connection that says nothing, and one that starts a login and stops:
    // both are gone when the ten seconds are over, not a millisecond before.
    {"SilentConnection",
     {},
     {{0, Step::Connect, "quiet", "127.0.0.2"},
      {2000, Step::Connect, "half", "127.0.0.2"},
      {2000, Step::Half, "half"},
      {9999, Step::Open, "quiet"},
      {10000, Step::Closed, "quiet"},
      {11999, Step::Open, "half"},
      {12000, Step::Closed, "half"}},
     {{10000, "connection 1 closed: not logged in within 10 s"},
      {12000, "connection 2 closed: not logged in within 10 s"}}},

    // A seated player's half message, then silence: closed 30 s after it,
    // and his seat is kept as for any drop.
    {"HalfMessageThenSilence",
     {},
     {{0, Step::Connect, "amy", "127.0.0.1"},
      {0, Step::Login, "amy", "amy pw-amy"},
      {0, Step::Reply, "amy", {}, 1},
      {1000, Step::Half, "amy"},
      {30999, Step::Open, "amy"},
      {31000, Step::Closed, "amy"}},
     {{0, "connection 1: amy logged in, table 0 seat 0"},
      {0, "table 0: amy sits at seat 0"},
      {31000, "connection 1 closed: incomplete message for 30 s"},
      {31000, "table 0: amy dropped; seat kept for 60 s"}}},

    // A byte now and then does not keep an incomplete message alive: the
    // time runs from its first byte.
    {"TrickledMessage",
     {},
     {{0, Step::Connect, "amy", "127.0.0.1"},
      {0, Step::Login, "amy", "amy pw-amy"},
      {0, Step::Reply, "amy", {}, 1},
      {1000, Step::Byte, "amy"},
      {11000, Step::Byte, "amy"},
      {21000, Step::Byte, "amy"},
      {30000, Step::Byte, "amy"},
      {31000, Step::Closed, "amy"}},
     {{0, "connection 1: amy logged in, table 0 seat 0"},
      {0, "table 0: amy sits at seat 0"},
      {31000, "connection 1 closed: incomplete message for 30 s"},
      {31000, "table 0: amy dropped; seat kept for 60 s"}}},

    // Seated players who keep playing, or just sit, are never touched: one
    // sends a keep-alive every 5 s (one of them split over 29 s), the other
    // says nothing for five minutes.
    {"SeatedPlayersAreLeftAlone",
     {},
     Join({{{0, Step::Connect, "amy", "127.0.0.1"},
            {0, Step::Login, "amy", "amy pw-amy"},
            {0, Step::Reply, "amy", {}, 1},
            {0, Step::Connect, "bo", "127.0.0.2"},
            {0, Step::Login, "bo", "bo pw-bo"},
            {0, Step::Reply, "bo", {}, 1},
            {7000, Step::Half, "amy"},
            {36000, Step::Rest, "amy"}},
           [] {
             std::vector<Step> keep;
             for (int64_t t = 40000; t <= 300000; t += 5000) keep.push_back({t, Step::Keep, "amy"});
             return keep;
           }(),
           {{300000, Step::Open, "amy"}, {300000, Step::Open, "bo"}}}),
     {{0, "connection 1: amy logged in, table 0 seat 0"},
      {0, "table 0: amy sits at seat 0"},
      {0, "connection 2: bo logged in, table 0 seat 1"},
      {0, "table 0: bo sits at seat 1"}}},
};

// No descriptor left for accept: the server takes the connection off the
// queue with the one it keeps in reserve and closes it (else the listening
// socket stays ready and the loop spins), logs it, and accepts again once
// descriptors are free.
TEST(ServerLimitsDescriptors, OutOfDescriptorsRefusesInsteadOfSpinning) {
  int64_t now = 0;
  std::vector<std::string> log;
  server::ServerOptions opt;
  opt.clock = [&] { return now; };
  server::Server srv(opt, server::Accounts{}, [&](const std::string& l) { log.push_back(l); });
  std::string error;
  ASSERT_TRUE(srv.Listen(&error)) << error;
  auto connect = [&](int fd) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(srv.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  };
  const int first = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int second = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(second, 0);
  // Every descriptor below a lowered soft limit in use.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(second) + 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = dup(0)) >= 0 || (fd = open("/dev/null", O_RDONLY)) >= 0;) filler.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  ASSERT_TRUE(connect(first));
  srv.RunOnce(0);
  srv.RunOnce(0);  // returns: nothing is left in the queue to wake it
  char c;
  const ssize_t r = recv(first, &c, 1, MSG_DONTWAIT);
  EXPECT_TRUE(r == 0 || (r < 0 && errno != EAGAIN)) << "the refused connection is still open";
  for (int fd : filler) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(connect(second));
  srv.RunOnce(0);
  errno = 0;
  EXPECT_EQ(recv(second, &c, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, EAGAIN);  // accepted and open
  EXPECT_EQ(srv.stats().refusedConnections, 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "refused a connection from 127.0.0.1: no file descriptor left"),
            log.end());
  close(first);
  close(second);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLimits, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

}  // namespace
