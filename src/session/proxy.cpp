#include "session/proxy.h"

#include <charconv>

#include "platform/end_program.h"
#include "session/hall.h"
#include "session/rings.h"
#include "session/sys_line.h"

namespace session {

namespace {

constexpr const char* kBoxTitle = "Tarnel";
// The proxy connection normally ends (7 or 9) within the socket's own
// connect time-out; this only guards a socket that never leaves state 6.
constexpr int kProxyWaitLimitMs = platform::TcpSocket::kDefaultConnectTimeoutMs + 5000;

int ProxyHeld(const state::SessionState& s) {
  const int size = static_cast<int>(s.ProxyBuf.size());
  return (s.ProxyPos - s.ProxyRead + size) % size;
}

// A refused step ends the negotiation; the closed socket is left to the
// connection watch. Later bytes of the same reply change nothing.
// During the reconnect attempts a refusal only ends that attempt: the
// attempts end with their own notice, and a modal box per attempt would
// stop them until the player clicks it away.
void Refuse(Client& c, const char* text) {
  c.session.ProxyStep = kProxyIdle;
  c.Winsock1.Close();
  if (!c.frmReconnect.form.Loaded()) c.messageBoxes.Show(kBoxTitle, text);
}

// "a.b.c.d" with each part 0..255 in decimal: the CONNECT carries an IPv4
// address only; a host name is not looked up.
bool DottedIpv4(const std::string& text, uint8_t out[4]) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    unsigned v = 0;
    const char* start = p;
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next - start > 3 || v > 255) return false;
    out[i] = static_cast<uint8_t>(v);
    p = next;
  }
  return p == end;
}

void OpenTunnel(Client& c, std::span<const uint8_t> rest) {
  c.g_bSockReady = true;
  PostToHall(c, kHallQuery);
  session::SysLine(c, 0, "连接代理服务器成功！");
  c.Winsock1.SendData(c.session.LoginMsg);
  c.MainForm.TimerBong.SetEnabled(true);
  // Whatever followed the CONNECT reply in the same arrival is already the
  // game server's.
  if (!rest.empty()) ReceiveBytes(c, rest);
}

}  // namespace

ProxyVerdict JudgeProxyReply(uint8_t step, std::span<const uint8_t> r) {
  ProxyVerdict v;
  if (step != kProxyGreetSent && step != kProxyAuthSent && step != kProxyConnectSent) return v;
  if (r.size() < 2) return v;
  v.kind = ProxyVerdict::Refuse;
  if (step == kProxyGreetSent) {
    if (r[0] == 5 && (r[1] == 0 || r[1] == 2)) v = {ProxyVerdict::Accept, r[1], 2};
    return v;
  }
  if (step == kProxyAuthSent) {
    // Proxies differ in the failure status (01 01, 01 02): any non-zero
    // status is a refusal.
    if (r[0] == 1 && r[1] == 0) v = {ProxyVerdict::Accept, 0, 2};
    return v;
  }
  if (r[0] != 5 || r[1] != 0) return v;
  // The bound address is ignored, but its bytes must not reach the receive
  // ring: the reply is taken whole before the tunnel opens.
  if (r.size() < 4) return {ProxyVerdict::NeedMore, 0, 0};
  int length = 0;
  switch (r[3]) {
    case 1:
      length = 4 + 4 + 2;
      break;
    case 4:
      length = 4 + 16 + 2;
      break;
    case 3:
      if (r.size() < 5) return {ProxyVerdict::NeedMore, 0, 0};
      length = 4 + 1 + r[4] + 2;
      break;
    default:
      return v;  // unknown address type: the reply's end cannot be found
  }
  if (static_cast<int>(r.size()) < length) return {ProxyVerdict::NeedMore, 0, 0};
  return {ProxyVerdict::Accept, 0, length};
}

std::vector<uint8_t> ProxyRequest(const Client& c, uint8_t step) {
  switch (step) {
    case kProxyGreet:
      return {5, 2, 0, 2};
    case kProxyAuth: {
      std::vector<uint8_t> r{1, c.proxyUserLen};
      r.insert(r.end(), c.g_strProxyUser.begin(), c.g_strProxyUser.begin() + c.proxyUserLen);
      r.push_back(c.proxyPassLen);
      r.insert(r.end(), c.g_strProxyPass.begin(), c.g_strProxyPass.begin() + c.proxyPassLen);
      return r;
    }
    case kProxyConnect: {
      uint8_t ip[4];
      if (!DottedIpv4(c.g_strServerIP, ip) || c.g_nServerPort == 0) return {};
      std::vector<uint8_t> r{5, 1, 0, 1};
      r.insert(r.end(), ip, ip + 4);
      r.push_back(static_cast<uint8_t>(c.g_nServerPort >> 8));
      r.push_back(static_cast<uint8_t>(c.g_nServerPort & 0xFF));
      return r;
    }
    default:
      return {};
  }
}

void SendProxyRequest(Client& c) {
  state::SessionState& s = c.session;
  // The reply to this request starts at index 0.
  s.ProxyPos = s.ProxyRead = 0;
  const uint8_t step = s.ProxyStep;
  if (step != kProxyGreet && step != kProxyAuth && step != kProxyConnect) return;
  std::vector<uint8_t> request = ProxyRequest(c, step);
  if (request.empty()) {
    // No IPv4 address or port to ask the proxy for: it cannot reach the
    // game server.
    Refuse(c, "通过代理连接主站失败！");
    return;
  }
  s.ProxyStep = static_cast<uint8_t>(step + 1);
  c.Winsock1.SendData(request);
}

void ConnectToSock5Server(Client& c) {
  state::SessionState& s = c.session;
  // 1.
  ResetRings(c);
  c.g_bSockReady = false;
  s.ProxyStep = kProxyIdle;
  // 2.
  c.Winsock1.SetRemoteHost(c.g_strProxyIP);
  c.Winsock1.SetRemotePort(c.g_nProxyPort);
  c.Winsock1.Connect();
  // 3. Window events go on while waiting; the socket's connect time-out
  // bounds the wait.
  {
    struct Waiting {
      bool& flag;
      explicit Waiting(bool& f) : flag(f) { flag = true; }
      ~Waiting() { flag = false; }
    } waiting{s.proxyWaiting};
    const int64_t start = c.loop.TickCount();
    while (c.Winsock1.State() == platform::kSockConnecting && c.loop.TickCount() - start < kProxyWaitLimitMs)
      c.loop.PumpFor(10);
  }
  // 5 comes first on this path too: from here the connection watch covers
  // the proxy connection, a failed one included.
  c.Disconnect_Flag = true;
  c.tickCount[5] = 0;
  if (c.Winsock1.State() != platform::kSockConnected) {
    // Left closed for the watch. Outside the reconnect attempts (which say
    // nothing per attempt and end with their own notice) the player learns
    // why the table does not connect.
    c.Winsock1.Close();
    if (!c.frmReconnect.form.Loaded()) c.messageBoxes.Show(kBoxTitle, "请求代理失败！");
    return;
  }
  // 4.
  c.g_bLoginSent = true;
  s.ProxyStep = kProxyIdle;
  s.ProxyPos = s.ProxyRead = 0;
  s.ProxyStep = kProxyGreet;
  SendProxyRequest(c);
}

void ProxyReply(Client& c) {
  state::SessionState& s = c.session;
  const int held = ProxyHeld(s);
  std::vector<uint8_t> reply(static_cast<size_t>(held));
  for (int i = 0; i < held; ++i) reply[i] = s.ProxyBuf[(s.ProxyRead + i) % s.ProxyBuf.size()];
  const ProxyVerdict v = JudgeProxyReply(s.ProxyStep, reply);
  if (v.kind == ProxyVerdict::NeedMore) return;
  switch (s.ProxyStep) {
    case kProxyGreetSent:
      if (v.kind == ProxyVerdict::Refuse) return Refuse(c, "请求代理失败！");
      s.ProxyStep = v.method == 2 ? kProxyAuth : kProxyConnect;
      SendProxyRequest(c);
      return;
    case kProxyAuthSent:
      if (v.kind == ProxyVerdict::Refuse) return Refuse(c, "代理服务器用户验证失败！");
      s.ProxyStep = kProxyConnect;
      SendProxyRequest(c);
      return;
    case kProxyConnectSent:
      if (v.kind == ProxyVerdict::Refuse) return Refuse(c, "通过代理连接主站失败！");
      OpenTunnel(c, std::span<const uint8_t>(reply).subspan(static_cast<size_t>(v.length)));
      return;
    default:
      return;
  }
}

}  // namespace session
