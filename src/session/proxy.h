// SOCKS5 negotiation (Mod_Proxy). The negotiation itself comes with the
// SOCKS5 issue; until then a proxy launch opens no connection and received
// bytes only collect in the proxy buffer.
#pragma once

#include "session/client.h"

namespace session {

// Starts the connection through the proxy. Does nothing yet (the SOCKS5
// issue fills it), so a proxy launch stays at "正在连接服务器...".
void ConnectToSock5Server(Client& c);
// One negotiation step on the bytes collected in ProxyBuf. Does nothing yet.
void Sock5Step(Client& c);

}  // namespace session
