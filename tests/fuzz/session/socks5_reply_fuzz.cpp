// A proxy that answers the table's SOCKS5 requests with anything, cut into
// arrivals of any size: the input's first byte picks the launch (with or
// without a user name) and each piece's length comes from the byte before
// it. Whatever arrives, the client must not crash or read out of bounds;
// no byte reaches the receive ring before the tunnel is open, and the
// reply judge never claims more bytes than it was given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/end_program.h"
#include "run/startup.h"
#include "session/proxy.h"
#include "session/rings.h"
#include "state/client.h"
#include "support/client_rig.h"

namespace {

constexpr const char* kLaunches[2] = {
    "alice$pw$10.0.0.7$4000$room$5$127.0.0.9$1080$$$0$$$0$0$",
    "alice$pw$10.0.0.7$4000$room$5$127.0.0.9$1080$ab$c$0$$$0$0$",
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The judge alone, at every step, on the whole input.
  for (uint8_t step = 0; step <= 7; ++step) {
    const session::ProxyVerdict v = session::JudgeProxyReply(step, {data + 1, size - 1});
    Check(v.length >= 0 && static_cast<size_t>(v.length) <= size - 1);
  }
  testing_client::ClientRig rig({.prefix = "tarnel-fuzz-socks5", .loadDesignPicture = {}});
  state::Client& c = *rig.client;
  try {
    run::Form_Load(c, kLaunches[data[0] % 2]);
    size_t at = 1;
    while (at < size) {
      const size_t piece = std::min<size_t>(data[at] % 16 + 1, size - at - 1);
      ++at;
      if (piece == 0) break;
      rig.socket.PeerSend(std::vector<uint8_t>(data + at, data + at + piece));
      at += piece;
      rig.loop->Advance(0);
      Check(c.g_bSockReady || session::RecvHeld(c) == 0);
    }
    rig.loop->Advance(200);
  } catch (const platform::ProgramEnded&) {
  }
  return 0;
}
