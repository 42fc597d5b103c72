#include "session/rings.h"

#include <algorithm>
#include <cstring>

#include "platform/end_program.h"
#include "platform/text.h"
#include "session/hall.h"
#include "session/proxy.h"

namespace session {

namespace {
constexpr int kRing = state::SessionState::kRingSize;
constexpr int kLen = protocol::kMsgLen;

int Held(int write, int read) {
  return (write + kRing - read) % kRing;
}
}  // namespace

int RecvHeld(const Client& c) {
  return Held(c.session.RecvWrite, c.session.RecvRead);
}
int SendHeld(const Client& c) {
  return Held(c.session.SendWrite, c.session.SendRead);
}

void ReceiveBytes(Client& c, std::span<const uint8_t> data) {
  state::SessionState& s = c.session;
  for (uint8_t b : data) {
    s.RecvBuf[s.RecvWrite] = b;
    s.RecvWrite = (s.RecvWrite + 1) % kRing;
    // The write index caught the read index: 34816 unread bytes, the ring
    // cannot tell full from empty any more.
    if (s.RecvWrite == s.RecvRead) {
      RestoreHall(c);
      platform::EndProgram(0);
    }
  }
  c.Recv_Flag = true;
  c.tickCount[1] = 0;
}

void Winsock1_DataArrival(Client& c, int /*bytesTotal*/) {
  std::vector<uint8_t> data = c.Winsock1.GetData();
  state::SessionState& s = c.session;
  if (c.g_bSockReady) {
    ReceiveBytes(c, data);
  } else {
    for (uint8_t b : data) {
      s.ProxyBuf[s.ProxyPos] = b;
      s.ProxyPos = (s.ProxyPos + 1) % static_cast<int>(s.ProxyBuf.size());
      if (s.ProxyPos == s.ProxyRead) {
        RestoreHall(c);
        platform::EndProgram(0);
      }
    }
    ProxyReply(c);
  }
}

void Winsock1_Close(Client& c) {
  c.Winsock1.Close();
}

bool SendMsg(Client& c, Msg& msg) {
  if (protocol::Type(msg) == 19) {
    const uint32_t marker = protocol::ReadU32BE(msg, 236);
    if (marker != 272 && marker != 260) {
      if (c.g_strChatText.empty()) return false;
      const std::string text = platform::FirstChars(c.g_strChatText, 100);
      const std::string gbk = platform::Utf8ToGbk(text);
      // 100 characters of at most two bytes each end by byte 215.
      const size_t n = std::min(gbk.size(), static_cast<size_t>(kLen - 16));
      std::memcpy(msg.data() + 16, gbk.data(), n);
      std::fill(msg.begin() + 16 + static_cast<long>(n), msg.end(), 0);
      c.g_strChatText.clear();
    }
  }
  msg[protocol::kTokenByte] = c.g_Token[0];
  msg[protocol::kTokenByte + 1] = c.g_Token[1];
  state::SessionState& s = c.session;
  // 127 queued messages fill the ring: a 128th would make the write index
  // equal the read index and so lose all 128. It is refused instead, and
  // counted; the queued messages go out in order.
  if (SendHeld(c) + kLen >= kRing) {
    ++s.sendOverflows;
    return false;
  }
  for (int i = 0; i < kLen; ++i) {
    s.SendBuf[s.SendWrite] = msg[i];
    s.SendWrite = (s.SendWrite + 1) % kRing;
  }
  c.Send_Flag = true;
  c.tickCount[0] = 0;
  return true;
}

void SendPump(Client& c) {
  state::SessionState& s = c.session;
  if (SendHeld(c) < kLen) {
    c.Send_Flag = false;
    return;
  }
  Msg msg{};
  for (int i = 0; i < kLen; ++i) msg[i] = s.SendBuf[(s.SendRead + i) % kRing];
  s.SendRead = (s.SendRead + kLen) % kRing;

  const uint8_t type = protocol::Type(msg);
  const unsigned v = static_cast<unsigned>(msg[8]) * 256 + msg[9];
  const unsigned k = v / 8;
  // Prop actions that must wait for the next game while the results show.
  if (type == 45 && k == 129 && c.g_bHoldSmoke) {
    c.SmokeMsg = msg;
    c.g_bHoldSmoke = false;
    return;
  }
  if (type == 45 && k == 386 && c.g_bHoldSmoke2) {
    c.SmokeMsg2 = msg;
    c.g_bHoldSmoke2 = false;
    return;
  }
  if (c.Winsock1.State() != platform::kSockConnected) return;  // dropped
  c.Winsock1.SendData(msg);
  if (type == 16 && msg[15] == 0) {
    // The local player has left the table: hand the screen back to the lobby.
    if (HallExists(c)) {
      c.MainForm.form.SetWindowState(platform::ui::WindowState::Minimized);
      RestoreHall(c);
    } else {
      platform::EndProgram(0);
    }
  }
}

void ResetRings(Client& c) {
  c.session.RecvWrite = c.session.RecvRead = 0;
  c.session.departureWaitChecks = 0;
  c.session.SendWrite = c.session.SendRead = 0;
}

namespace {
void ClearHands(Client& c, int lastEntry) {
  for (auto& rec : c.custom) {
    for (int i = 0; i <= lastEntry; ++i) rec.card[i].pic = -1;
    rec.cardNum = 0;
  }
  c.g_nInfoCount = 0;
  c.play.g_nHintScan = -1;
  c.g_bInGame = false;
}

// Moves the bytes a ring holds to its front: read index 0, write index the
// number held.
void RestartAtZero(std::array<uint8_t, kRing>& buf, int& read, int& write) {
  const int held = Held(write, read);
  // Turning the whole ring keeps its order, the wrapped part included.
  std::rotate(buf.begin(), buf.begin() + read, buf.end());
  read = 0;
  write = held;
}
}  // namespace

void ResetSession(Client& c) {
  ClearHands(c, 12);
  // Emptying the rings here would drop what the server already sent (the
  // other players' information right behind the player's own, when start is
  // pressed straight after sitting down) and, with part of a message
  // received, read every later message from the wrong byte.
  state::SessionState& s = c.session;
  RestartAtZero(s.RecvBuf, s.RecvRead, s.RecvWrite);
  RestartAtZero(s.SendBuf, s.SendRead, s.SendWrite);
}

void ResetTable(Client& c) {
  ClearHands(c, 5);
}

}  // namespace session
