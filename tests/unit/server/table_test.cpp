#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "table_support.h"

namespace {

using namespace servertest;
using rules::kClubs;
using rules::kDiamonds;
using rules::kHearts;
using rules::kSpades;
using server::Msg;
using server::Phase;
using server::Table;

constexpr int64_t T0 = 1000;

// Seat 0: the straight 3..Q of diamonds (it holds the lowest card, 3♦, so it
// leads). Seat 1: the straight 4..K of hearts, which beats it. Seats 2 and 3
// hold the black aces, so seats 0 and 1 are partners.
std::array<std::array<CardCode, 10>, 4> CatchTwoHands() {
  std::array<std::array<CardCode, 10>, 4> h{};
  for (int i = 0; i < 10; ++i) {
    h[0][i] = C(3 + i, kDiamonds);
    h[1][i] = C(4 + i, kHearts);
  }
  h[2] = {C(14, kClubs), C(3, kClubs), C(4, kClubs), C(5, kClubs),  C(6, kClubs),
          C(7, kClubs),  C(8, kClubs), C(9, kClubs), C(10, kClubs), C(11, kClubs)};
  h[3] = {C(14, kSpades), C(3, kSpades), C(4, kSpades), C(5, kSpades),  C(6, kSpades),
          C(7, kSpades),  C(8, kSpades), C(9, kSpades), C(10, kSpades), C(16, kDiamonds)};
  return h;
}

std::vector<CardCode> Straight(int from, int to, int suit) {
  std::vector<CardCode> v;
  for (int r = from; r <= to; ++r) v.push_back(C(r, suit));
  return v;
}

struct ServerTable : ::testing::Test {
  server::Settings settings;
  Recorder rec;
  uint32_t counter = 0;
  std::unique_ptr<Table> table;

  void SetUp() override {
    settings.thinkMs = 0;
    settings.graceMs = 30000;
  }
  // Four humans, all ready: the game starts with the last ready mark.
  void StartWith(const std::array<std::array<CardCode, 10>, 4>& hands, int humans = 4) {
    table = std::make_unique<Table>(0, settings, 7, rec, counter);
    for (int s = 0; s < humans; ++s) table->SeatHuman(s, Human("p" + std::to_string(s)), T0);
    table->FillWithBots(T0);
    table->PresetHands(hands);
    for (int s = 0; s < humans; ++s) table->OnClientMessage(s, Ready(s), T0);
    table->Advance(T0);
  }
  void Answer(int seat, int answer, int suit = 0) {
    Msg m = server::bot::BuildCall(seat, answer == 1, suit);
    table->OnClientMessage(seat, m, T0);
  }
  void Pass(int seat) { table->OnClientMessage(seat, server::bot::BuildPass(seat), T0); }
  Msg LastBroadcast(int seat = 0) const { return rec.To(seat, server::kPlayBroadcast).back(); }
};

TEST_F(ServerTable, DealsTenCardsWithIdsAndTheGameNumber) {
  StartWith(CatchTwoHands());
  EXPECT_EQ(table->phase(), Phase::Calling);
  for (int s = 0; s < 4; ++s) {
    auto deals = rec.To(s, server::kDeal);
    ASSERT_EQ(deals.size(), 10u);
    std::set<int> nibbles;
    for (int k = 0; k < 10; ++k) {
      const Msg& m = deals[k];
      EXPECT_EQ(m[6], server::SeatMask(s));
      EXPECT_EQ(server::GetU32LE(m, 268), table->GameNo());
      const CardCode c = static_cast<CardCode>(server::GetU32LE(m, 16));
      EXPECT_EQ(rules::IdByteOf(c), k + 16 * s);
      EXPECT_LT(m[19], 128);
      nibbles.insert(rules::IdNibbleOf(c));
      EXPECT_EQ(rules::RankOf(c), rules::RankOf(CatchTwoHands()[s][k]));
    }
    EXPECT_EQ(nibbles.size(), 10u);
  }
  // The jokers are wild.
  bool sawJoker = false;
  for (const Msg& m : rec.To(3, server::kDeal))
    if (m[17] == 16) {
      EXPECT_EQ(m[18], 1);
      sawJoker = true;
    }
  EXPECT_TRUE(sawJoker);
}

TEST_F(ServerTable, ShuffledDealsAlwaysHoldBothBlackAces) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Recorder r;
    uint32_t n = 0;
    server::Settings s = settings;
    s.botsOnlyGames = true;
    Table t(0, s, seed, r, n);
    t.FillWithBots(T0);
    t.Advance(T0);
    int aces = 0;
    std::set<CardCode> seen;
    for (const auto& sent : r.sent)
      if (sent.m[3] == server::kDeal) {
        const CardCode c = static_cast<CardCode>(server::GetU32LE(sent.m, 16));
        seen.insert(c & 0xFFFF);
        if (rules::RankOf(c) == 14 && (rules::SuitBitOf(c) == kClubs || rules::SuitBitOf(c) == kSpades))
          ++aces;
      }
    EXPECT_EQ(seen.size(), 40u) << "seed " << seed;  // forty different cards
    EXPECT_EQ(aces, 2) << "seed " << seed;
  }
}

TEST_F(ServerTable, AceCallInSeatOrderShowDoublesTheMultiple) {
  StartWith(CatchTwoHands());
  auto turns = rec.To(0, server::kCallTurn);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0][6], server::SeatMask(2));
  // Out of turn: refused, nothing broadcast.
  Answer(3, 1, kSpades);
  EXPECT_EQ(table->stats().invalid, 1);
  EXPECT_TRUE(rec.To(0, server::kCall).empty());

  Answer(2, 1, kClubs);
  auto calls = rec.To(1, server::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][6], server::SeatMask(2));
  EXPECT_EQ(calls[0][11], 1);
  EXPECT_EQ(calls[0][12], 14);
  EXPECT_EQ(calls[0][13], kClubs);
  EXPECT_EQ(table->multiple(), 2u);
  turns = rec.To(0, server::kCallTurn);
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(turns[1][6], server::SeatMask(3));

  // A client naming an ace it does not hold still shows the one it holds.
  Answer(3, 1, kClubs);
  calls = rec.To(1, server::kCall);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][13], kSpades);
  EXPECT_EQ(table->multiple(), 4u);
  EXPECT_EQ(table->phase(), Phase::Playing);
}

TEST_F(ServerTable, DeclinedCallAndTimeOutDecline) {
  StartWith(CatchTwoHands());
  Answer(2, 2);
  auto calls = rec.To(0, server::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][11], 2);
  EXPECT_EQ(calls[0][12], 0);
  // Seat 3 says nothing: after the call seconds and the slack the server declines.
  table->Advance(T0 + settings.callSeconds * 1000 + settings.slackMs - 1);
  EXPECT_EQ(rec.To(0, server::kCall).size(), 1u);
  table->Advance(T0 + settings.callSeconds * 1000 + settings.slackMs);
  calls = rec.To(0, server::kCall);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][11], 2);
  EXPECT_EQ(table->multiple(), 1u);
}

TEST_F(ServerTable, FirstTurnGoesToTheLowestCardAndCatchTwoEndsTheGame) {
  StartWith(CatchTwoHands());
  Answer(2, 1, kClubs);
  Answer(3, 2);
  // The first turn: type 6 without cards, status 1, naming the leader.
  Msg first = LastBroadcast();
  EXPECT_EQ(first[17], 0);
  EXPECT_EQ(first[15], 1);
  EXPECT_EQ(first[11], server::SeatMask(0));
  EXPECT_EQ(first[255], settings.turnSeconds);
  EXPECT_EQ(server::GetU32BE(first, 68), 2u);

  // Leading with a pass is refused; so is a play from another seat.
  Pass(0);
  table->OnClientMessage(1, PlayOf(*table, 1, Straight(4, 13, kHearts)), T0);
  EXPECT_EQ(table->stats().invalid, 2);

  table->OnClientMessage(0, PlayOf(*table, 0, Straight(3, 12, kDiamonds)), T0);
  Msg play = LastBroadcast(2);
  EXPECT_EQ(play[6], server::SeatMask(0));
  EXPECT_EQ(play[15], 2);
  EXPECT_EQ(play[17], 10);
  EXPECT_EQ(play[18], rules::kStraight);
  EXPECT_EQ(play[11], server::SeatMask(1));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(play[21 + 4 * k], 3 + k);  // combination order
  EXPECT_EQ(table->seat(0).finishRank, 1);

  // The partner goes out second: the pair is out, the game is over (status 10).
  table->OnClientMessage(1, PlayOf(*table, 1, Straight(4, 13, kHearts)), T0);
  play = LastBroadcast(3);
  EXPECT_EQ(play[15], 10);
  EXPECT_EQ(play[11], 0);
  EXPECT_EQ(table->phase(), Phase::Waiting);

  auto results = rec.To(0, server::kResult);
  ASSERT_EQ(results.size(), 4u);
  std::set<int> seats;
  for (const Msg& r : results) {
    const int s = server::SeatOfMask(r[6]);
    seats.insert(s);
    EXPECT_EQ(server::GetU32BE(r, 8), 100u);
    EXPECT_EQ(r[61], 2);  // 亮牌
    EXPECT_EQ(r[80], 0);
    EXPECT_EQ(r[82], 2);  // 捉两家
    EXPECT_EQ(r[83], server::SeatMask(2));
    EXPECT_EQ(r[84], server::SeatMask(3));
    // 100 x multiple 2 x show 2 x catch-two 2.
    EXPECT_EQ(server::GetU64LE(r, 63), 800u);
    EXPECT_EQ(server::GetU64LE(r, 71), 800u);
    EXPECT_EQ(r[62], s < 2 ? 1 : 2);
    EXPECT_EQ(r[60], s + 1);  // 0 and 1 out first; 2 and 3 hold ten cards each: seat order
    EXPECT_EQ(r[16], s < 2 ? 0 : 10);
    EXPECT_EQ(r[79], 1);
    EXPECT_EQ(r[156], 0);
  }
  EXPECT_EQ(seats.size(), 4u);
  EXPECT_EQ(table->seat(0).player->gold, 50800u);
  EXPECT_EQ(table->seat(2).player->gold, 49200u);
  // Then the end-of-game notice and fresh player information.
  auto notices = rec.To(0, server::kTableNotice);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back()[15], 0);
}

// With wealth doubling (--wealth F) each record carries the subtotal before
// the doubling and its sign (bytes 103-111), which the settlement shows, and
// the total is F times it; without, those bytes stay 0.
TEST_F(ServerTable, WealthDoublingPutsTheSubtotalAndItsSignInTheRecords) {
  for (uint32_t wealth : {0u, 3u}) {
    SCOPED_TRACE(wealth);
    settings.wealth = wealth;
    rec.Clear();
    StartWith(CatchTwoHands());
    Answer(2, 1, kClubs);
    Answer(3, 2);
    table->OnClientMessage(0, PlayOf(*table, 0, Straight(3, 12, kDiamonds)), T0);
    table->OnClientMessage(1, PlayOf(*table, 1, Straight(4, 13, kHearts)), T0);
    const auto results = rec.To(0, server::kResult);
    ASSERT_EQ(results.size(), 4u);
    for (const Msg& r : results) {
      const int s = server::SeatOfMask(r[6]);
      const bool won = s < 2;
      EXPECT_EQ(server::GetU64LE(r, 103), wealth ? 800u : 0u) << s;
      EXPECT_EQ(r[111], wealth ? (won ? 1 : 2) : 0) << s;
      EXPECT_EQ(server::GetU64LE(r, 63), wealth ? 2400u : 800u) << s;
      EXPECT_EQ(r[62], won ? 1 : 2) << s;
    }
    EXPECT_EQ(table->seat(0).player->gold, wealth ? 52400u : 50800u);
  }
}

TEST_F(ServerTable, TrickOverAfterPassesMovesTheLeadOnWhenTheWinnerIsOut) {
  auto hands = CatchTwoHands();
  // Seat 1 cannot beat the straight now: it holds a weaker one, 3..Q of hearts
  // minus the 3♥, plus the K♥ (no ten-card run).
  for (int i = 0; i < 9; ++i) hands[1][i] = C(4 + i, kHearts);
  hands[1][9] = C(15, kHearts);
  StartWith(hands);
  Answer(2, 2);
  Answer(3, 2);
  table->OnClientMessage(0, PlayOf(*table, 0, Straight(3, 12, kDiamonds)), T0);
  EXPECT_EQ(LastBroadcast()[11], server::SeatMask(1));
  Pass(1);
  Msg b = LastBroadcast();
  EXPECT_EQ(b[15], 2);
  EXPECT_EQ(b[17], 0);
  EXPECT_EQ(b[11], server::SeatMask(2));
  Pass(2);
  Pass(3);
  // Everyone still holding cards passed; the winner is out, so the lead
  // passes to the next player holding cards (status 9).
  b = LastBroadcast();
  EXPECT_EQ(b[6], server::SeatMask(3));
  EXPECT_EQ(b[15], 9);
  EXPECT_EQ(b[11], server::SeatMask(1));
  EXPECT_TRUE(table->combo().Leading());
  // Seat 1 leads a single; 2 and 3 pass: the trick goes back to seat 1 (status 1).
  table->OnClientMessage(1, PlayOf(*table, 1, {C(4, kHearts)}), T0);
  EXPECT_EQ(LastBroadcast()[11], server::SeatMask(2));
  // Seat 2 tries a lower single: refused.
  table->OnClientMessage(2, PlayOf(*table, 2, {C(3, kClubs)}), T0);
  EXPECT_EQ(table->stats().invalid, 1);
  Pass(2);
  Pass(3);
  b = LastBroadcast();
  EXPECT_EQ(b[15], 1);
  EXPECT_EQ(b[11], server::SeatMask(1));
  EXPECT_EQ(table->stats().plays, 2);
  EXPECT_EQ(table->stats().passes, 5);
}

TEST_F(ServerTable, RefusesForgedAndMalformedPlays) {
  StartWith(CatchTwoHands());
  Answer(2, 2);
  Answer(3, 2);
  const int64_t before = table->stats().invalid;
  Msg good = PlayOf(*table, 0, Straight(3, 12, kDiamonds));
  struct Case {
    const char* name;
    void (*mutate)(Msg&);
  } cases[] = {
      {"wrong seat byte", [](Msg& m) { m[6] = 2; }},
      {"zero cards", [](Msg& m) { m[17] = 0; }},
      {"more cards than held", [](Msg& m) { m[17] = 11; }},
      {"same card twice", [](Msg& m) { m[21] = m[20]; }},
      {"card not held", [](Msg& m) { m[20] = 0x7F; }},
      {"wrong type", [](Msg& m) { m[18] = rules::kPairRun; }},
      {"unknown kind", [](Msg& m) { m[15] = 7; }},
      {"short straight claims ten",
       [](Msg& m) {
         m[17] = 9;
         m[18] = rules::kStraight;
         m[28] = m[29];
       }},
  };
  for (const auto& c : cases) {
    Msg m = good;
    c.mutate(m);
    table->OnClientMessage(0, m, T0);
    EXPECT_EQ(table->seat(0).hand.size(), 10u) << c.name;
  }
  EXPECT_EQ(table->stats().invalid - before, static_cast<int64_t>(std::size(cases)));
  // A message type the table does not know is refused too.
  Msg odd = server::NewMsg(77);
  odd[6] = 1;
  table->OnClientMessage(0, odd, T0);
  EXPECT_EQ(table->stats().invalid - before, static_cast<int64_t>(std::size(cases)) + 1);
  table->OnClientMessage(0, good, T0);
  EXPECT_EQ(table->seat(0).hand.size(), 0u);
}

// A four of aces of any make-up goes out as type 10 and the two black aces
// as a pair as type 12; a four doubles the multiple, a special play doubles
// it once more, and nothing beats a special play: a four of nines played on
// it is refused, as on the higher four, while it beats the red aces.
TEST_F(ServerTable, SpecialPlaysGoOutAsTheirOwnTypesAndNothingBeatsThem) {
  // Seat 0 leads (3 of diamonds) and holds every ace, the kings and a joker;
  // it alone holds the black aces and keeps quiet, so the multiple starts at 1.
  std::array<std::array<CardCode, 10>, 4> hands{};
  hands[0] = {C(3, kDiamonds),  C(14, kClubs), C(14, kSpades),  C(14, kHearts), C(14, kDiamonds),
              C(13, kClubs),    C(13, kSpades), C(13, kHearts), C(13, kDiamonds), C(16, kDiamonds)};
  hands[1] = {C(9, kDiamonds), C(9, kClubs),  C(9, kHearts),  C(9, kSpades),  C(4, kHearts),
              C(5, kHearts),   C(6, kHearts), C(7, kHearts),  C(8, kHearts),  C(10, kHearts)};
  for (int s : {2, 3}) {
    const int suit = s == 2 ? kClubs : kSpades;
    hands[s] = {C(3, suit), C(4, suit),  C(5, suit),  C(6, suit),  C(7, suit),
                C(8, suit), C(10, suit), C(11, suit), C(12, suit), C(15, suit)};
  }
  const std::vector<CardCode> nines = {C(9, kDiamonds), C(9, kClubs), C(9, kHearts), C(9, kSpades)};
  struct Case {
    const char* name;
    std::vector<CardCode> play;
    int type;
    uint32_t multiple;
    bool ninesBeatIt;
  } cases[] = {
      {"four aces", {C(14, kClubs), C(14, kSpades), C(14, kHearts), C(14, kDiamonds)}, 10, 4, false},
      {"three aces and a joker", {C(14, kClubs), C(14, kHearts), C(14, kDiamonds), C(16, kDiamonds)}, 10, 4, false},
      {"four kings", {C(13, kClubs), C(13, kSpades), C(13, kHearts), C(13, kDiamonds)}, rules::kFour, 2, false},
      {"the black aces", {C(14, kClubs), C(14, kSpades)}, 12, 2, false},
      {"the red aces", {C(14, kHearts), C(14, kDiamonds)}, rules::kPair, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.Clear();
    StartWith(hands);
    while (table->phase() == Phase::Calling) Answer(table->actor(), 2);
    ASSERT_EQ(table->actor(), 0);
    table->OnClientMessage(0, PlayOf(*table, 0, c.play), T0);
    ASSERT_EQ(table->stats().invalid, 0);
    const Msg b = LastBroadcast(2);
    EXPECT_EQ(b[6], server::SeatMask(0));
    EXPECT_EQ(static_cast<size_t>(b[17]), c.play.size());
    EXPECT_EQ(b[18], c.type);
    EXPECT_EQ(server::GetU32BE(b, 68), c.multiple);
    EXPECT_EQ(table->multiple(), c.multiple);
    ASSERT_EQ(table->actor(), 1);
    table->OnClientMessage(1, PlayOf(*table, 1, nines), T0);
    EXPECT_EQ(table->stats().invalid, c.ninesBeatIt ? 0 : 1);
    EXPECT_EQ(table->seat(1).hand.size(), c.ninesBeatIt ? 6u : 10u);
  }
}

TEST_F(ServerTable, TimeOutPlaysForTheLeaderAndPassesForFollowers) {
  StartWith(CatchTwoHands());
  Answer(2, 2);
  Answer(3, 2);
  const int64_t turn = settings.turnSeconds * 1000 + settings.slackMs;
  table->Advance(T0 + turn - 1);
  EXPECT_EQ(table->actor(), 0);
  table->Advance(T0 + turn);
  // The leader's time-out plays the leading hint: the lowest rank from 5, a single 5♦.
  Msg b = LastBroadcast(1);
  EXPECT_EQ(b[6], server::SeatMask(0));
  EXPECT_EQ(b[17], 1);
  EXPECT_EQ(b[21], 5);
  EXPECT_EQ(table->actor(), 1);
  table->Advance(T0 + 2 * turn);
  b = LastBroadcast(1);
  EXPECT_EQ(b[6], server::SeatMask(1));
  EXPECT_EQ(b[17], 0);
  EXPECT_EQ(table->stats().autoActs, 2);
}

TEST_F(ServerTable, ReconnectWithinGraceKeepsTheSeat) {
  StartWith(CatchTwoHands());
  table->Disconnect(1, T0);
  table->Advance(T0 + settings.graceMs - 1);
  EXPECT_FALSE(table->seat(1).connected);
  EXPECT_TRUE(table->Reconnect(1, T0 + settings.graceMs - 1));
  EXPECT_TRUE(table->seat(1).connected);
  EXPECT_TRUE(rec.released.empty());
  // A seat that never dropped cannot be "reconnected".
  EXPECT_FALSE(table->Reconnect(1, T0 + settings.graceMs));
}

TEST_F(ServerTable, DroppedPlayerIsPlayedForAndReplacedAfterGrace) {
  StartWith(CatchTwoHands());
  Answer(2, 2);
  Answer(3, 2);
  table->Disconnect(0, T0);
  // While he is away, his turn times out after the turn seconds (no slack).
  table->Advance(T0 + settings.turnSeconds * 1000);
  EXPECT_EQ(LastBroadcast(1)[6], server::SeatMask(0));
  EXPECT_EQ(table->stats().autoActs, 1);
  // Grace over during the game: the server plays the hand; the seat is freed
  // when the game ends.
  table->Advance(T0 + settings.graceMs);
  EXPECT_TRUE(table->seat(0).graceOver);
  EXPECT_EQ(rec.released, std::vector<int>{0});
  EXPECT_FALSE(table->Reconnect(0, T0 + settings.graceMs));
  for (int64_t t = T0 + settings.graceMs; table->InGame() && t < T0 + 10'000'000; t += 1000) {
    // The humans at seats 1-3 leave their turns to time out.
    table->Advance(t);
  }
  ASSERT_FALSE(table->InGame());
  EXPECT_FALSE(table->seat(0).human);
  auto left = rec.To(1, server::kPlayerLeft);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(server::GetField(left[0], 16, 16), "p0");
}

TEST_F(ServerTable, DroppedBetweenGamesIsReplacedWhenGraceEnds) {
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  table->SeatHuman(0, Human("alice"), T0);
  table->FillWithBots(T0);
  table->Disconnect(0, T0);
  table->Advance(T0 + settings.graceMs - 1);
  EXPECT_TRUE(table->seat(0).human);
  table->Advance(T0 + settings.graceMs);
  EXPECT_FALSE(table->seat(0).human);
  EXPECT_EQ(rec.released, std::vector<int>{0});
  EXPECT_EQ(table->phase(), Phase::Waiting);  // no human left: no game
}

TEST_F(ServerTable, APlayerWhoDoesNotMarkReadyIsMarkedReadyByTheServer) {
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  table->SeatHuman(1, Human("slow"), T0);
  table->FillWithBots(T0);
  table->Advance(T0 + settings.readyMs - 1);
  EXPECT_FALSE(table->InGame());
  EXPECT_EQ(table->NextDeadline(), T0 + settings.readyMs);
  table->Advance(T0 + settings.readyMs);
  EXPECT_TRUE(table->InGame());
  auto ready = rec.To(1, server::kPlayerReady);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(server::GetField(ready[0], 16, 16), "slow");
}

TEST_F(ServerTable, PoorPlayerLosesWhatHeHasAndIsRemoved) {
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  for (int s = 0; s < 4; ++s) table->SeatHuman(s, Human("p" + std::to_string(s), s == 2 ? 150 : 50000), T0);
  table->PresetHands(CatchTwoHands());
  for (int s = 0; s < 4; ++s) table->OnClientMessage(s, Ready(s), T0);
  Answer(2, 2);
  Answer(3, 2);
  table->OnClientMessage(0, PlayOf(*table, 0, Straight(3, 12, kDiamonds)), T0);
  table->OnClientMessage(1, PlayOf(*table, 1, Straight(4, 13, kHearts)), T0);
  ASSERT_FALSE(table->InGame());
  // Catch-two: 200 owed, 150 paid; gold stops at 0.
  for (const Msg& r : rec.To(0, server::kResult)) {
    if (r[6] != server::SeatMask(2)) continue;
    EXPECT_EQ(server::GetU64LE(r, 63), 200u);
    EXPECT_EQ(server::GetU64LE(r, 71), 150u);
  }
  Msg removal{};
  for (const Msg& n : rec.To(0, server::kTableNotice))
    if (n[15] == 3) removal = n;
  EXPECT_EQ(removal[6], server::SeatMask(2));
  EXPECT_EQ(removal[11], 0);  // nothing left: the relief text
  EXPECT_FALSE(table->seat(2).human);
  EXPECT_EQ(table->seat(0).player->gold + table->seat(1).player->gold, 100000u + 150u + 200u);
}

TEST_F(ServerTable, LeavingDuringAGameHandsTheSeatOverAfterIt) {
  StartWith(CatchTwoHands(), 1);  // seat 0 human, bots at 1-3
  Msg leave = server::NewMsg(server::kTableNotice);
  leave[6] = 1;
  leave[15] = 0;
  table->OnClientMessage(0, leave, T0);
  EXPECT_TRUE(table->seat(0).leaving);
  EXPECT_EQ(rec.released, std::vector<int>{0});
  // Nobody is left to hear it, so the bots only finish this game.
  for (int64_t t = T0; table->InGame() && t < T0 + 100000; t += 10) table->Advance(t);
  EXPECT_FALSE(table->InGame());
  EXPECT_FALSE(table->seat(0).human);
}

TEST_F(ServerTable, WithoutBotsAFreedSeatStaysEmpty) {
  settings.bots = false;
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  for (int s = 0; s < 4; ++s) table->SeatHuman(s, Human("p" + std::to_string(s)), T0);
  Msg leave = server::NewMsg(server::kTableNotice);
  leave[6] = server::SeatMask(3);
  table->OnClientMessage(3, leave, T0);
  EXPECT_FALSE(table->seat(3).Occupied());
  EXPECT_EQ(table->SeatForHuman(), 3);
  for (int s = 0; s < 3; ++s) table->OnClientMessage(s, Ready(s), T0);
  table->Advance(T0 + settings.readyMs);
  EXPECT_FALSE(table->InGame());  // three players do not make a game
  EXPECT_EQ(rec.To(0, server::kPlayerLeft).size(), 1u);
}

TEST_F(ServerTable, ChatRelayAndWhisper) {
  StartWith(CatchTwoHands());
  rec.Clear();
  Msg chat = server::NewMsg(server::kChat);
  chat[6] = server::SeatMask(1);
  server::PutField(chat, 16, 200, "hello");
  table->OnClientMessage(1, chat, T0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(rec.To(s, server::kChat).size(), 1u);
  rec.Clear();
  chat[11] = server::SeatMask(3);
  table->OnClientMessage(1, chat, T0);
  EXPECT_EQ(rec.To(1, server::kChat).size(), 1u);
  EXPECT_EQ(rec.To(3, server::kChat).size(), 1u);
  EXPECT_TRUE(rec.To(0, server::kChat).empty());
  EXPECT_TRUE(rec.To(2, server::kChat).empty());
  rec.Clear();
  // The sender is the connection's seat, whatever byte 6 says.
  chat[6] = server::SeatMask(2);
  table->OnClientMessage(1, chat, T0);
  EXPECT_TRUE(rec.sent.empty());
  rec.Clear();
  table->SystemChat("系统消息");
  ASSERT_EQ(rec.To(0, server::kChat).size(), 1u);
  EXPECT_EQ(rec.To(0, server::kChat)[0][6], 0);
}

// Bot chat (off by default): a bot answers a whisper a moment later, and
// now and then says a line after a game; the same seed gives the same lines
// and the same deals as without it.
TEST_F(ServerTable, BotsAnswerWhispersAndTalkAfterGamesWhenAsked) {
  auto whisperToBot = [&](bool botChat) {
    settings.botChat = botChat;
    rec.Clear();
    StartWith(CatchTwoHands(), 1);
    Msg w = server::NewMsg(server::kChat);
    w[6] = server::SeatMask(0);
    w[11] = server::SeatMask(2);
    server::PutField(w, 16, 200, "hi");
    table->OnClientMessage(0, w, T0);
    table->Advance(T0 + 1499);
    const size_t before = rec.To(0, server::kChat).size();
    table->Advance(T0 + 1500);
    return std::make_pair(before, rec.To(0, server::kChat));
  };
  auto [beforeOff, off] = whisperToBot(false);
  EXPECT_EQ(off.size(), 1u);  // only the whisper itself
  auto [before, on] = whisperToBot(true);
  EXPECT_EQ(before, 1u);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[1][6], server::SeatMask(2));
  EXPECT_EQ(on[1][11], server::SeatMask(0));
  EXPECT_NE(on[1][16], 0);

  // Four bots, twenty games: what they say, and the deals.
  auto games = [&](bool botChat) {
    server::Settings s = settings;
    s.botChat = botChat;
    s.botsOnlyGames = true;
    Recorder r;
    uint32_t n = 0;
    Table t(0, s, 99, r, n);
    t.FillWithBots(0);
    int64_t now = 0;
    for (int step = 0; step < 200000 && t.stats().games < 20; ++step) t.Advance(now++);
    t.Advance(now + 5000);
    std::vector<Msg> chat, deals;
    for (const Sent& x : r.sent) {
      if (x.seat == 0 && x.m[3] == server::kChat) chat.push_back(x.m);
      if (x.m[3] == server::kDeal) deals.push_back(x.m);
    }
    return std::make_pair(chat, deals);
  };
  const auto [quiet, quietDeals] = games(false);
  const auto [talk, deals] = games(true);
  EXPECT_TRUE(quiet.empty());
  EXPECT_EQ(deals, quietDeals);
  EXPECT_GE(talk.size(), 3u);
  EXPECT_LT(talk.size(), 20u);
  for (const Msg& m : talk) {
    EXPECT_EQ(m[11], 0);
    const std::string text(reinterpret_cast<const char*>(&m[16]));
    EXPECT_EQ(text.rfind(server::ToGbk("机器人"), 0), 0u);
    EXPECT_NE(text.find(server::ToGbk("说道： ")), std::string::npos);
  }
  EXPECT_EQ(games(true).first, talk);
}

TEST_F(ServerTable, GoldCommandsAndNotices) {
  StartWith(CatchTwoHands());
  rec.Clear();
  table->ChangeGold(1, -70000);
  auto own = rec.To(1, server::kOwnGold);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0][16], 1);
  EXPECT_EQ(server::GetU64LE(own[0], 17), 70000u);
  EXPECT_EQ(table->seat(1).player->gold, 0u);  // never below 0
  auto other = rec.To(0, server::kOtherGold);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(server::GetField(other[0], 25, 17), "p1");
  EXPECT_TRUE(rec.To(1, server::kOtherGold).empty());
  table->Notice(2, "服务器维护");
  auto n = rec.To(2, server::kServerNotice);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(server::FromGbk(server::GetField(n[0], 16, 200)), "服务器维护");
}

TEST_F(ServerTable, PlayerInformationForEverySeat) {
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  table->FillWithBots(T0);
  rec.Clear();
  table->SeatHuman(2, Human("alice", 12345), T0);
  auto info = rec.To(2, server::kPlayerInfo);
  ASSERT_EQ(info.size(), 4u);
  EXPECT_EQ(info[0][226], server::SeatMask(2));  // own record first
  std::set<int> about;
  for (const Msg& m : info) {
    EXPECT_EQ(m[6], server::SeatMask(2));
    about.insert(m[226]);
  }
  EXPECT_EQ(about.size(), 4u);
  EXPECT_EQ(server::GetField(info[0], 168, 16), "alice");
  EXPECT_EQ(server::GetU64LE(info[0], 96), 12345u);
  EXPECT_EQ(server::FromGbk(server::GetField(info[0], 112, 16)), "第一级");
  // Every player carries a voice the sound set speaks: "v" + voice1 +
  // voice2 + sex + voice number 0 + the special play's ending.
  const std::string qevra = std::string(TARNEL_BIN_DIR) + "/../common/qevra/";
  for (const Msg& m : info) {
    const std::string voice1 = server::GetField(m, 210, 8), voice2 = server::GetField(m, 218, 8);
    EXPECT_EQ(voice1, "tn");
    EXPECT_EQ(voice2, (m[226] == 1 || m[226] == 4) ? "a" : "b");
    for (const char* end : {"05.wav", "04.wav", "07.wav"}) {
      const std::string file = qevra + "v" + voice1 + voice2 + std::to_string(m[64]) + "0" + end;
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
  }
  // The bot that had seat 2 is announced gone (to the bots' seats, who hear nothing).
  EXPECT_EQ(rec.To(0, server::kPlayerLeft).size(), 1u);
}

}  // namespace

namespace {

// With --props: the winners' chests are announced by type 46 before the
// records, paid with the game, and a player's information after the game
// waits for his ready mark (his client marks ready after its settlement).
TEST_F(ServerTable, PropsAnnounceChestsBeforeTheRecordsAndPayThemWithTheGame) {
  settings.props = true;
  table = std::make_unique<Table>(0, settings, 7, rec, counter);
  for (int s = 0; s < 4; ++s) table->SeatHuman(s, Human("p" + std::to_string(s)), T0);
  for (const auto& sent : rec.sent)
    if (sent.m[3] == server::kPlayerInfo) {
      EXPECT_EQ(sent.m[255], 0);  // the plug-in may run
    }
  table->PresetHands(CatchTwoHands());
  for (int s = 0; s < 4; ++s) table->OnClientMessage(s, Ready(s), T0);
  Answer(2, 2);
  Answer(3, 2);
  rec.Clear();
  table->OnClientMessage(0, PlayOf(*table, 0, Straight(3, 12, kDiamonds)), T0);
  table->OnClientMessage(1, PlayOf(*table, 1, Straight(4, 13, kHearts)), T0);
  ASSERT_FALSE(table->InGame());
  std::vector<int> types;
  for (const auto& sent : rec.sent)
    if (sent.seat == 0 && sent.m[3] != server::kPlayBroadcast) types.push_back(sent.m[3]);
  ASSERT_GE(types.size(), 5u);
  EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 5), (std::vector<int>{46, 9, 9, 9, 9}));
  EXPECT_EQ(std::count(types.begin(), types.end(), int{server::kPlayerInfo}), 0);

  const Msg chests = rec.To(0, 46)[0];
  for (const Msg& r : rec.To(0, server::kResult)) {
    const int s = server::SeatOfMask(r[6]);
    const uint64_t amount = server::GetU64LE(chests, 16 + 8 * s);
    const uint8_t grade = chests[48 + s];
    if (r[62] == 1) {
      // Bronze, silver or gold: 1, 2 or 5 stakes.
      const uint64_t factor = grade == 1 ? 1 : grade == 2 ? 2 : grade == 3 ? 5 : 0;
      EXPECT_EQ(amount, factor * 100u) << s;
      EXPECT_EQ(table->seat(s).player->gold, 50000u + server::GetU64LE(r, 71) + amount) << s;
    } else {
      EXPECT_EQ(amount, 0u) << s;
      EXPECT_EQ(grade, 0) << s;
    }
  }
  // However long the show takes, the information waits for the ready mark.
  table->Advance(T0 + settings.propsShowMs + 1000);
  EXPECT_TRUE(rec.To(0, server::kPlayerInfo).empty());
  table->OnClientMessage(0, Ready(0), T0 + settings.propsShowMs + 1000);
  EXPECT_EQ(rec.To(0, server::kPlayerInfo).size(), 4u);
  EXPECT_TRUE(rec.To(1, server::kPlayerInfo).empty());
}

}  // namespace
