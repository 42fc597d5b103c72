// The table's TCP client socket widget: a remote host and port, Connect,
// Close, State, SendData, GetData and the events DataArrival and Close, with
// the state numbers of the Winsock control that the table reads.
//
// Events are delivered through the Loop (never from inside SendData,
// Connect or Close), so a handler always sees a socket whose call into it
// has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Loop;

// State values of the socket widget. Only these five occur here; the
// control's others (open, listening, resolving ...) belong to server use.
enum SocketState : int {
  kSockClosed = 0,
  kSockConnecting = 6,
  kSockConnected = 7,
  kSockClosing = 8,  // the peer has closed; Close() brings it back to 0
  kSockError = 9,    // connect refused, timed out or unresolvable; or a reset
};

class Socket {
 public:
  virtual ~Socket() = default;

  virtual void SetRemoteHost(std::string host) = 0;
  virtual void SetRemotePort(int port) = 0;
  virtual const std::string& RemoteHost() const = 0;
  virtual int RemotePort() const = 0;

  // Starts connecting to RemoteHost:RemotePort (a host name is looked up
  // without blocking the loop). A socket that is not closed is closed first. The outcome shows in State(): 7
  // when connected, 9 when refused, unresolvable or past the connect time-out.
  virtual void Connect() = 0;
  virtual int State() const = 0;
  // Queues the bytes for writing, in order; what the kernel does not take at
  // once is written as it drains. Returns false (and drops the bytes) when
  // the socket is not connected.
  virtual bool SendData(std::span<const uint8_t> bytes) = 0;
  // Takes every byte that has arrived and not yet been taken.
  virtual std::vector<uint8_t> GetData() = 0;
  // Closes the connection (after one last attempt to write queued bytes);
  // State() becomes 0. Safe from inside the socket's own event handlers.
  virtual void Close() = 0;

  // DataArrival(n): n bytes are waiting for GetData.
  void OnDataArrival(std::function<void(int n)> handler) { onDataArrival_ = std::move(handler); }
  // Close: the peer has closed the connection (State() is 8).
  void OnClose(std::function<void()> handler) { onClose_ = std::move(handler); }

 protected:
  std::function<void(int n)> onDataArrival_;
  std::function<void()> onClose_;
};

// The real socket: non-blocking POSIX TCP, events from the Loop's fd watches.
class TcpSocket final : public Socket {
 public:
  // A connect that has not completed after this long ends in state 9.
  // Windows gives up a connect to a silent host after about 21 s (three
  // SYN retries); this keeps the same order of magnitude.
  static constexpr int kDefaultConnectTimeoutMs = 20000;

  explicit TcpSocket(Loop& loop);
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
  int ConnectTimeout() const { return connectTimeoutMs_; }
  // Fixes the kernel's send buffer (SO_SNDBUF) of the next connection; 0
  // keeps the system's self-tuning default. Lets a test make the kernel take
  // a large send in pieces.
  void SetSendBufferBytes(int bytes) { sendBufferBytes_ = bytes; }

  void SetRemoteHost(std::string host) override { host_ = std::move(host); }
  void SetRemotePort(int port) override { port_ = port; }
  const std::string& RemoteHost() const override { return host_; }
  int RemotePort() const override { return port_; }
  void Connect() override;
  int State() const override { return state_; }
  bool SendData(std::span<const uint8_t> bytes) override;
  std::vector<uint8_t> GetData() override;
  void Close() override;

  // Bytes accepted by SendData but not yet taken by the kernel.
  size_t PendingOutput() const { return out_.size(); }

 private:
  struct Impl;
  void OnReady(unsigned ready);
  void LookupDone();
  void TryNextAddress();
  void ConnectFinished();
  void Fail();
  void ReleaseFd();
  void UpdateWatch();
  void FlushOutput();

  Loop& loop_;
  std::string host_;
  int port_ = 0;
  int state_ = kSockClosed;
  int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
  int sendBufferBytes_ = 0;
  int fd_ = -1;
  int watch_ = -1;
  std::vector<uint8_t> in_;
  std::vector<uint8_t> out_;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform
