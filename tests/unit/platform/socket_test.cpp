#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "support/fake_socket.h"

namespace platform {
namespace {

// Runs the real loop (which sleeps in poll) until `done` holds; false after
// a generous limit, so a broken socket fails the test instead of hanging.
bool PumpUntil(Loop& loop, const std::function<bool()>& done, int limitMs = 5000) {
  int64_t end = loop.TickCount() + limitMs;
  while (!done()) {
    if (loop.TickCount() > end) return false;
    loop.RunOnce(20);
  }
  return true;
}

// A listening socket on 127.0.0.1 with an ephemeral port.
struct TestServer {
  int listenFd = -1;
  int port = 0;
  int conn = -1;
  explicit TestServer(int backlog = 4, int rcvbuf = 0) {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (rcvbuf) setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listenFd, backlog);
    socklen_t len = sizeof a;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~TestServer() {
    if (conn >= 0) close(conn);
    if (listenFd >= 0) close(listenFd);
  }
  void Accept() {
    conn = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ASSERT_GE(conn, 0);
  }
  void Write(const std::string& s) {
    ASSERT_EQ(write(conn, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // Reads what is there without waiting.
  std::string ReadSome() {
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(conn, buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
};

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

class TcpSocketTest : public ::testing::Test {
 protected:
  Loop loop;
  TcpSocket sock{loop};
  std::string arrived;
  std::vector<int> arrivalCounts;
  int closeEvents = 0;

  void SetUp() override {
    sock.OnDataArrival([this](int n) {
      arrivalCounts.push_back(n);
      auto d = sock.GetData();
      arrived.append(d.begin(), d.end());
    });
    sock.OnClose([this] { ++closeEvents; });
  }
  void ConnectTo(TestServer& server, const std::string& host = "127.0.0.1") {
    sock.SetRemoteHost(host);
    sock.SetRemotePort(server.port);
    sock.Connect();
    ASSERT_TRUE(PumpUntil(loop, [&] { return sock.State() != kSockConnecting; }));
    ASSERT_EQ(sock.State(), kSockConnected);
    server.Accept();
  }
};

TEST_F(TcpSocketTest, ExchangesBytesBothWays) {
  TestServer server;
  ConnectTo(server);
  ASSERT_TRUE(sock.SendData(Bytes("hello")));
  std::string got;
  ASSERT_TRUE(PumpUntil(loop, [&] { return (got += server.ReadSome()).size() >= 5; }));
  EXPECT_EQ(got, "hello");

  server.Write("world");
  ASSERT_TRUE(PumpUntil(loop, [&] { return arrived.size() >= 5; }));
  EXPECT_EQ(arrived, "world");
  EXPECT_EQ(arrivalCounts.front(), 5);
  EXPECT_TRUE(sock.GetData().empty());  // everything was taken
}

TEST_F(TcpSocketTest, ResolvesAHostName) {
  TestServer server;
  ConnectTo(server, "localhost");
  EXPECT_EQ(sock.RemoteHost(), "localhost");
}

TEST_F(TcpSocketTest, AbandonedLookupNeitherConnectsNorCrashes) {
  TestServer server;
  sock.SetRemoteHost("localhost");  // looked up on the helper thread
  sock.SetRemotePort(server.port);
  sock.Connect();
  EXPECT_EQ(sock.State(), kSockConnecting);
  sock.Close();
  EXPECT_EQ(sock.State(), kSockClosed);
  loop.PumpFor(50);  // the lookup finishes meanwhile; nobody takes its answer
  EXPECT_EQ(sock.State(), kSockClosed);
  {
    TcpSocket shortLived(loop);
    shortLived.SetRemoteHost("localhost");
    shortLived.SetRemotePort(server.port);
    shortLived.Connect();
  }  // destroyed while its lookup may still run
  loop.PumpFor(50);
  ConnectTo(server, "localhost");
}

TEST_F(TcpSocketTest, HundredKilobytesInOneSendArriveWholeAndInOrder) {
  // Small kernel buffers on both ends: the kernel takes the bytes in pieces.
  TestServer server(4, 4096);
  sock.SetSendBufferBytes(8192);
  ConnectTo(server);
  std::vector<uint8_t> big(100 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  ASSERT_TRUE(sock.SendData(big));
  EXPECT_GT(sock.PendingOutput(), 0u);        // the rest waits for the write watch
  ASSERT_TRUE(sock.SendData(Bytes("tail")));  // queued behind, not overtaking
  std::string got;
  ASSERT_TRUE(PumpUntil(loop, [&] { return (got += server.ReadSome()).size() >= big.size() + 4; }));
  ASSERT_EQ(got.size(), big.size() + 4);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), got.begin(),
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  EXPECT_EQ(got.substr(big.size()), "tail");
  EXPECT_EQ(sock.PendingOutput(), 0u);
}

TEST_F(TcpSocketTest, PeerCloseRaisesCloseAfterTheLastData) {
  TestServer server;
  ConnectTo(server);
  server.Write("bye");
  close(server.conn);
  server.conn = -1;
  ASSERT_TRUE(PumpUntil(loop, [&] { return closeEvents > 0; }));
  EXPECT_EQ(arrived, "bye");
  EXPECT_EQ(closeEvents, 1);
  EXPECT_EQ(sock.State(), kSockClosing);
  sock.Close();
  EXPECT_EQ(sock.State(), kSockClosed);
  loop.PumpFor(10);
  EXPECT_EQ(closeEvents, 1);
  EXPECT_FALSE(sock.SendData(Bytes("x")));  // closed: nothing is written
}

TEST_F(TcpSocketTest, RefusedConnectionEndsInError) {
  int port;
  {
    TestServer gone;  // a port nobody listens on once it is closed
    port = gone.port;
  }
  sock.SetRemoteHost("127.0.0.1");
  sock.SetRemotePort(port);
  sock.Connect();
  ASSERT_TRUE(PumpUntil(loop, [&] { return sock.State() != kSockConnecting; }));
  EXPECT_EQ(sock.State(), kSockError);
  EXPECT_EQ(closeEvents, 0);
  // The table closes and connects again.
  TestServer server;
  sock.SetRemotePort(server.port);
  sock.Connect();
  ASSERT_TRUE(PumpUntil(loop, [&] { return sock.State() != kSockConnecting; }));
  EXPECT_EQ(sock.State(), kSockConnected);
}

// A message written to a connection the server has reset ends in error at
// once (the table's watch then starts its reconnection) instead of waiting
// in the socket as if it could still go out.
TEST_F(TcpSocketTest, AWriteToAResetConnectionEndsInError) {
  TestServer server;
  ConnectTo(server);
  linger reset{1, 0};
  ASSERT_EQ(setsockopt(server.conn, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  close(server.conn);
  server.conn = -1;
  EXPECT_TRUE(sock.SendData(Bytes(std::string(272, 'x'))));
  EXPECT_EQ(sock.State(), kSockError);
  EXPECT_FALSE(sock.SendData(Bytes("y")));
}

// A server name that does not resolve ends the attempt in error as soon as
// the lookup says so, not at the connect time-out. (A name longer than any
// DNS name fails in the resolver itself, without a query leaving the machine.)
TEST_F(TcpSocketTest, ANameThatDoesNotResolveEndsInError) {
  sock.SetConnectTimeout(60000);
  sock.SetRemoteHost(std::string(1100, 'a') + ".example");
  sock.SetRemotePort(6000);
  sock.Connect();
  EXPECT_EQ(sock.State(), kSockConnecting);  // looked up on the helper thread
  ASSERT_TRUE(PumpUntil(loop, [&] { return sock.State() != kSockConnecting; }));
  EXPECT_EQ(sock.State(), kSockError);
  EXPECT_EQ(closeEvents, 0);
}

TEST(TcpSocketVirtual, SilentPeerTimesOutOnTheVirtualClock) {
  // A listener whose accept queue is full drops further SYNs: the connect
  // stays pending, as towards an unreachable host.
  TestServer server(0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(server.port);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  auto loop = Loop::Virtual();
  TcpSocket sock(*loop);
  sock.SetConnectTimeout(3000);
  sock.SetRemoteHost("127.0.0.1");
  sock.SetRemotePort(server.port);
  sock.Connect();
  loop->Advance(2999);
  EXPECT_EQ(sock.State(), kSockConnecting);
  loop->Advance(1);
  EXPECT_EQ(sock.State(), kSockError);
  for (int fd : fillers) close(fd);
}

TEST(TcpSocketBadAddress, PortOutOfRangeIsAnError) {
  Loop loop;
  TcpSocket sock(loop);
  sock.SetRemoteHost("127.0.0.1");
  sock.SetRemotePort(70000);
  sock.Connect();
  EXPECT_EQ(sock.State(), kSockError);
  sock.Close();
  EXPECT_EQ(sock.State(), kSockClosed);
}

// The in-memory double behaves like the real socket as far as the table can
// see: events on the next loop iteration, none for an old connection.
TEST(FakeSocket, FollowsTheSocketStatesAndDropsStaleEvents) {
  auto loop = Loop::Virtual();
  FakeSocket sock(*loop);
  std::string arrived;
  int closes = 0;
  sock.OnDataArrival([&](int) {
    auto d = sock.GetData();
    arrived.append(d.begin(), d.end());
  });
  sock.OnClose([&] { ++closes; });
  sock.SetRemoteHost("h");
  sock.SetRemotePort(1);
  sock.Connect();
  EXPECT_EQ(sock.State(), kSockConnecting);
  loop->Advance(0);
  EXPECT_EQ(sock.State(), kSockConnected);
  EXPECT_TRUE(sock.SendData(Bytes("ab")));
  EXPECT_EQ(sock.TakeSent(), Bytes("ab"));
  sock.PeerSend(Bytes("xy"));
  sock.PeerClose();
  loop->Advance(0);
  EXPECT_EQ(arrived, "xy");
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(sock.State(), kSockClosing);

  sock.Close();
  sock.SetOutcome(FakeSocket::Outcome::Hang);
  sock.SetConnectTimeout(500);
  sock.Connect();
  sock.PeerSend(Bytes("late"));  // not connected: never arrives
  loop->Advance(499);
  EXPECT_EQ(sock.State(), kSockConnecting);
  loop->Advance(1);
  EXPECT_EQ(sock.State(), kSockError);
  EXPECT_EQ(arrived, "xy");
  EXPECT_EQ(sock.connects.size(), 2u);
}

}  // namespace
}  // namespace platform
