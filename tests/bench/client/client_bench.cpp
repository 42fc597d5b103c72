// Costs of the table's transport and dispatch: framing one message out of
// the receive ring and dispatching it, queuing and pumping one message, a
// player-information message, and the start-up with the layout pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "media/image_resource.h"
#include "platform/end_program.h"
#include "platform/loop.h"
#include "protocol/dispatch.h"
#include "session/client.h"
#include "session/rings.h"
#include "session/startup.h"
#include "support/fake_socket.h"
#include "support/recording_lobby_link.h"

namespace {

class NoBoxes final : public platform::MessageBoxes {
 public:
  void Show(const std::string&, const std::string&) override {}
};

media::PictureCache& Pictures() {
  static media::PictureCache cache;
  return cache;
}

struct Rig {
  std::unique_ptr<platform::Loop> loop = platform::Loop::Virtual();
  platform::FakeSocket socket{*loop};
  platform::RecordingLobbyLink lobby{loop.get()};
  NoBoxes boxes;
  std::string folder;
  std::unique_ptr<session::Client> client;
  Rig() {
    char tmpl[] = "/tmp/tarnel-bench-XXXXXX";
    folder = ::mkdtemp(tmpl);
    lobby.windows.insert("Quillmere");
    session::Services s;
    s.loop = loop.get();
    s.socket = &socket;
    s.lobby = &lobby;
    s.messageBoxes = &boxes;
    s.loadPicture = [](int id) { return Pictures().Get(id); };
    s.loadDesignPicture = [](const std::string& n) { return media::DecodeDesignPicture(n); };
    s.programFolder = folder;
    s.runtimeFolder = folder;
    client = std::make_unique<session::Client>(std::move(s));
  }
  void Start() {
    session::Form_Load(*client, "alice$pw$127.0.0.1$6000$room$0$$0$$$0$$$0$0$");
    loop->Advance(0);
  }
  ~Rig() {
    client.reset();
    std::string lock = folder + "/tarnel.lock";
    ::unlink(lock.c_str());
    ::rmdir(folder.c_str());
  }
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
  session::Client& c = *rig.client;
  const protocol::Msg m = Gold();
  for (auto _ : state) {
    // As DataArrival leaves it: one message in the ring.
    for (int i = 0; i < protocol::kMsgLen; ++i) {
      c.session.RecvBuf[c.session.RecvWrite] = m[i];
      c.session.RecvWrite = (c.session.RecvWrite + 1) % session::SessionState::kRingSize;
    }
    benchmark::DoNotOptimize(session::TakeMessage(c));
  }
}
BENCHMARK(BM_FrameAndDispatch);

void BM_QueueAndPump(benchmark::State& state) {
  Rig rig;
  rig.Start();
  session::Client& c = *rig.client;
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
  session::Client& c = *rig.client;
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
  Pictures();
  for (auto _ : state) {
    Rig rig;
    rig.Start();
  }
}
BENCHMARK(BM_StartUpWithLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
