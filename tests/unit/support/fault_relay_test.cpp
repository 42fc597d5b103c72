// The fault-injecting relay against plain sockets on 127.0.0.1: bytes pass
// both ways, a hold keeps them until released, a trickle hands the client
// one byte per read, a cut resets both sides at once, and a refusal makes
// connects fail until lifted.
#include "support/fault_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

int Listen(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 4);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

int Dial(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One read with a time limit: the bytes, "" on time-out, "<eof>" / "<reset>".
std::string ReadSome(int fd, int waitMs = 2000) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return "";
  char buf[256];
  const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n == 0) return "<eof>";
  if (n < 0) return "<reset>";
  return std::string(buf, static_cast<size_t>(n));
}

std::string ReadAll(int fd, size_t want) {
  std::string got;
  while (got.size() < want) {
    const std::string part = ReadSome(fd);
    if (part.empty() || part[0] == '<') break;
    got += part;
  }
  return got;
}

class FaultRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = Listen(&serverPort);
    relay = std::make_unique<e2e::FaultRelay>("127.0.0.1", serverPort);
    ASSERT_TRUE(relay->Listening());
    client = Dial(relay->Port());
    ASSERT_GE(client, 0);
    peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    relay.reset();
    for (int fd : {client, peer, server})
      if (fd >= 0) ::close(fd);
  }
  int server = -1, serverPort = 0, client = -1, peer = -1;
  std::unique_ptr<e2e::FaultRelay> relay;
};

TEST_F(FaultRelayTest, PassesBothWaysAndHoldsUntilReleased) {
  ASSERT_EQ(::send(client, "login", 5, 0), 5);
  EXPECT_EQ(ReadAll(peer, 5), "login");
  relay->SetHold(true);
  ASSERT_EQ(::send(peer, "reply", 5, 0), 5);
  EXPECT_EQ(ReadSome(client, 300), "");
  relay->SetHold(false);
  EXPECT_EQ(ReadAll(client, 5), "reply");
  EXPECT_EQ(relay->Accepted(), 1);
}

TEST_F(FaultRelayTest, TrickleHandsTheClientItsBytesInPieces) {
  relay->SetTrickle(true);
  ASSERT_EQ(::send(peer, "05 00 00 01", 11, 0), 11);
  std::string got;
  int reads = 0;
  while (got.size() < 11) {
    const std::string part = ReadSome(client);
    if (part.empty() || part[0] == '<') break;
    got += part;
    ++reads;
  }
  EXPECT_EQ(got, "05 00 00 01");
  // One byte per write, a millisecond apart: a reader waiting in poll sees
  // them arrive in several pieces.
  EXPECT_GE(reads, 3);
  // Requests toward the server go in one piece.
  ASSERT_EQ(::send(client, "05 02 00 02", 11, 0), 11);
  EXPECT_EQ(ReadSome(peer), "05 02 00 02");
}

TEST_F(FaultRelayTest, CutResetsBothSidesAndRefusalFailsConnectsUntilLifted) {
  relay->SetRefuse(true);
  relay->Cut();
  const std::string atClient = ReadSome(client), atServer = ReadSome(peer);
  EXPECT_TRUE(atClient == "<reset>" || atClient == "<eof>") << atClient;
  EXPECT_TRUE(atServer == "<reset>" || atServer == "<eof>") << atServer;
  // The relay closes its listening socket on its own thread.
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) {
    const int fd = Dial(relay->Port());
    refused = fd < 0;
    if (fd >= 0) ::close(fd);
    if (!refused) ::usleep(10000);
  }
  EXPECT_TRUE(refused);
  relay->SetRefuse(false);
  int again = -1;
  for (int i = 0; i < 50 && again < 0; ++i) {
    ::usleep(20000);
    again = Dial(relay->Port());
  }
  ASSERT_GE(again, 0);
  const int peer2 = ::accept(server, nullptr, nullptr);
  ASSERT_EQ(::send(again, "28", 2, 0), 2);
  EXPECT_EQ(ReadAll(peer2, 2), "28");
  ::close(again);
  ::close(peer2);
}

}  // namespace
