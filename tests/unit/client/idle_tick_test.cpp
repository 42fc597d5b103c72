// The main tick sleeps while none of its steps has work: the loop does not
// wake for it, and the ticks it passes over are counted into the tick
// counters. Nothing anyone can observe may change: a whole sitting runs once
// with the tick forced on and once sleeping, and the two logs must match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "props/prop_gate.h"
#include "run/tick.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

// Everything of a widget the player can see.
std::string Describe(const ui::Widget& w) {
  std::ostringstream o;
  o << w.GetForm().Name() << "." << w.FullName() << " " << w.Left() << "," << w.Top() << " " << w.Width() << "x"
    << w.Height() << (w.Visible() ? " shown" : " hidden") << (w.Enabled() ? "" : " disabled");
  if (auto* l = dynamic_cast<const ui::Label*>(&w)) o << " '" << l->Caption() << "' " << l->ForeColor();
  if (auto* i = dynamic_cast<const ui::Image*>(&w)) o << " pic " << i->PictureId();
  if (auto* b = dynamic_cast<const ui::ListBox*>(&w)) {
    o << " [";
    for (const std::string& item : b->Items()) o << item << "|";
    o << "]";
  }
  if (auto* t = dynamic_cast<const ui::TextBox*>(&w)) o << " text '" << t->Text() << "'";
  return o.str();
}

// One sitting on the virtual clock; every observable thing goes into `log`
// with the loop's time.
class Sitting {
 public:
  explicit Sitting(bool tickAlwaysOn) : t({1024, 768}, tickAlwaysOn) {}

  state::Client& c() { return t.c(); }

  // Moves the clock in steps of `step` ms, noting after each step what
  // changed on the screen and in the lobby's mailbox.
  void Run(int64_t ms, int64_t step = 1) {
    for (int64_t done = 0; done < ms && !t.ended;) {
      const int64_t d = std::min(step, ms - done);
      if (t.Advance(d)) log << "ended " << *t.ended << "\n";
      done += d;
      Note();
    }
  }
  void Note() {
    const int64_t now = t.loop->TickCount();
    for (ui::Form* f : c().desktop.Forms()) {
      if (f->WindowDirty()) {
        log << now << " window " << f->Name() << (f->Visible() ? " shown" : " hidden") << " state "
            << static_cast<int>(f->GetWindowState()) << " '" << f->Caption() << "'\n";
        f->ClearWindowDirty();
      }
      if (!f->Dirty()) continue;
      for (const ui::Widget* w : f->AllWidgets())
        if (w->Dirty()) log << now << " " << Describe(*w) << "\n";
      f->ClearDirty();
    }
    for (; lobbySeen < t.lobby.posted.size(); ++lobbySeen)
      log << now << " lobby " << t.lobby.posted[lobbySeen].message.msg << " "
          << t.lobby.posted[lobbySeen].message.wParam << "\n";
  }
  void Send(const Msg& m) {
    t.socket.PeerSend(Bytes(m));
  }

  // The whole sitting. Events land at odd moments, off the tick's phase.
  void Play() {
    t.StartConnected();
    Run(537);  // the login goes out on the fourth tick
    Send(LoginReply(1, 8));
    Run(13);
    for (uint8_t seat : {1, 2, 4, 8}) Send(Player{.ownSeat = 1, .seat = seat, .account = "p" + std::to_string(seat)}.Build());
    Run(12'000, 997);  // quiet: keep-alives only; big steps, the tick sleeps through many periods
    Run(1'003);

    Msg chat = Make(19, 2);
    PutGbk(chat, 16, 200, "你好");
    Send(chat);
    Run(4'321);

    // A deal, then every seat plays; the local turn clock runs out.
    for (rules::CardCode code : kHand) Send(DealCard(code, 384));
    Run(2'017);
    Send(PlayBroadcast(2, 4, 2, {{3, C, false, 0, 11}}, 1));
    Run(1'111);
    Send(PlayBroadcast(4, 8, 1));
    Run(777);
    Send(PlayBroadcast(8, 1, 2, {{5, S, false, 0, 12}}, 1, 1, 8));
    Run(11'000);  // 8 s on the clock, then the tick plays for the player

    Msg notice = Make(22, 2);
    PutGbk(notice, 16, 200, "服务器将在十分钟后维护");
    Send(notice);
    Run(2'345);

    // The settlement, and the ready clock that follows it.
    for (uint8_t seat : {1, 2, 4, 8}) Send(Result{.seat = seat, .result = static_cast<uint8_t>(seat == 1 ? 1 : 2)}.Build());
    Run(25'000);
    Run(20'000, 997);

    // The server closes; the watch notices, the dialog reconnects, the
    // server takes the player back.
    t.socket.PeerClose();
    Run(9'500);
    Msg back = Make(29);
    back[15] = 1;
    Send(back);
    Run(12'000);
    Run(10'000, 997);

    for (const auto& w : t.socket.writes) {
      log << w.at << " sent";
      for (uint8_t b : w.bytes) log << " " << static_cast<int>(b);
      log << "\n";
    }
    for (const auto& s : t.sound.calls)
      log << s.at << " sound " << s.op << " " << (s.path.rfind(t.folder.Path(), 0) == 0 ? s.path.substr(t.folder.Path().size()) : s.path) << " " << s.loop << "\n";
  }

  TestClient t;
  std::ostringstream log;
  size_t lobbySeen = 0;
};

TEST(IdleTick, TheSameSittingTwice) {
  Sitting always(true);
  always.Play();
  Sitting sleeping(false);
  sleeping.Play();
  if (std::getenv("SITTING_LOG")) std::cout << always.log.str();
  EXPECT_EQ(always.c().ticksSkipped, 0);
  // Of the sitting's 2300 ticks, most have nothing to do.
  EXPECT_GT(sleeping.c().ticksSkipped, 1000);
  // The sitting did what it says (so the logs compare something).
  const std::string log = always.log.str();
  for (const char* seen : {" sound play", "window frmOtherExit shown", "window Score shown", "window frmReconnect"})
    EXPECT_NE(log.find(seen), std::string::npos) << seen;
  std::vector<uint8_t> types;
  for (const auto& w : always.t.socket.writes)
    for (size_t i = 0; i + protocol::kMsgLen <= w.bytes.size(); i += protocol::kMsgLen) types.push_back(w.bytes[i + 3]);
  for (uint8_t type : {24, 7, 16, 28})  // keep-alive, the pass at time-out, ready, reconnect
    EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << int(type);
  EXPECT_EQ(always.c().tickCount, sleeping.c().tickCount);
  // Line by line, so that a difference shows where it is.
  std::istringstream a(log), b(sleeping.log.str());
  std::string la, lb;
  int line = 0;
  while (true) {
    const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    ++line;
    if (!ga && !gb) break;
    ASSERT_EQ(la, lb) << "line " << line;
  }
}

// The counters after n skipped ticks are exactly those n real ticks leave,
// from counters anywhere (below, at and above their thresholds) and with the
// flags that leave a step idle up or down.
TEST(IdleTick, SkippedTicksLeaveTheCountersRealTicksLeave) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    TestClient real, skipped;
    int16_t start[8];
    for (int16_t& v : start) {
      const int pick = static_cast<int>(rng() % 4);
      v = pick == 0 ? 0 : pick == 1 ? static_cast<int16_t>(rng() % 25) : pick == 2 ? INT16_MAX - static_cast<int16_t>(rng() % 3) : static_cast<int16_t>(rng() % 30000);
    }
    const bool recv = rng() % 2, clock = rng() % 2, ready = rng() % 2;
    const int n = static_cast<int>(rng() % 90) + (trial % 10 == 0 ? 40000 : 0);
    for (TestClient* t : {&real, &skipped}) {
      state::Client& c = t->c();
      for (int k = 0; k < 8; ++k) c.tickCount[k] = start[k];
      c.Recv_Flag = recv;
      c.Clock_Flag = clock;  // not seated: the clock cannot run, its counter climbs
      c.Ready_Flag = ready;
      ASSERT_TRUE(run::TickIdle(c));
    }
    for (int i = 0; i < n; ++i) run::TimerBong_Timer(real.c());
    run::SkipIdleTicks(skipped.c(), n);
    EXPECT_EQ(real.c().tickCount, skipped.c().tickCount) << "trial " << trial << " n " << n;
    EXPECT_EQ(skipped.c().ticksSkipped, n);
  }
}

// Each thing a tick step acts on keeps the tick awake.
TEST(IdleTick, AnythingATickStepActsOnKeepsItAwake) {
  struct Case {
    const char* what;
    void (*set)(state::Client&);
  };
  const Case cases[] = {
      {"a message to send", [](state::Client& c) {
         protocol::Msg m{};
         session::SendMsg(c, m);
       }},
      {"a game watched for silence", [](state::Client& c) { c.Recv_Flag = c.g_bInGame = true; }},
      {"the login", [](state::Client& c) { c.Login_Flag = true; }},
      {"the blink", [](state::Client& c) { c.Blink_Flag = true; }},
      {"the call clock", [](state::Client& c) { c.g_bSeated = c.g_bCallClock = true; }},
      {"the turn clock", [](state::Client& c) { c.g_bSeated = c.Clock_Flag = true; }},
      {"the ready clock", [](state::Client& c) { c.g_bSeated = c.Ready_Flag = true; }},
      {"a lost connection", [](state::Client& c) { c.Disconnect_Flag = true; }},
      {"a settlement to release", [](state::Client& c) { c.props.g_bPropReady = c.g_bResultPending = true; }},
      {"the chest countdown", [](state::Client& c) { c.props.g_bPropReady = c.props.countdownRunning = true; }},
  };
  for (const Case& k : cases) {
    TestClient t;
    ASSERT_TRUE(run::TickIdle(t.c())) << k.what;
    k.set(t.c());
    EXPECT_FALSE(run::TickIdle(t.c())) << k.what;
  }
  {
    // The send flag with nothing queued: the send step would only lower it,
    // which a skipped tick does.
    TestClient t;
    t.c().Send_Flag = true;
    EXPECT_TRUE(run::TickIdle(t.c()));
    run::SkipIdleTicks(t.c(), 1);
    EXPECT_FALSE(t.c().Send_Flag);
  }
  // A whole message waiting in the receive ring.
  TestClient t;
  t.StartConnected();
  t.c().Login_Flag = false;
  t.socket.PeerSend(std::vector<uint8_t>(protocol::kMsgLen - 1, 0));
  ASSERT_FALSE(t.Advance(0).has_value());
  EXPECT_TRUE(run::TickIdle(t.c()));
  t.socket.PeerSend(std::vector<uint8_t>(1, 0));
  ASSERT_FALSE(t.Advance(0).has_value());
  EXPECT_FALSE(run::TickIdle(t.c()));
}

}  // namespace
