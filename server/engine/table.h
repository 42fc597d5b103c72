// One table of the game server: four seats (humans and bots), the game from
// deal to settlement, and the flow between games. The table is driven from
// outside: client messages (already framed and checked for the session
// token), connection events, and Advance(now) with a millisecond clock, so
// tests run whole games without sleeping. Every message for every seat goes
// to the Outbox, bots' seats included; the server forwards the ones for
// connected humans.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/card.h"
#include "rules/legality.h"
#include "server/engine/scoring.h"
#include "server/engine/wire.h"

namespace server {

struct Settings {
  int turnSeconds = 20;        // per turn, sent in the login reply and every play broadcast
  int callSeconds = 5;         // the client's ace-call countdown
  int slackMs = 10000;         // extra time a connected player gets before the server acts for him
  int64_t stake = 100;         // room base stake B
  int64_t cap = 0;             // room cap; 0 = 64 x B
  uint32_t wealth = 0;         // wealth-doubling factor; 0 = off
  int thinkMs = 800;           // bots' think delay
  int graceMs = 60000;         // how long a dropped player's seat is kept
  int readyMs = 20000;         // a seated player not ready by then is marked ready (0: wait for him)
  uint64_t startGold = 50000;  // gold of a new account and of every bot
  uint64_t minGold = 0;        // below this a player is removed after a game; 0 = B
  std::string adName;          // advertisement address in the login reply
  bool bots = true;            // a freed seat goes to a bot (else it stays empty)
  bool botsOnlyGames = false;  // tests and benchmarks: four bots play without a human
  bool botChat = false;        // bots now and then say a line after a game and answer whispers
  // Treasure chests for the winners of each game, announced by type 46 for
  // the prop plug-in and paid into their gold (server/README.md, "Props").
  bool props = false;
  // How long the clients' chest show may take: the server's own ready marks
  // for players wait that much longer after a game.
  int propsShowMs = 10000;

  int64_t Cap() const { return cap > 0 ? cap : 64 * stake; }
  uint64_t MinGold() const { return minGold > 0 ? minGold : static_cast<uint64_t>(stake > 0 ? stake : 0); }
};

struct Player {
  std::string name;      // account name, 1-16 ASCII characters
  std::string nickname;  // UTF-8
  std::string face = "m1";
  bool bot = false;
  uint64_t gold = 0;
  int64_t wins = 0;
  int64_t losses = 0;
};

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Deliver(int table, int seat, const Msg& m) = 0;
  virtual void Log(const std::string& line) { (void)line; }
  // The human at `seat` no longer belongs to the table (left, removed, or his
  // grace period ran out); the session layer lets go of him.
  virtual void SeatReleased(int table, int seat) { (void)table, (void)seat; }
};

enum class Phase { Waiting, Calling, Playing };

struct Seat {
  std::shared_ptr<Player> player;  // null: empty seat
  bool human = false;
  bool connected = false;  // humans: the connection is up
  bool leaving = false;    // left during a game: played by the server, freed after it
  bool graceOver = false;  // dropped and not back in time during a game: as leaving
  int64_t graceDue = 0;    // dropped humans: when the seat is given up
  bool ready = false;
  int64_t readyDue = 0;               // between games: when a bot marks ready, or a player is marked ready
  std::vector<rules::CardCode> hand;  // kept in the client's order (rules::SortHand)
  int finishRank = 0;                 // 0 while holding cards
  int invalid = 0;                    // messages refused from this seat

  bool Occupied() const { return player != nullptr; }
  // The server decides this seat's moves itself, after the think delay.
  bool AutoPlayed() const { return player && (!human || leaving || graceOver); }
};

struct TableStats {
  int64_t games = 0;
  int64_t plays = 0;
  int64_t passes = 0;
  int64_t invalid = 0;       // client messages refused
  int64_t autoActs = 0;      // moves the server made for humans on time-out
  int64_t botFallbacks = 0;  // bot moves the table refused (should stay 0)
};

class Table {
 public:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

  Table(int index, const Settings& settings, uint64_t seed, Outbox& out, uint32_t& gameCounter);

  int index() const { return index_; }
  const Settings& settings() const { return settings_; }
  Phase phase() const { return phase_; }
  bool InGame() const { return phase_ != Phase::Waiting; }
  uint32_t GameNo() const { return gameNo_; }
  const Seat& seat(int s) const { return seats_[s]; }
  int actor() const { return actor_; }
  uint64_t multiple() const { return multiple_; }
  const rules::TableCombo& combo() const { return combo_; }
  const TableStats& stats() const { return stats_; }
  int HumanCount() const;
  int ConnectedHumans() const;
  int FindSeat(const std::string& name) const;

  // Puts a bot in every empty seat.
  void FillWithBots(int64_t now);
  // The seat a new human can take now: the lowest bot seat while no game
  // runs (or an empty seat), -1 when there is none.
  int SeatForHuman() const;
  // Seats a connected human; tells everyone at the table.
  void SeatHuman(int seat, std::shared_ptr<Player> player, int64_t now);

  // A message from the human at `seat`. Anything out of turn, out of the
  // protocol or against the rules is refused and counted.
  void OnClientMessage(int seat, const Msg& m, int64_t now);
  void Disconnect(int seat, int64_t now);
  // True when the seat was kept for its player (within the grace period).
  bool Reconnect(int seat, int64_t now);
  void Leave(int seat, int64_t now);

  // Runs everything due at `now`: bots' moves, time-outs, grace periods,
  // bots getting ready, the start of the next game.
  void Advance(int64_t now);
  int64_t NextDeadline() const;

  // Commands (for tests and the operator).
  void ChangeGold(int seat, int64_t delta);        // 91 to the player, 92 to the others
  void Notice(int seat, const std::string& utf8);  // 22 to one seat, or all with seat -1
  void SystemChat(const std::string& utf8);        // 19 with seat 0 to all

  // Tests: the next game deals these hands (codes without identifiers;
  // jokers must carry the wild flag) instead of a shuffled deck.
  void PresetHands(const std::array<std::array<rules::CardCode, 10>, 4>& hands) { preset_ = hands; }
  // Tests: forget who finished first, so the next game's lead goes to the
  // holder of the lowest card again.
  void ForgetLastWinner() { lastFirstFinisher_ = -1; }

 private:
  void Deliver(int seat, const Msg& m);
  void Broadcast(const Msg& m);
  void Log(const std::string& line);
  Msg PlayerInfo(int about, int to) const;
  void SendAllInfo(int to);
  void SendInfoToOthers(int about);
  void SeatBot(int seat, int64_t now, bool announce);
  void FreeSeat(int seat, int64_t now);  // the human goes, a bot comes (21 + 20)
  void Refuse(int seat, const char* why);
  // Bot chat: a line from the bot at `seat`, public (target -1) or a
  // whisper to `target`, said at `due` if the bot still sits there.
  void QueueBotLine(int seat, int target, std::string text, int64_t due);
  void SayDueBotLines(int64_t now);
  void MaybeBotAfterGame(int64_t now);

  void MaybeStartGame(int64_t now);
  void StartGame(int64_t now);
  void NextCall(int64_t now);
  void StartPlay(int64_t now);
  bool HandleCall(int seat, const Msg& m, int64_t now);
  bool HandlePlay(int seat, const Msg& m, int64_t now);
  void SetActor(int seat, int64_t now, bool call);
  void ActFor(int seat, int64_t now);
  int NextHolder(int after) const;
  int HoldersCount() const;
  bool GameOver() const;
  void Settle(int64_t now);
  // The chests of this game's winners (type 46 to everyone); returns what
  // each seat won.
  std::array<uint64_t, 4> AnnounceChests(const ScoreResult& res);
  // The post-game player information held for seat s (all seats with -1).
  void SendHeldInfo(int s);

  int index_;
  Settings settings_;
  Outbox& out_;
  uint32_t& gameCounter_;
  std::mt19937_64 rng_;
  // Bot chat draws from its own generator, so that switching it on leaves
  // the deals of a seed as they are.
  std::mt19937_64 chatRng_;
  struct BotLine {
    int64_t due = 0;
    int seat = -1;
    std::shared_ptr<Player> bot;
    int target = -1;
    std::string text;
  };
  std::vector<BotLine> botLines_;
  std::array<Seat, 4> seats_{};
  Phase phase_ = Phase::Waiting;
  uint32_t gameNo_ = 0;
  int actor_ = -1;
  int64_t actDue_ = kNever;
  bool actorCalling_ = false;
  std::vector<int> callQueue_;
  size_t callPos_ = 0;
  std::array<int, 2> aceHolder_{-1, -1};  // seats holding the clubs ace and the spades ace
  std::array<bool, 4> shown_{};
  bool aceShown_ = false;
  uint64_t multiple_ = 1;
  rules::TableCombo combo_;
  int lastPlayer_ = -1;
  std::array<bool, 4> passed_{};
  int finished_ = 0;
  int firstFinisher_ = -1;
  int lastFirstFinisher_ = -1;
  int botSerial_ = 0;
  bool settledInAdvance_ = false;
  // Seats whose post-game player information waits for their ready mark.
  std::array<bool, 4> infoHeld_{};
  std::optional<std::array<std::array<rules::CardCode, 10>, 4>> preset_;
  TableStats stats_;
};

}  // namespace server
