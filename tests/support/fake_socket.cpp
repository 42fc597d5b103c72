/*
 * Plays the far end of a socket in memory. Connect, PeerSend and PeerClose post their effects to
 * the Loop instead of applying them at once. Each posted task checks two things before it acts:
 * the shared alive flag, so it does nothing after the socket is destroyed, and the generation it
 * was posted with, so it does nothing after a Close or a later Connect.
 */
#include "fake_socket.h"

namespace platform {

FakeSocket::FakeSocket(Loop& loop) : loop_(loop), connectTimer_(std::make_unique<Timer>(loop)) {
  // A hung connect becomes an error when the timer first fires. The timer turns itself off, so it
  // fires only once for each Connect.
  connectTimer_->OnTimer([this] {
    connectTimer_->SetEnabled(false);
    if (state_ == kSockConnecting) state_ = kSockError;
  });
}

FakeSocket::~FakeSocket() {
  *alive_ = false;
}

void FakeSocket::Connect() {
  // Reconnecting first closes. That bumps the generation, so tasks still queued for the earlier
  // connection are dropped, and bytes received on it are discarded.
  if (state_ != kSockClosed) Close();
  connects.emplace_back(host_, port_);
  in_.clear();
  state_ = kSockConnecting;
  uint64_t gen = ++generation_;
  switch (outcome_) {
    case Outcome::Accept:
    case Outcome::Refuse: {
      bool accept = outcome_ == Outcome::Accept;
      loop_.Post([this, alive = alive_, gen, accept] {
        // If Close or another Connect runs before this task, the generation differs and the
        // outcome is ignored.
        if (!*alive || gen != generation_ || state_ != kSockConnecting) return;
        state_ = accept ? kSockConnected : kSockError;
      });
      break;
    }
    case Outcome::Hang:
      connectTimer_->SetInterval(connectTimeoutMs_);
      connectTimer_->SetEnabled(true);
      break;
  }
}

bool FakeSocket::SendData(std::span<const uint8_t> bytes) {
  if (state_ != kSockConnected && state_ != kSockClosing) return false;
  sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  writes.push_back({loop_.TickCount(), {bytes.begin(), bytes.end()}});
  return true;
}

std::vector<uint8_t> FakeSocket::GetData() {
  return std::exchange(in_, {});
}

void FakeSocket::Close() {
  ++closeCalls;
  ++generation_;
  connectTimer_->SetEnabled(false);
  state_ = kSockClosed;
}

void FakeSocket::PeerSend(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  loop_.Post([this, alive = alive_, gen = generation_, copy = std::move(copy)] {
    if (!*alive || gen != generation_ || state_ != kSockConnected) return;
    in_.insert(in_.end(), copy.begin(), copy.end());
    if (onDataArrival_) {
      // The handler is copied before the call, so the callback can replace onDataArrival_ without
      // destroying the function that is running.
      auto handler = onDataArrival_;
      handler(static_cast<int>(in_.size()));
    }
  });
}

void FakeSocket::PeerClose() {
  loop_.Post([this, alive = alive_, gen = generation_] {
    if (!*alive || gen != generation_ || state_ != kSockConnected) return;
    state_ = kSockClosing;
    if (onClose_) {
      auto handler = onClose_;
      handler();
    }
  });
}

void FakeSocket::PeerReset() {
  // This acts at once, not through the loop. A socket that is already closed stays closed.
  if (state_ == kSockConnected || state_ == kSockClosing || state_ == kSockConnecting) state_ = kSockError;
}

}  // namespace platform
