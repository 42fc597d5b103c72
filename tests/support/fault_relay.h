// A TCP relay on 127.0.0.1 between a client and a server, for end-to-end
// tests of network faults: it can cut every relayed connection in both
// directions at once (a reset, as a dropped link looks to both ends), refuse
// new connections for a while (the server is unreachable), hold the bytes
// of both directions, or hand the client its bytes one per write. It runs on a
// thread of its own; every control is safe from the test's thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace e2e {

class FaultRelay {
 public:
  // Listens on 127.0.0.1, on a port the system picks; each accepted
  // connection is relayed to targetHost:targetPort.
  FaultRelay(std::string targetHost, int targetPort);
  ~FaultRelay();
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;

  bool Listening() const { return port_ > 0; }
  int Port() const { return port_; }
  // Resets every relayed connection, both sides at once.
  void Cut();
  // While set, new connections are refused (the listening socket is closed,
  // so a connect fails at once); cleared, the same port listens again.
  void SetRefuse(bool on);
  // While set, bytes are taken from both sides but not passed on; cleared,
  // what was held goes on in order.
  void SetHold(bool on);
  // While set, bytes for the client are passed on one byte per write, a
  // millisecond apart (the client's side is the one under test; a server or
  // proxy may expect a request in one piece).
  void SetTrickle(bool on);
  // Connections accepted so far, and the bytes passed to the client side.
  int Accepted() const { return accepted_; }
  long BytesToClient() const { return bytesToClient_; }

 private:
  void Run();
  bool Relisten();

  std::string targetHost_;
  int targetPort_;
  int port_ = 0;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  bool cut_ = false, refuse_ = false, stop_ = false;
  std::atomic<bool> hold_{false}, trickle_{false};
  std::atomic<int> accepted_{0};
  std::atomic<long> bytesToClient_{0};
  std::thread thread_;
};

}  // namespace e2e
