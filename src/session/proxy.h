// SOCKS5 negotiation (RFC 1928, with the user name/password sub-negotiation
// of RFC 1929): the socket connects to the proxy, greets it, authenticates
// when asked, has it CONNECT to the game server's IPv4 address and then
// writes the login (or the reconnect message) through the tunnel. While it
// runs, g_bSockReady is false and received bytes collect in ProxyBuf.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/client.h"

namespace session {

using protocol::Msg;
using state::Client;

// ProxyStep values.
enum : uint8_t {
  kProxyIdle = 0,
  kProxyGreet = 1,
  kProxyGreetSent = 2,
  kProxyAuth = 3,
  kProxyAuthSent = 4,
  kProxyConnect = 5,
  kProxyConnectSent = 6,
};

// What the bytes collected since the last request say.
struct ProxyVerdict {
  enum Kind { NeedMore, Accept, Refuse } kind = NeedMore;
  uint8_t method = 0;  // greeting accepted: 0 no authentication, 2 user/password
  int length = 0;      // accepted: bytes the reply took (the rest belongs to the tunnel)
};
// Judges the reply to the request sent at `step` (2, 4 or 6). Pure, so the
// fuzz target and the byte-table tests call it directly.
ProxyVerdict JudgeProxyReply(uint8_t step, std::span<const uint8_t> reply);

// The request that belongs to a step (greeting, authentication, connect);
// empty for other steps, and for a connect whose game server address is no
// dotted IPv4 address with a port of 1..65535.
std::vector<uint8_t> ProxyRequest(const Client& c, uint8_t step);

// Connects the socket to the proxy and starts the negotiation (start-up,
// Reconnect, the lobby's reconnect order). The wait for the proxy
// connection ends with the socket's own connect time-out.
void ConnectToSock5Server(Client& c);
// Sends the request of ProxyStep and advances it.
void SendProxyRequest(Client& c);
// Runs after every arrival while g_bSockReady is false.
void ProxyReply(Client& c);

}  // namespace session
