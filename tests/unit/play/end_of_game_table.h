// The end of a game at a seated table with the project's own prop plug-in
// (PropDll, copied beside the client as the build places it): the last trick
// on the table, the clock at the top player's turn, the other players' ready
// marks, the chest announcement and the four result records, then the chest
// show run on the virtual clock. Shared by the layout test and the
// screenshots, so what a person looks at is what the test measures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/plugin.h"
#include "protocol/dispatch.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"

namespace testing_client {

class EndOfGameTable {
 public:
  explicit EndOfGameTable(platform::ui::Size screen) : t(screen) {}

  state::Client& c() { return t.c(); }
  table::MainForm& f() { return t.c().MainForm; }
  void Dispatch(const Msg& m) { protocol::Dispatch(c(), m); }
  void Drain() {
    while (session::SendHeld(c()) > 0) session::SendPump(c());
    t.socket.TakeSent();
  }

  // Start-up with props on, the plug-in (the built module and its pictures)
  // in plugin/tools, and four players: local seat 1 at position 0, seat 2
  // left, 4 top, 8 right. False when the plug-in did not start with chests.
  bool Seat(const std::string& propDll) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(propDll).parent_path();
    const fs::path to = fs::path(t.folder.Path()) / "plugin/tools";
    fs::create_directories(to);
    for (const char* name : {"PropDll.so", "chest_closed.gif", "chest_open.gif"})
      fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing);
    fs::permissions(to / "PropDll.so", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    c().services.loadPlugin = [](const std::string& path, std::string* why, bool* retry) {
      return platform::LoadPropPlugin(path, why, retry);
    };
    Launch l;
    l.propSwitch = "1";
    t.Start(l);
    t.Advance(0);
    t.Ticks(4);
    Dispatch(LoginReply(1, 15));
    for (const Player& p : kPlayers) Dispatch(p.Build());
    Drain();
    return c().Prop_GameDllState == 2;
  }

  // The last trick: the top player leads a straight, the right player beats
  // it, the local player passes, the left player beats it again, and the
  // clock stands at the turn of `next` (by default the top player's, above
  // the middle).
  void LastTrick(uint8_t next = 4) {
    for (rules::CardCode code : kHand) Dispatch(DealCard(code));
    c().g_bInGame = true;
    Dispatch(PlayBroadcast(4, 8, 2, {{3, C, false, 0, 30}, {4, C, false, 0, 31}, {5, H, false, 0, 32},
                                     {6, S, false, 0, 33}, {7, D, false, 0, 34}},
                           rules::kStraight, 2));
    Dispatch(PlayBroadcast(8, 1, 2, {{8, C, false, 0, 35}, {9, C, false, 0, 36}, {10, H, false, 0, 37},
                                     {11, S, false, 0, 38}, {12, D, false, 0, 39}},
                           rules::kStraight, 2));
    Dispatch(PlayBroadcast(1, 2, 2));
    Dispatch(PlayBroadcast(2, next, 2, {{9, S, false, 0, 40}, {10, S, false, 0, 41}, {11, H, false, 0, 42},
                                     {12, S, false, 0, 43}, {13, D, false, 0, 44}},
                           rules::kStraight, 2));
    Drain();
  }

  // The other three players mark themselves ready (their marks beside the
  // panels), as bots may while the show runs.
  void OthersReady() {
    for (int i = 1; i < 4; ++i) {
      Msg m = Make(23);
      m[15] = 1;
      for (size_t k = 0; k < kPlayers[i].account.size(); ++k) m[16 + k] = kPlayers[i].account[k];
      Dispatch(m);
    }
  }

  // The announcement and the four records; then the main tick takes the
  // results and the show starts. The local player wins a gold chest of 500
  // and his partner at the top a doubled bronze of 200; or, when the local
  // side lost, the left player a silver of 200 and the right player a
  // doubled gold of 1000.
  void EndGame(bool localWins = true) {
    Msg chests = Make(46);
    // By seat index: seats 1, 2, 4, 8.
    const uint64_t amount[4] = {localWins ? 500u : 0u, localWins ? 0u : 200u, localWins ? 200u : 0u,
                                localWins ? 0u : 1000u};
    const uint8_t grade[4] = {static_cast<uint8_t>(localWins ? 3 : 0), static_cast<uint8_t>(localWins ? 0 : 2),
                              static_cast<uint8_t>(localWins ? 1 : 0), static_cast<uint8_t>(localWins ? 0 : 3)};
    for (int s = 0; s < 4; ++s) {
      for (int b = 0; b < 8; ++b) chests[16 + 8 * s + b] = static_cast<uint8_t>(amount[s] >> (8 * b));
      chests[48 + s] = grade[s];
    }
    chests[52 + (localWins ? 2 : 3)] = 2;
    Dispatch(chests);
    const uint8_t seats[4] = {1, 2, 4, 8};
    for (int k = 0; k < 4; ++k) {
      Result r;
      r.seat = seats[k];
      r.rank = static_cast<uint8_t>(k + 1);
      r.result = (k % 2 == 0) == localWins ? 1 : 2;
      r.total = r.final = 800;
      r.level = 3;
      Dispatch(r.Build());
    }
    t.Ticks(2);
  }

  // The local player opens chest `i` of his group; the count-up runs.
  void Open(int i) { f().ImgProp[i]->on_click(); }

  inline static const Player kPlayers[4] = {
      {.ownSeat = 1, .seat = 1, .account = "demo", .nickname = "demo", .face = "m2", .gold = 5000},
      {.ownSeat = 1, .seat = 2, .account = "bot1", .nickname = "机器人1", .face = "w3", .gold = 30000},
      {.ownSeat = 1, .seat = 4, .account = "bot2", .nickname = "机器人2", .face = "m4", .gold = 70000},
      {.ownSeat = 1, .seat = 8, .account = "bot3", .nickname = "机器人3", .face = "m", .gold = 1000}};

  TestClient t;
};

}  // namespace testing_client
