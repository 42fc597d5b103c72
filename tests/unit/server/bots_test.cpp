// Four bots play 500 seeded games in-process. An independent referee follows
// every message: each play must be made of cards the player holds, form a
// combination the rules recognise and be allowed on the table; every game
// must end by the game end rule; the settlement must balance; no message may
// fall outside the protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "rules/combination.h"
#include "rules/legality.h"
#include "server/engine/scoring.h"
#include "table_support.h"

namespace {

using namespace servertest;
using server::Msg;

// Receives every message the table sends to every seat, rebuilds each seat's hand from the deal
// messages, and judges plays and results against its own copy of the table; the test reports the
// collected faults at the end.
struct Referee : server::Outbox {
  std::array<std::vector<CardCode>, 4> hands;
  rules::TableCombo table;
  std::array<bool, 4> out{};
  std::array<bool, 4> black{};
  int firstOut = -1;
  int gamesEnded = 0;
  int results = 0;
  int deals = 0;
  std::vector<std::string> faults;
  std::map<int, int> types;
  uint64_t winnersTotal = 0, losersTotal = 0, winnersFinal = 0, losersFinal = 0;
  int maxMultiple = 0;

  void Fault(const std::string& f) {
    // Only the first 20 faults are kept, so a broken run cannot flood the output; later ones are
    // dropped.
    if (faults.size() < 20) faults.push_back(f);
  }

  void Deliver(int, int seat, const Msg& m) override {
    ++types[m[3]];
    switch (m[3]) {
      case server::kDeal: {
        // State is cleared on every 40th deal message (the first card of each new deal when four
        // seats get ten cards each), so nothing carries over between games.
        if (deals++ % 40 == 0) {
          for (auto& h : hands) h.clear();
          table = {};
          out = {};
          black = {};
          firstOut = -1;
        }
        const CardCode c = static_cast<CardCode>(server::GetU32LE(m, 16));
        hands[seat].push_back(c);
        // An ace whose suit bit is 2 or 8 flags the seat in `black`, which GameIsOver reads
        // together with `out` and `firstOut`.
        if (rules::RankOf(c) == 14 && (rules::SuitBitOf(c) == 2 || rules::SuitBitOf(c) == 8))
          black[seat] = true;
        break;
      }
      case server::kCallTurn:
      case server::kCall:
      case server::kTableNotice:
      case server::kPlayerReady:
      case server::kPlayerInfo:
      case server::kPlayerLeft:
        break;
      case server::kPlayBroadcast:
        if (seat == 0) OnPlay(m);  // every seat gets the same broadcast; judge it once
        break;
      case server::kResult:
        if (seat == 0) OnResult(m);
        break;
      default:
        Fault("message type " + std::to_string(m[3]) + " outside the protocol");
    }
  }

  void OnPlay(const Msg& m) {
    const int actor = server::SeatOfMask(m[6]);
    const int n = m[17];
    if (actor < 0) return Fault("play broadcast without a seat");
    // A count of zero is a pass: no cards are checked, but the status check below still runs.
    if (n > 0) {
      std::vector<CardCode> played, ordinary, wild;
      std::vector<int32_t> entries;
      for (int k = 0; k < n; ++k) {
        const int id = m[23 + 4 * k];
        auto& h = hands[actor];
        // Cards are matched by id byte and erased once played, so a card played twice, or one
        // never dealt to this seat, is a fault.
        auto it = std::find_if(h.begin(), h.end(), [&](CardCode c) { return rules::IdByteOf(c) == id; });
        if (it == h.end()) return Fault("played a card not held");
        (rules::IsWild(*it) ? wild : ordinary).push_back(*it);
        entries.push_back(rules::TableEntry(m[20 + 4 * k], m[21 + 4 * k], m[22 + 4 * k]));
        h.erase(it);
      }
      // Ordinary cards go before wild ones in the selection handed to Classify.
      std::vector<CardCode> sel = ordinary;
      sel.insert(sel.end(), wild.begin(), wild.end());
      int type = m[18];
      // Broadcast types 10 and 12 are judged as the base types kFour and kPair; type 10 must also
      // show rank 14 in its first entry.
      const int base = type == 10 ? rules::kFour : type == 12 ? rules::kPair : type;
      rules::Readings r = rules::Classify(table.type, sel);
      bool ok = false;
      for (int k = 0; r.ok && k < r.num; ++k)
        if (r.Type(k) == base && rules::IsAllowed(r, k, table)) ok = true;
      if (!ok) Fault("illegal play of type " + std::to_string(type));
      if (type == 10 && entries[0] / 256 != 14) Fault("type 10 that is not a four of aces");
      // The table takes the broadcast's own entries and type, not the referee's reading, so later
      // plays are judged against what every seat was shown.
      table.Set(type, entries);
      if (hands[actor].empty()) {
        out[actor] = true;
        if (firstOut < 0) firstOut = actor;
      }
      maxMultiple = std::max<int>(maxMultiple, static_cast<int>(server::GetU32BE(m, 68)));
    }
    const int status = m[15];
    // Status 10 must appear exactly when the game end rule holds on the referee's state, neither
    // earlier nor later.
    const bool over = server::GameIsOver(black, out, firstOut);
    if ((status == 10) != over) Fault("status " + std::to_string(status) + " against the game end rule");
    if (rules::EndsTrick(status)) table.ResetTrick();
    if (status == 10) ++gamesEnded;
  }

  void OnResult(const Msg& m) {
    ++results;
    const uint64_t total = server::GetU64LE(m, 63), fin = server::GetU64LE(m, 71);
    const int s = server::SeatOfMask(m[6]);
    if (s < 0) return Fault("result without a seat");
    // The card count a result reports must equal what the referee thinks that seat still holds.
    if (m[16] != hands[s].size()) Fault("result lists the wrong number of cards");
    // The totals of winners and losers are summed separately so the test can check that they
    // balance.
    if (m[62] == 1) {
      winnersTotal += total;
      winnersFinal += fin;
    } else if (m[62] == 2) {
      losersTotal += total;
      losersFinal += fin;
    } else {
      Fault("result neither win nor loss");
    }
  }
};

TEST(ServerBots, FiveHundredSeededGames) {
  server::Settings settings;
  settings.thinkMs = 0;
  settings.botsOnlyGames = true;
  settings.cap = 1 << 30;  // let the multiples show in the totals
  Referee ref;
  uint32_t counter = 0;
  server::Table table(0, settings, 20261212, ref, counter);
  table.FillWithBots(0);
  int64_t now = 0;
  // At most 100000 steps of one clock tick each, so a stuck table ends the loop instead of
  // hanging; the game still running afterwards is finished below.
  for (int step = 0; step < 100000 && table.stats().games < 500; ++step) {
    table.Advance(now);
    now += 1;
  }
  while (table.InGame()) table.Advance(++now);
  EXPECT_EQ(table.stats().games, 500);
  EXPECT_EQ(ref.gamesEnded, 500);
  // Four results per game (one for each seat's player), all judged through seat 0's copy: 500 × 4
  // = 2000.
  EXPECT_EQ(ref.results, 2000);
  EXPECT_EQ(table.stats().invalid, 0);
  EXPECT_EQ(table.stats().botFallbacks, 0);
  EXPECT_EQ(ref.winnersTotal, ref.losersTotal);
  EXPECT_EQ(ref.winnersFinal, ref.losersFinal);
  EXPECT_GT(ref.maxMultiple, 1);  // fours and shown aces did happen
  for (const auto& f : ref.faults) ADD_FAILURE() << f;
  EXPECT_EQ(ref.types.count(server::kResult), 1u);
}

}  // namespace
