// Costs of the table's transport and dispatch: framing one message out of
// the receive ring and dispatching it, queuing and pumping one message, a
// player-information message, and the start-up with the layout pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "media/image_resource.h"
#include "protocol/dispatch.h"
#include "session/rings.h"
#include "state/client.h"
#include "support/client_rig.h"

namespace {

// Started tables with the window design pictures.
struct Rig : testing_client::ClientRig {
  Rig() : ClientRig({.loadDesignPicture = media::DecodeDesignPicture}) {}
};

protocol::Msg Gold() {
  protocol::Msg m{};
  m[3] = 91;
  m[17] = 1;
  return m;
}

void BM_FrameAndDispatch(benchmark::State& state) {
  Rig rig;
  rig.Start();
  state::Client& c = *rig.client;
  const protocol::Msg m = Gold();
  for (auto _ : state) {
    // As DataArrival leaves it: one message in the ring.
    for (int i = 0; i < protocol::kMsgLen; ++i) {
      c.session.RecvBuf[c.session.RecvWrite] = m[i];
      c.session.RecvWrite = (c.session.RecvWrite + 1) % state::SessionState::kRingSize;
    }
    benchmark::DoNotOptimize(protocol::TakeMessage(c));
  }
}
BENCHMARK(BM_FrameAndDispatch);

void BM_QueueAndPump(benchmark::State& state) {
  Rig rig;
  rig.Start();
  state::Client& c = *rig.client;
  for (auto _ : state) {
    protocol::Msg m{};
    m[3] = 24;
    session::SendMsg(c, m);
    session::SendPump(c);
    rig.socket.TakeSent();
  }
}
BENCHMARK(BM_QueueAndPump);

void BM_PlayerInformation(benchmark::State& state) {
  Rig rig;
  rig.Start();
  state::Client& c = *rig.client;
  protocol::Msg login{};
  login[3] = 18;
  login[15] = 1;
  protocol::Dispatch(c, login);
  protocol::Msg info{};
  info[3] = 20;
  info[6] = 2;
  std::memcpy(info.data() + 168, "bob", 3);
  std::memcpy(info.data() + 48, "w3", 2);
  info[226] = 4;
  info[255] = 1;
  for (auto _ : state) protocol::Dispatch(c, info);
}
BENCHMARK(BM_PlayerInformation);

void BM_StartUpWithLayout(benchmark::State& state) {
  testing_client::SharedPictures();
  for (auto _ : state) {
    Rig rig;
    rig.Start();
  }
}
BENCHMARK(BM_StartUpWithLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
