// The server's message handling from a client's side: a real Server object
// with bots, one connection over a socket pair, a login and a ready mark so
// that a game runs, then the input as a stream of messages. Control bits in
// each message's first bytes let the input carry the right session token and
// seat and pick a known message type, so plays, calls, chat and leaves reach
// the table instead of stopping at the token check. The input ends with a
// partial message and an abrupt close.
#include <crypt.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/engine/server.h"

namespace {

const server::Accounts& FuzzAccounts() {
  static const server::Accounts acc = [] {
    server::Accounts a;
    // The cheapest hash method libcrypt still reads (traditional DES, about
    // 5 us against 230 us for the least SHA-256 rounds): every login and
    // reconnection in an input checks it. The server checks it the same way.
    crypt_data data{};
    const char* h = crypt_r("pw", "fz", &data);
    // A libcrypt built without DES refuses it ("*0"): the login would then
    // never succeed and the inputs would stop at the door.
    if (!h || h[0] == '*') h = crypt_r("pw", "$5$rounds=1000$fuzzsalt$", &data);
    a.AddHash("fuzz", h);
    return a;
  }();
  return acc;
}

void Drain(int fd, uint8_t* token, uint8_t* seat) {
  uint8_t buf[272 * 16];
  for (;;) {
    ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (r <= 0) return;
    // Only whole messages at message boundaries are looked at; enough to
    // learn the token and the seat from the login reply and player information.
    for (ssize_t off = 0; off + 272 <= r; off += 272) {
      const uint8_t* m = buf + off;
      if (m[3] == server::kLogin && m[15] == 1) {
        token[0] = m[260];
        token[1] = m[261];
      }
      if (m[3] == server::kPlayerInfo && *seat == 0) *seat = m[6];
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  server::ServerOptions opt;
  opt.bots = true;
  opt.seed = data[0];
  opt.settings.thinkMs = 0;
  server::Server srv(opt, FuzzAccounts(), [](const std::string&) {});
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  srv.Adopt(sv[0], "fuzz");
  uint8_t token[2] = {0, 0}, seat = 0;

  const bool loginFirst = (data[0] & 0x80) == 0;
  if (loginFirst) {
    server::Msg login = server::NewMsg(server::kLogin);
    std::memcpy(&login[16], "fuzz", 4);
    std::memcpy(&login[32], "pw", 2);
    send(sv[1], login.data(), login.size(), MSG_NOSIGNAL);
    srv.RunOnce(0);
    Drain(sv[1], token, &seat);
    server::Msg ready = server::NewMsg(server::kTableNotice);
    ready[6] = seat;
    ready[15] = 1;
    ready[260] = token[0];
    ready[261] = token[1];
    send(sv[1], ready.data(), ready.size(), MSG_NOSIGNAL);
    srv.RunOnce(0);
    Drain(sv[1], token, &seat);
  }
  static const uint8_t kTypes[] = {3, 7, 16, 19, 24, 28, 18, 45};
  size_t off = 1;
  while (size - off >= 272) {
    server::Msg m;
    std::memcpy(m.data(), data + off, 272);
    off += 272;
    const uint8_t ctl = m[0];
    if (ctl & 1) {
      m[260] = token[0];
      m[261] = token[1];
    }
    if (ctl & 2) m[6] = seat;
    if (ctl & 4) m[3] = kTypes[m[1] % 8];
    send(sv[1], m.data(), m.size(), MSG_NOSIGNAL);
    srv.RunOnce(0);
    Drain(sv[1], token, &seat);
  }
  if (off < size) send(sv[1], data + off, size - off, MSG_NOSIGNAL);
  srv.RunOnce(0);
  close(sv[1]);
  srv.RunOnce(0);
  srv.RunOnce(0);
  return 0;
}
