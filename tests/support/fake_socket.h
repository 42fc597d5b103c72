// A socket whose peer lives in memory: the test plays the server. Events
// reach the client through the Loop, as with the real socket, so a test
// advances the (virtual) loop to see them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/loop.h"
#include "platform/socket.h"

namespace platform {

class FakeSocket final : public Socket {
 public:
  // What the next Connect() leads to.
  enum class Outcome { Accept, Refuse, Hang };

  explicit FakeSocket(Loop& loop);
  ~FakeSocket() override;

  void SetRemoteHost(std::string host) override { host_ = std::move(host); }
  void SetRemotePort(int port) override { port_ = port; }
  const std::string& RemoteHost() const override { return host_; }
  int RemotePort() const override { return port_; }
  // State 6 at once; 7 (Accept) or 9 (Refuse) on the next loop iteration;
  // Hang stays at 6 until the connect time-out, then 9.
  void Connect() override;
  int State() const override { return state_; }
  bool SendData(std::span<const uint8_t> bytes) override;
  std::vector<uint8_t> GetData() override;
  void Close() override;

  // --- the peer's side ---
  void SetOutcome(Outcome o) { outcome_ = o; }
  void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
  // The peer sends bytes: they arrive (DataArrival) on the next iteration.
  void PeerSend(std::span<const uint8_t> bytes);
  // The peer closes: State 8 and the Close event on the next iteration.
  void PeerClose();
  // The connection breaks: State 9, no event.
  void PeerReset();
  // Everything the client has written since the last TakeSent().
  std::vector<uint8_t> TakeSent() { return std::exchange(sent_, {}); }
  const std::vector<uint8_t>& Sent() const { return sent_; }

  // Every write, with the loop's time it was made at.
  struct Write {
    int64_t at;
    std::vector<uint8_t> bytes;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;

  // Each Connect() with the address it used.
  std::vector<std::pair<std::string, int>> connects;
  int closeCalls = 0;

 private:
  Loop& loop_;
  std::string host_;
  int port_ = 0;
  int state_ = kSockClosed;
  Outcome outcome_ = Outcome::Accept;
  int connectTimeoutMs_ = TcpSocket::kDefaultConnectTimeoutMs;
  uint64_t generation_ = 0;  // events posted for an earlier connection are dropped
  std::vector<uint8_t> in_;
  std::vector<uint8_t> sent_;
  std::unique_ptr<Timer> connectTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
