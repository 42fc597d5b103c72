/*
 * Queues the keep-alive and turns the login message into the reconnect message before opening a
 * new connection, either directly or through SOCKS5.
 */
#include "session/reconnect.h"

#include "session/proxy.h"
#include "session/rings.h"
#include "session/sys_line.h"

namespace session {

void TimerKeepAlive_Timer(Client& c) {
  Msg msg{};
  msg[3] = 24;
  msg[6] = c.custom[0].seat;
  SendMsg(c, msg);
}

void Reconnect(Client& c, Msg& msg) {
  // 1.
  c.MainForm.Sysmsg[1]->Clear();
  SysLine(c, 0, "正在重新连接服务器...");
  // 2.
  msg[3] = 28;
  msg[protocol::kTokenByte] = c.g_Token[0];
  msg[protocol::kTokenByte + 1] = c.g_Token[1];
  // Little-endian: a game number of 0x01020304 puts 4, 3, 2 and 1 in bytes 268 to 271.
  for (int i = 0; i < 4; ++i) msg[268 + i] = static_cast<uint8_t>(c.g_nGameNo >> (8 * i));
  // 3.
  c.g_bSockReady = true;
  c.Winsock1.Close();
  // Half a message left from the lost connection would shift every frame
  // of the new one.
  c.session.RecvRead = c.session.RecvWrite = 0;
  // 4.
  if (c.g_nProxyType == 0) {
    c.Winsock1.SetRemoteHost(c.g_strServerIP);
    c.Winsock1.SetRemotePort(c.g_nServerPort);
    c.Winsock1.Connect();
    // This starts the tick's login step on the direct path, while the proxy path writes the
    // message once its tunnel opens.
    c.Login_Flag = true;
    c.tickCount[2] = 0;
  } else if (c.g_nProxyType == 5) {
    c.Login_Flag = false;
    ConnectToSock5Server(c);
  }
}

}  // namespace session
