#include "server/engine/table.h"

#include <algorithm>

#include "rules/combination.h"
#include "rules/play.h"
#include "server/engine/bot.h"

namespace server {

using rules::CardCode;

namespace {

bool IsBlackAce(CardCode c) {
  return rules::RankOf(c) == rules::kAce &&
         (rules::SuitBitOf(c) == rules::kClubs || rules::SuitBitOf(c) == rules::kSpades);
}

std::array<CardCode, 54> FullDeck() {
  std::array<CardCode, 54> d{};
  int n = 0;
  for (int suit : {rules::kDiamonds, rules::kClubs, rules::kHearts, rules::kSpades})
    for (int r = 3; r <= rules::kTwo; ++r) d[n++] = rules::MakeCard(r, suit);
  // Both jokers are wild; their suit bit is 1 so that the suit index is 0.
  d[n++] = rules::MakeCard(rules::kSmallJoker, rules::kDiamonds, true);
  d[n++] = rules::MakeCard(rules::kBigJoker, rules::kDiamonds, true);
  return d;
}

std::string Name(const Seat& s) {
  return s.player ? s.player->name : std::string("-");
}

// What bots say after a game, and how they answer a whisper.
constexpr const char* kBotLines[] = {
    "大家好，很高兴见到各位！", "这把牌打得真漂亮！", "再来一局吧！",     "合作愉快，再接再厉！",
    "今天手气不错啊！",         "好牌！佩服佩服！",   "别着急，慢慢来。", "谢谢搭档！",
};
constexpr const char* kBotAnswers[] = {
    "收到，谢谢！",
    "好的，一起加油！",
    "悄悄话我听到了，专心打牌哦！",
    "哈哈，下一局看我的！",
};
// A bot's line comes a moment after what it answers.
constexpr int64_t kBotChatDelayMs = 1500;

template <size_t N>
const char* Pick(std::mt19937_64& rng, const char* const (&lines)[N]) {
  return lines[rng() % N];
}

}  // namespace

Table::Table(int index, const Settings& settings, uint64_t seed, Outbox& out, uint32_t& gameCounter)
    : index_(index),
      settings_(settings),
      out_(out),
      gameCounter_(gameCounter),
      rng_(seed ^ (0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1))),
      chatRng_(~seed ^ (0xC2B2AE3D27D4EB4Full * static_cast<uint64_t>(index + 1))) {}

int Table::HumanCount() const {
  int n = 0;
  for (const Seat& s : seats_) n += s.player && s.human && !s.leaving && !s.graceOver;
  return n;
}

int Table::ConnectedHumans() const {
  int n = 0;
  for (const Seat& s : seats_) n += s.player && s.human && s.connected;
  return n;
}

int Table::FindSeat(const std::string& name) const {
  for (int s = 0; s < 4; ++s)
    if (seats_[s].player && seats_[s].player->name == name) return s;
  return -1;
}

void Table::Deliver(int seat, const Msg& m) {
  out_.Deliver(index_, seat, m);
}

void Table::Broadcast(const Msg& m) {
  for (int s = 0; s < 4; ++s)
    if (seats_[s].player) Deliver(s, m);
}

void Table::Log(const std::string& line) {
  out_.Log("table " + std::to_string(index_) + ": " + line);
}

void Table::Refuse(int seat, const char* why) {
  ++seats_[seat].invalid;
  ++stats_.invalid;
  Log("refused from seat " + std::to_string(seat) + " (" + Name(seats_[seat]) + "): " + why);
}

// Type 20, player information about seat `about`, addressed to seat `to`:
// byte 6 the addressee's own seat, 16-47 nickname (GBK), 48-63 face, 64 sex,
// 72-79 title, 96-103 gold, 112-127 level title, 160-167 wins and losses,
// 168-183 account, 184-207 group, 208 ready, 210-217 and 218-225 the voice
// (voice1, voice2), 226 the described seat, 234-237 the wealth factor, 255
// no prop plug-in (0 only with --props).
Msg Table::PlayerInfo(int about, int to) const {
  const Seat& s = seats_[about];
  const Player& p = *s.player;
  Msg m = NewMsg(kPlayerInfo);
  m[6] = SeatMask(to);
  PutField(m, 16, 32, ToGbk(p.nickname));
  PutField(m, 48, 16, p.face);
  m[64] = 1;
  PutField(m, 72, 8, ToGbk(p.bot ? "机器人" : "玩家"));
  PutU64LE(m, 96, p.gold);
  PutField(m, 112, 16, ToGbk(LevelTitle(LevelForWins(p.wins))));
  PutU32LE(m, 160, static_cast<uint32_t>(p.wins));
  PutU32LE(m, 164, static_cast<uint32_t>(p.losses));
  PutField(m, 168, 16, p.name);
  PutField(m, 184, 24, ToGbk("Tarnel"));
  m[208] = s.ready ? 1 : 0;
  // The table plays voices named v + voice1 + voice2 + sex + ...: the
  // sound set has "tn" + "a" and "tn" + "b" with sex 1; neighbours differ.
  PutField(m, 210, 8, "tn");
  PutField(m, 218, 8, about % 2 == 0 ? "a" : "b");
  m[226] = SeatMask(about);
  PutU32LE(m, 234, settings_.wealth);
  // The prop plug-in has something to do only at a table with chests.
  m[255] = settings_.props ? 0 : 1;
  return m;
}

void Table::SendAllInfo(int to) {
  // The addressee's own record first, then the others in seat order.
  Deliver(to, PlayerInfo(to, to));
  for (int s = 0; s < 4; ++s)
    if (s != to && seats_[s].player) Deliver(to, PlayerInfo(s, to));
}

void Table::SendInfoToOthers(int about) {
  for (int s = 0; s < 4; ++s)
    if (s != about && seats_[s].player) Deliver(s, PlayerInfo(about, s));
}

void Table::SeatBot(int seat, int64_t now, bool announce) {
  (void)now;
  auto p = std::make_shared<Player>();
  ++botSerial_;
  p->name = "bot" + std::to_string(index_) + "_" + std::to_string(botSerial_);
  p->nickname = "机器人" + std::to_string(botSerial_);
  p->face = "m" + std::to_string(2 + (botSerial_ % 8));
  p->bot = true;
  p->gold = settings_.startGold;
  seats_[seat] = Seat{};
  seats_[seat].player = std::move(p);
  seats_[seat].ready = true;
  if (announce) SendInfoToOthers(seat);
}

void Table::FillWithBots(int64_t now) {
  for (int s = 0; s < 4; ++s)
    if (!seats_[s].player) SeatBot(s, now, true);
}

int Table::SeatForHuman() const {
  for (int s = 0; s < 4; ++s)
    if (!seats_[s].player) return s;
  if (InGame()) return -1;
  for (int s = 0; s < 4; ++s)
    if (!seats_[s].human) return s;
  return -1;
}

// Type 21, a player left: bytes 16-31 the account name.
static Msg LeftMsg(const std::string& name) {
  Msg m = NewMsg(kPlayerLeft);
  PutField(m, 16, 16, name);
  return m;
}

void Table::SeatHuman(int seat, std::shared_ptr<Player> player, int64_t now) {
  infoHeld_[seat] = false;  // a newcomer gets everything when seated
  if (seats_[seat].player) {
    const std::string old = seats_[seat].player->name;
    for (int s = 0; s < 4; ++s)
      if (s != seat && seats_[s].player) Deliver(s, LeftMsg(old));
  }
  seats_[seat] = Seat{};
  seats_[seat].player = std::move(player);
  seats_[seat].human = true;
  seats_[seat].connected = true;
  seats_[seat].readyDue = now + settings_.readyMs;
  Log(seats_[seat].player->name + " sits at seat " + std::to_string(seat));
  SendAllInfo(seat);
  SendInfoToOthers(seat);
}

void Table::FreeSeat(int seat, int64_t now) {
  Seat& st = seats_[seat];
  if (!st.player) return;
  const std::string name = st.player->name;
  const bool wasHuman = st.human;
  st = Seat{};
  for (int s = 0; s < 4; ++s)
    if (s != seat && seats_[s].player) Deliver(s, LeftMsg(name));
  Log(name + " leaves seat " + std::to_string(seat));
  if (wasHuman) out_.SeatReleased(index_, seat);
  if (settings_.bots) SeatBot(seat, now, true);
}

void Table::OnClientMessage(int seat, const Msg& m, int64_t now) {
  if (seat < 0 || seat > 3) return;
  Seat& st = seats_[seat];
  if (!st.player || !st.human || !st.connected) return;
  const uint8_t type = m[3];
  if ((type == kCall || type == kPlay || type == kTableNotice || type == kChat || type == kKeepAlive) &&
      (m[6] & 15) != SeatMask(seat)) {
    Refuse(seat, "wrong seat");
    return;
  }
  switch (type) {
    case kCall:
      HandleCall(seat, m, now);
      break;
    case kPlay:
      HandlePlay(seat, m, now);
      break;
    case kTableNotice:
      if (m[15] == 0) {
        Leave(seat, now);
      } else if (m[15] == 1) {
        if (InGame() || st.ready) {
          Refuse(seat, "ready out of place");
          break;
        }
        st.ready = true;
        SendHeldInfo(seat);
        // Type 23: byte 15 = 1, bytes 16-31 the account name.
        Msg r = NewMsg(kPlayerReady);
        r[15] = 1;
        PutField(r, 16, 16, st.player->name);
        Broadcast(r);
        MaybeStartGame(now);
      } else {
        Refuse(seat, "unknown table request");
      }
      break;
    case kChat: {
      Msg c = m;
      c[6] = SeatMask(seat);  // the sender is who the connection says, not what the message says
      const uint32_t prop = GetU32BE(m, 236);
      if (prop == 272 || prop == 260 || m[11] == 0) {
        Broadcast(c);
        break;
      }
      const int target = SeatOfMask(m[11]);
      if (target < 0 || target == seat || !seats_[target].player) {
        Refuse(seat, "whisper to nobody");
        break;
      }
      // A whisper reaches only the sender and the target.
      Deliver(seat, c);
      Deliver(target, c);
      if (settings_.botChat && !seats_[target].human)
        QueueBotLine(target, seat, Pick(chatRng_, kBotAnswers), now + kBotChatDelayMs);
      break;
    }
    case kKeepAlive:
      break;
    case kProp45:
      for (int s = 0; s < 4; ++s)
        if (s != seat && seats_[s].player) Deliver(s, m);
      break;
    default:
      Refuse(seat, "unknown message type");
      break;
  }
}

void Table::Disconnect(int seat, int64_t now) {
  Seat& st = seats_[seat];
  if (!st.player || !st.human || !st.connected) return;
  st.connected = false;
  st.graceDue = now + settings_.graceMs;
  Log(st.player->name + " dropped; seat kept for " + std::to_string(settings_.graceMs / 1000) + " s");
  if (actor_ == seat) {
    const int secs = actorCalling_ ? settings_.callSeconds : settings_.turnSeconds;
    actDue_ = std::min(actDue_, now + secs * 1000);
  }
  MaybeStartGame(now);
}

bool Table::Reconnect(int seat, int64_t now) {
  Seat& st = seats_[seat];
  if (!st.player || !st.human || st.connected || st.leaving || st.graceOver || st.graceDue <= now)
    return false;
  st.connected = true;
  Log(st.player->name + " is back");
  if (actor_ == seat) {
    const int secs = actorCalling_ ? settings_.callSeconds : settings_.turnSeconds;
    actDue_ = now + secs * 1000 + settings_.slackMs;
  }
  return true;
}

void Table::Leave(int seat, int64_t now) {
  Seat& st = seats_[seat];
  if (!st.player || !st.human || st.leaving) return;
  if (InGame()) {
    // The hand is played out by the server; the seat changes hands when the
    // game is over, so the others' tables are not reset in mid-game.
    st.leaving = true;
    st.connected = false;
    Log(st.player->name + " leaves during the game");
    out_.SeatReleased(index_, seat);
    if (actor_ == seat) actDue_ = std::min(actDue_, now + settings_.thinkMs);
    return;
  }
  FreeSeat(seat, now);
  MaybeStartGame(now);
}

int64_t Table::NextDeadline() const {
  int64_t due = actor_ >= 0 ? actDue_ : kNever;
  for (const BotLine& line : botLines_) due = std::min(due, line.due);
  for (const Seat& s : seats_) {
    if (s.player && s.human && !s.connected && !s.leaving && !s.graceOver) due = std::min(due, s.graceDue);
    if (phase_ == Phase::Waiting && s.player && !s.ready &&
        (!s.human || (s.connected && settings_.readyMs > 0)))
      due = std::min(due, s.readyDue);
  }
  return due;
}

void Table::Advance(int64_t now) {
  SayDueBotLines(now);
  settledInAdvance_ = false;
  for (int guard = 0; guard < 100000 && !settledInAdvance_; ++guard) {
    bool progress = false;
    for (int s = 0; s < 4; ++s) {
      Seat& st = seats_[s];
      if (!st.player || !st.human || st.connected || st.leaving || st.graceOver || st.graceDue > now)
        continue;
      progress = true;
      if (InGame()) {
        st.graceOver = true;
        Log(st.player->name + " did not come back; the server plays the hand");
        out_.SeatReleased(index_, s);
        if (actor_ == s) actDue_ = std::min(actDue_, now + settings_.thinkMs);
      } else {
        FreeSeat(s, now);
      }
    }
    if (actor_ >= 0 && actDue_ <= now) {
      ActFor(actor_, now);
      progress = true;
      if (settledInAdvance_) break;  // one game per call: callers see each settlement
    }
    if (phase_ == Phase::Waiting) {
      for (int s = 0; s < 4; ++s) {
        Seat& st = seats_[s];
        if (!st.player || st.ready || st.readyDue > now) continue;
        // Bots mark ready after their think delay; a player who lets the
        // table wait ("游戏将在15秒内开始") is marked ready by the server.
        if (st.human && (!st.connected || settings_.readyMs <= 0)) continue;
        if (st.human) Log(st.player->name + " is marked ready");
        st.ready = true;
        SendHeldInfo(s);
        Msg r = NewMsg(kPlayerReady);
        r[15] = 1;
        PutField(r, 16, 16, st.player->name);
        Broadcast(r);
        progress = true;
      }
      const uint32_t before = gameNo_;
      MaybeStartGame(now);
      if (gameNo_ != before) progress = true;
    }
    if (!progress) break;
  }
}

void Table::MaybeStartGame(int64_t now) {
  if (phase_ != Phase::Waiting) return;
  for (const Seat& s : seats_) {
    if (!s.player) return;
    // A dropped player counts as ready: the server plays for him.
    if (!s.ready && !(s.human && !s.connected)) return;
  }
  if (ConnectedHumans() == 0 && !settings_.botsOnlyGames) return;
  StartGame(now);
}

void Table::StartGame(int64_t now) {
  // Information held for a chest show goes out before the next deal.
  SendHeldInfo(-1);
  phase_ = Phase::Calling;
  gameNo_ = ++gameCounter_;
  ++stats_.games;
  multiple_ = 1;
  aceShown_ = false;
  shown_ = {};
  combo_ = rules::TableCombo{};
  lastPlayer_ = -1;
  passed_ = {};
  finished_ = 0;
  firstFinisher_ = -1;
  aceHolder_ = {-1, -1};
  for (Seat& s : seats_) s.ready = false;

  std::array<std::array<CardCode, 10>, 4> hands{};
  if (preset_) {
    hands = *preset_;
    preset_.reset();
  } else {
    // Both black aces decide the sides, so they are always dealt: a shuffle
    // that leaves one among the fourteen cards out is shuffled again.
    std::array<CardCode, 54> deck = FullDeck();
    for (;;) {
      for (int i = 53; i > 0; --i) std::swap(deck[i], deck[rng_() % static_cast<uint64_t>(i + 1)]);
      int aces = 0;
      for (int i = 0; i < 40; ++i) aces += IsBlackAce(deck[i]);
      if (aces == 2) break;
    }
    for (int k = 0; k < 10; ++k)
      for (int s = 0; s < 4; ++s) hands[s][k] = deck[k * 4 + s];
  }
  // Identifier byte: deal index + 16 x seat index; its low nibble is unique
  // within the hand and the whole byte is below 128.
  for (int s = 0; s < 4; ++s) {
    seats_[s].hand.clear();
    seats_[s].finishRank = 0;
    for (int k = 0; k < 10; ++k) {
      CardCode c = hands[s][k];
      seats_[s].hand.push_back(
          rules::MakeCard(rules::RankOf(c), rules::SuitBitOf(c), rules::IsWild(c), k + 16 * s));
    }
  }
  Log("game " + std::to_string(gameNo_) + " starts");
  // Type 1: byte 6 the seat dealt to, 16-19 its next card, 268-271 the game number.
  for (int k = 0; k < 10; ++k) {
    for (int s = 0; s < 4; ++s) {
      Msg m = NewMsg(kDeal);
      m[6] = SeatMask(s);
      PutU32LE(m, 16, static_cast<uint32_t>(seats_[s].hand[k]));
      PutU32LE(m, 268, gameNo_);
      Deliver(s, m);
    }
  }
  for (int s = 0; s < 4; ++s) {
    rules::SortHand(seats_[s].hand);
    for (CardCode c : seats_[s].hand) {
      if (!IsBlackAce(c)) continue;
      aceHolder_[rules::SuitBitOf(c) == rules::kClubs ? 0 : 1] = s;
    }
  }
  callQueue_.clear();
  callPos_ = 0;
  for (int s = 0; s < 4; ++s)
    if (aceHolder_[0] == s || aceHolder_[1] == s) callQueue_.push_back(s);
  NextCall(now);
}

void Table::SetActor(int seat, int64_t now, bool call) {
  actor_ = seat;
  actorCalling_ = call;
  const Seat& st = seats_[seat];
  const int secs = call ? settings_.callSeconds : settings_.turnSeconds;
  if (st.AutoPlayed())
    actDue_ = now + settings_.thinkMs;
  else if (st.connected)
    actDue_ = now + secs * 1000 + settings_.slackMs;
  else
    actDue_ = now + secs * 1000;
}

void Table::NextCall(int64_t now) {
  if (callPos_ >= callQueue_.size()) {
    StartPlay(now);
    return;
  }
  const int s = callQueue_[callPos_];
  // Type 2: byte 6 the seat that may show its black ace.
  Msg m = NewMsg(kCallTurn);
  m[6] = SeatMask(s);
  Broadcast(m);
  SetActor(s, now, true);
}

bool Table::HandleCall(int seat, const Msg& m, int64_t now) {
  if (phase_ != Phase::Calling || seat != actor_ || !actorCalling_) {
    Refuse(seat, "call out of turn");
    return false;
  }
  if (m[11] != 1 && m[11] != 2) {
    Refuse(seat, "unknown call answer");
    return false;
  }
  const bool show = m[11] == 1;
  int suit = 0;
  if (show) {
    const bool clubs = aceHolder_[0] == seat, spades = aceHolder_[1] == seat;
    // The ace the client names, when it is one the player holds; else the first held.
    if (m[13] == rules::kSpades && spades)
      suit = rules::kSpades;
    else if (m[13] == rules::kClubs && clubs)
      suit = rules::kClubs;
    else
      suit = clubs ? rules::kClubs : rules::kSpades;
  }
  // Type 3: byte 6 the seat, 11 the answer, 12 = 14 and 13 the suit bit when shown.
  Msg b = NewMsg(kCall);
  b[6] = SeatMask(seat);
  b[11] = m[11];
  if (show) {
    b[12] = rules::kAce;
    b[13] = static_cast<uint8_t>(suit);
    multiple_ *= 2;
    aceShown_ = true;
    shown_[seat] = true;
  }
  Log(Name(seats_[seat]) + (show ? " shows a black ace" : " keeps quiet"));
  Broadcast(b);
  ++callPos_;
  actor_ = -1;
  NextCall(now);
  return true;
}

void Table::StartPlay(int64_t now) {
  phase_ = Phase::Playing;
  int leader = lastFirstFinisher_ >= 0 && seats_[lastFirstFinisher_].player ? lastFirstFinisher_ : -1;
  if (leader < 0) {
    int lowest = 1 << 30;
    for (int s = 0; s < 4; ++s)
      for (CardCode c : seats_[s].hand)
        if (rules::SortKeyOf(c) < lowest) {
          lowest = rules::SortKeyOf(c);
          leader = s;
        }
  }
  combo_ = rules::TableCombo{};
  lastPlayer_ = -1;
  passed_ = {};
  // The first turn: a type-6 message without cards, status 1, naming the leader.
  Msg m = NewMsg(kPlayBroadcast);
  m[6] = SeatMask(leader);
  m[11] = SeatMask(leader);
  m[15] = 1;
  PutU32BE(m, 68, static_cast<uint32_t>(std::min<uint64_t>(multiple_, 0xFFFFFFFFu)));
  m[255] = static_cast<uint8_t>(settings_.turnSeconds);
  Broadcast(m);
  SetActor(leader, now, false);
}

int Table::NextHolder(int after) const {
  for (int i = 1; i <= 4; ++i) {
    const int s = (after + i) % 4;
    if (seats_[s].finishRank == 0) return s;
  }
  return after;
}

int Table::HoldersCount() const {
  int n = 0;
  for (const Seat& s : seats_) n += s.finishRank == 0;
  return n;
}

bool Table::GameOver() const {
  std::array<bool, 4> black{}, out{};
  for (int s = 0; s < 4; ++s) {
    black[s] = s == aceHolder_[0] || s == aceHolder_[1];
    out[s] = seats_[s].finishRank != 0;
  }
  return GameIsOver(black, out, firstFinisher_);
}

// Type 7 from a client: byte 15 = 1 pass, 2 play; 16 the wild cards
// selected; 17 the number of cards n; 18 the combination type; 20+i the
// card at combination position i (identifier nibble, or the whole identifier
// byte for a wild card); 40+4w..43+4w the w-th wild card placed as wild
// (stood-for rank x 16 + suit, own rank, wild byte, identifier).
bool Table::HandlePlay(int seat, const Msg& m, int64_t now) {
  if (phase_ != Phase::Playing || seat != actor_ || actorCalling_) {
    Refuse(seat, "play out of turn");
    return false;
  }
  Seat& st = seats_[seat];
  Msg b = NewMsg(kPlayBroadcast);
  b[6] = SeatMask(seat);
  b[255] = static_cast<uint8_t>(settings_.turnSeconds);

  if (m[15] == 1) {
    if (combo_.Leading()) {
      Refuse(seat, "pass when leading");
      return false;
    }
    ++stats_.passes;
    passed_[seat] = true;
    bool allPassed = true;
    for (int s = 0; s < 4; ++s)
      if (s != lastPlayer_ && seats_[s].finishRank == 0 && !passed_[s]) allPassed = false;
    PutU32BE(b, 68, static_cast<uint32_t>(std::min<uint64_t>(multiple_, 0xFFFFFFFFu)));
    if (allPassed) {
      // The trick is over: its last player leads, or, when he has gone
      // out, the next player still holding cards (status 9).
      const bool winnerHolds = seats_[lastPlayer_].finishRank == 0;
      const int leader = winnerHolds ? lastPlayer_ : NextHolder(lastPlayer_);
      b[15] = winnerHolds ? 1 : 9;
      b[11] = SeatMask(leader);
      combo_.ResetTrick();
      passed_ = {};
      lastPlayer_ = -1;
      Broadcast(b);
      SetActor(leader, now, false);
    } else {
      const int next = NextHolder(seat);
      b[15] = 2;
      b[11] = SeatMask(next);
      Broadcast(b);
      SetActor(next, now, false);
    }
    return true;
  }
  if (m[15] != 2) {
    Refuse(seat, "unknown play kind");
    return false;
  }
  const int n = m[17];
  if (n < 1 || n > 10 || n > static_cast<int>(st.hand.size())) {
    Refuse(seat, "bad card count");
    return false;
  }
  // Resolve each position to a card of the hand.
  rules::HandMask mask = 0;
  std::vector<int> claimedWild;
  const int wildEntries = std::min<int>(m[16], n);
  std::array<bool, 10> entryUsed{};
  for (int i = 0; i < n; ++i) {
    const uint8_t v = m[20 + i];
    int found = -1;
    for (size_t j = 0; j < st.hand.size(); ++j) {
      const CardCode c = st.hand[j];
      if (v < 16 ? rules::IdNibbleOf(c) == v : rules::IdByteOf(c) == v) {
        found = static_cast<int>(j);
        break;
      }
    }
    if (found < 0 || rules::Has(mask, found)) {
      Refuse(seat, "card not held");
      return false;
    }
    mask |= rules::Bit(found);
    const CardCode c = st.hand[found];
    if (!rules::IsWild(c)) continue;
    for (int w = 0; w < wildEntries; ++w) {
      if (!entryUsed[w] && m[43 + 4 * w] == rules::IdByteOf(c) && m[41 + 4 * w] == rules::RankOf(c)) {
        entryUsed[w] = true;
        claimedWild.push_back(m[40 + 4 * w] >> 4);
        break;
      }
    }
  }
  const rules::Selection sel = rules::SelectedCards(st.hand, mask);
  const rules::Readings r = rules::Classify(combo_.type, sel.Cards());
  if (!r.ok) {
    Refuse(seat, "not a combination");
    return false;
  }
  std::sort(claimedWild.begin(), claimedWild.end());
  int chosen = -1, candidates = 0, firstCandidate = -1;
  for (int k = 0; k < r.num; ++k) {
    if (r.Type(k) != m[18] || !rules::IsAllowed(r, k, combo_)) continue;
    ++candidates;
    if (firstCandidate < 0) firstCandidate = k;
    std::vector<int> wild;
    for (int c = rules::kColWild; c < rules::kColWild + rules::kWildCols; ++c)
      if (r.reading[k][c] != 0) wild.push_back(r.reading[k][c]);
    std::sort(wild.begin(), wild.end());
    if (wild == claimedWild && chosen < 0) chosen = k;
  }
  // The client's wild placement only chooses among several readings.
  if (chosen < 0 && candidates == 1) chosen = firstCandidate;
  if (chosen < 0) {
    Refuse(seat, candidates ? "reading not stated" : "does not beat the table");
    return false;
  }
  const rules::PlayArrangement a = rules::ArrangePlay(sel, r, chosen);
  if (!a.ok) {
    Refuse(seat, "cards do not fill the reading");
    return false;
  }

  int type = r.Type(chosen);
  std::array<int32_t, 10> entries{};
  for (int i = 0; i < a.n; ++i) {
    const rules::PlaySlot& slot = a.slot[i];
    const CardCode c = sel.cards[slot.sel];
    // Entry k: byte 0 suit bit, with the stood-for rank in the high nibble for
    // a wild card; byte 1 rank; byte 2 wild nibble; byte 3 identifier. A wild
    // card played as itself goes out as an ordinary card.
    const int byte0 = (c & 15) | (slot.asWild ? (slot.standsFor << 4) : 0);
    b[20 + 4 * i] = static_cast<uint8_t>(byte0);
    b[21 + 4 * i] = static_cast<uint8_t>(rules::RankOf(c));
    b[22 + 4 * i] = slot.asWild ? 1 : 0;
    b[23 + 4 * i] = static_cast<uint8_t>(rules::IdByteOf(c));
    entries[i] = rules::TableEntry(byte0, rules::RankOf(c), slot.asWild ? 1 : 0);
  }
  // Special plays: a four of aces (10) and the two black aces as a pair (12).
  bool special = false;
  if (type == rules::kFour && entries[0] / 256 == rules::kAce) {
    type = 10;
    special = true;
  } else if (type == rules::kPair && a.n == 2) {
    const CardCode c0 = sel.cards[a.slot[0].sel], c1 = sel.cards[a.slot[1].sel];
    if (IsBlackAce(c0) && IsBlackAce(c1) && !rules::IsWild(c0) && !rules::IsWild(c1)) {
      type = 12;
      special = true;
    }
  }
  if (r.Type(chosen) == rules::kFour) multiple_ *= 2;
  if (special) multiple_ *= 2;
  b[16] = static_cast<uint8_t>(a.wildPlaced);
  b[17] = static_cast<uint8_t>(a.n);
  b[18] = static_cast<uint8_t>(type);
  PutU32BE(b, 68, static_cast<uint32_t>(std::min<uint64_t>(multiple_, 0xFFFFFFFFu)));
  combo_.Set(type, std::span<const int32_t>(entries.data(), a.n));
  lastPlayer_ = seat;
  passed_ = {};
  ++stats_.plays;

  for (int j = static_cast<int>(st.hand.size()) - 1; j >= 0; --j)
    if (rules::Has(mask, j)) st.hand.erase(st.hand.begin() + j);
  if (st.human) Log(Name(st) + " holds " + std::to_string(st.hand.size()) + " cards");
  if (st.hand.empty()) {
    st.finishRank = ++finished_;
    if (firstFinisher_ < 0) firstFinisher_ = seat;
    Log(Name(st) + " goes out, rank " + std::to_string(st.finishRank));
  }
  if (GameOver()) {
    b[15] = 10;
    b[11] = 0;
    Broadcast(b);
    actor_ = -1;
    actDue_ = kNever;
    Settle(now);
    return true;
  }
  const int next = NextHolder(seat);
  b[15] = 2;
  b[11] = SeatMask(next);
  Broadcast(b);
  SetActor(next, now, false);
  return true;
}

void Table::ActFor(int seat, int64_t now) {
  Seat& st = seats_[seat];
  if (actorCalling_) {
    bool show = st.AutoPlayed() && bot::WantsToShow(st.hand);
    if (!st.AutoPlayed()) ++stats_.autoActs;
    const int suit = aceHolder_[0] == seat ? rules::kClubs : rules::kSpades;
    HandleCall(seat, bot::BuildCall(seat, show, suit), now);
    return;
  }
  Msg m;
  if (st.AutoPlayed()) {
    bot::View v;
    v.seat = seat;
    v.hand = st.hand;
    v.table = combo_;
    v.lastPlayer = lastPlayer_;
    const bool iAmBlack = aceHolder_[0] == seat || aceHolder_[1] == seat;
    for (int s = 0; s < 4; ++s) {
      v.cardsLeft[s] = static_cast<int>(seats_[s].hand.size());
      const bool black = aceHolder_[0] == s || aceHolder_[1] == s;
      // What the bot may know: its own side, and a side shown by a call.
      auto shownAt = [&](int i) { return i >= 0 && shown_[i]; };
      const bool sideKnown = shown_[s] || (shownAt(aceHolder_[0]) && shownAt(aceHolder_[1])) ||
                             (!iAmBlack && aceHolder_[0] == aceHolder_[1] && shownAt(aceHolder_[0]));
      v.knownPartner[s] = s != seat && sideKnown && black == iAmBlack;
    }
    m = bot::ChoosePlay(v);
  } else {
    ++stats_.autoActs;
    if (!st.connected) Log("time-out: the server acts for the absent " + st.player->name);
    m = combo_.Leading() ? bot::AutoLead(seat, st.hand) : bot::BuildPass(seat);
  }
  if (HandlePlay(seat, m, now)) return;
  ++stats_.botFallbacks;
  // Never leave the table stuck: a pass, or the lowest single when leading.
  if (!combo_.Leading()) {
    HandlePlay(seat, bot::BuildPass(seat), now);
  } else if (auto single =
                 bot::BuildPlay(st.hand, rules::Bit(static_cast<int>(st.hand.size()) - 1), combo_, seat)) {
    HandlePlay(seat, *single, now);
  }
}

void Table::Settle(int64_t now) {
  // Players still holding cards take the last places: fewer cards first,
  // then seat order.
  std::vector<int> rest;
  for (int s = 0; s < 4; ++s)
    if (seats_[s].finishRank == 0) rest.push_back(s);
  std::stable_sort(rest.begin(), rest.end(),
                   [&](int a, int b) { return seats_[a].hand.size() < seats_[b].hand.size(); });
  for (int s : rest) seats_[s].finishRank = ++finished_;

  ScoreInput in;
  in.stake = settings_.stake;
  in.cap = settings_.Cap();
  in.wealth = settings_.wealth;
  in.multiple = multiple_;
  in.aceShown = aceShown_;
  for (int s = 0; s < 4; ++s) {
    in.blackSide[s] = aceHolder_[0] == s || aceHolder_[1] == s;
    in.rank[s] = seats_[s].finishRank;
    in.gold[s] = seats_[s].player->gold;
  }
  const ScoreResult res = Score(in);
  // The chests are announced before the records: the client asks its
  // plug-in for them when the last record has come.
  const std::array<uint64_t, 4> chest = settings_.props ? AnnounceChests(res) : std::array<uint64_t, 4>{};
  const std::string banner = ToGbk("第" + std::to_string(gameNo_) + "局");
  std::string summary;
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[s];
    const SeatScore& sc = res.seat[s];
    st.player->gold = sc.goldAfter + chest[s];
    if (sc.win)
      ++st.player->wins;
    else
      ++st.player->losses;
    // Type 9, one player's result: see server/README.md for every field.
    Msg m = NewMsg(kResult);
    m[6] = SeatMask(s);
    PutU32BE(m, 8, static_cast<uint32_t>(settings_.stake));
    m[15] = 0;
    m[16] = static_cast<uint8_t>(st.hand.size());
    for (size_t j = 0; j < st.hand.size() && j < 10; ++j)
      PutU32LE(m, 17 + 4 * j, static_cast<uint32_t>(st.hand[j]));
    m[60] = static_cast<uint8_t>(st.finishRank);
    m[61] = static_cast<uint8_t>(sc.showMul);
    m[62] = sc.win ? 1 : 2;
    PutU64LE(m, 63, sc.total);
    PutU64LE(m, 71, sc.final);
    m[79] = static_cast<uint8_t>(LevelForWins(st.player->wins));
    m[80] = static_cast<uint8_t>(sc.oneVsThreeMul);
    m[82] = static_cast<uint8_t>(sc.catchTwoMul);
    m[83] = aceHolder_[0] >= 0 ? SeatMask(aceHolder_[0]) : 0;
    m[84] = aceHolder_[1] >= 0 ? SeatMask(aceHolder_[1]) : 0;
    m[85] = 0;
    if (settings_.wealth > 0) {
      PutU64LE(m, 103, sc.subtotal);
      m[111] = sc.subtotal == 0 ? 0 : (sc.win ? 1 : 2);
    }
    PutField(m, 116, 20, banner);
    m[156] = sc.capped ? 1 : 0;
    Broadcast(m);
    summary += " " + Name(st) + (sc.win ? " +" : " -") + std::to_string(sc.final);
    if (chest[s] > 0) summary += " chest +" + std::to_string(chest[s]);
  }
  Log("game " + std::to_string(gameNo_) + " over, multiple " + std::to_string(multiple_) + ":" + summary);
  lastFirstFinisher_ = firstFinisher_;
  phase_ = Phase::Waiting;
  actor_ = -1;
  actDue_ = kNever;
  settledInAdvance_ = true;

  // Type 16, end-of-game notice: byte 15 = 0, 11 no seat shuffle, 16-19 the wealth factor.
  Msg notice = NewMsg(kTableNotice);
  PutU32LE(notice, 16, settings_.wealth);
  Broadcast(notice);

  // Removal for lack of gold: byte 15 = 3, 6 every removed seat, 11 the
  // removed seats that still have some gold (they are told to change rooms).
  uint8_t removed = 0, someGold = 0;
  for (int s = 0; s < 4; ++s) {
    const Seat& st = seats_[s];
    if (st.human && !st.leaving && !st.graceOver && st.player->gold < settings_.MinGold()) {
      removed |= SeatMask(s);
      if (st.player->gold > 0) someGold |= SeatMask(s);
    }
  }
  if (removed) {
    Msg r = NewMsg(kTableNotice);
    r[15] = 3;
    r[6] = removed;
    r[11] = someGold;
    Broadcast(r);
  }
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[s];
    if ((removed & SeatMask(s)) || (st.human && (st.leaving || st.graceOver))) FreeSeat(s, now);
  }
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[s];
    st.hand.clear();
    if (!st.human) {
      // Bots never run dry: one below the minimum starts afresh.
      if (st.player->gold < settings_.MinGold()) st.player->gold = settings_.startGold;
      st.ready = false;
      st.readyDue = now + settings_.thinkMs;
    } else {
      st.ready = false;
      st.readyDue = now + settings_.readyMs + (settings_.props ? settings_.propsShowMs : 0);
    }
  }
  // Fresh player information (gold, level) for everyone. With chests a
  // player's waits for his ready mark: his client's settlement, which comes
  // after the chest show, adds a winner's game and chest to the gold it
  // shows, and information arriving before it would count them twice. A
  // client marks ready only once its settlement is shown.
  for (int s = 0; s < 4; ++s) {
    if (!seats_[s].human || !seats_[s].connected) continue;
    if (settings_.props)
      infoHeld_[s] = true;
    else
      SendAllInfo(s);
  }
  MaybeBotAfterGame(now);
}

void Table::MaybeBotAfterGame(int64_t now) {
  if (!settings_.botChat) return;
  // One game in two, one of the bots says something.
  if (chatRng_() % 2 != 0) return;
  std::vector<int> bots;
  for (int s = 0; s < 4; ++s)
    if (seats_[s].player && !seats_[s].human) bots.push_back(s);
  if (bots.empty()) return;
  const int seat = bots[chatRng_() % bots.size()];
  // A public line is sent as the client composes one: nickname, "说道： ".
  QueueBotLine(seat, -1, seats_[seat].player->nickname + "说道： " + Pick(chatRng_, kBotLines),
               now + kBotChatDelayMs);
}

void Table::QueueBotLine(int seat, int target, std::string text, int64_t due) {
  botLines_.push_back(BotLine{due, seat, seats_[seat].player, target, std::move(text)});
}

void Table::SayDueBotLines(int64_t now) {
  for (size_t i = 0; i < botLines_.size();) {
    const BotLine line = botLines_[i];
    if (line.due > now) {
      ++i;
      continue;
    }
    botLines_.erase(botLines_.begin() + static_cast<long>(i));
    // The bot may have given its seat to a player meanwhile.
    if (seats_[line.seat].player != line.bot) continue;
    // Type 19: byte 6 the speaker's seat, 11 the whisper target, 16- the line.
    Msg m = NewMsg(kChat);
    m[6] = SeatMask(line.seat);
    PutField(m, 16, 200, ToGbk(line.text));
    if (line.target < 0) {
      Broadcast(m);
    } else if (seats_[line.target].player) {
      m[11] = SeatMask(line.target);
      Deliver(line.target, m);
    }
  }
}

void Table::SendHeldInfo(int s) {
  for (int q = 0; q < 4; ++q) {
    if ((s >= 0 && q != s) || !infoHeld_[q]) continue;
    infoHeld_[q] = false;
    if (seats_[q].human && seats_[q].connected) SendAllInfo(q);
  }
}

// Chest rules: every winner of the game gets one chest. Its grade is drawn
// from the table's seeded generator: bronze (6 in 10) pays the stake, silver
// (3 in 10) twice the stake, gold (1 in 10) five times; a game played at a
// multiple of 2 or more doubles what its chests pay.
// Type 46: bytes 8-11 game number (LE), 16 + 8s the amount of seat s (u64
// LE), 48 + s its grade (0 none, 1 bronze, 2 silver, 3 gold), 52 + s the
// game's multiple when it doubled the chest (else 0).
std::array<uint64_t, 4> Table::AnnounceChests(const ScoreResult& res) {
  std::array<uint64_t, 4> amount{};
  Msg m = NewMsg(kProp46);
  PutU32LE(m, 8, gameNo_);
  const uint64_t stake = static_cast<uint64_t>(settings_.stake > 0 ? settings_.stake : 1);
  for (int s = 0; s < 4; ++s) {
    if (!res.seat[s].win) continue;
    const int roll = static_cast<int>(rng_() % 10);
    const int grade = roll < 6 ? 1 : roll < 9 ? 2 : 3;
    const uint64_t factor = grade == 1 ? 1 : grade == 2 ? 2 : 5;
    const bool doubled = multiple_ >= 2;
    amount[s] = stake * factor * (doubled ? 2 : 1);
    PutU64LE(m, 16 + 8 * s, amount[s]);
    m[48 + s] = static_cast<uint8_t>(grade);
    m[52 + s] = doubled ? static_cast<uint8_t>(std::min<uint64_t>(multiple_, 255)) : 0;
  }
  Broadcast(m);
  return amount;
}

void Table::ChangeGold(int seat, int64_t delta) {
  Seat& st = seats_[seat];
  if (!st.player) return;
  const uint64_t mag = delta < 0 ? static_cast<uint64_t>(-(delta + 1)) + 1 : static_cast<uint64_t>(delta);
  if (delta < 0)
    st.player->gold = st.player->gold > mag ? st.player->gold - mag : 0;
  else
    st.player->gold += mag;
  // Type 91: byte 16 sign, 17-24 magnitude; type 92 adds the name at 25-41.
  Msg own = NewMsg(kOwnGold);
  own[16] = delta < 0 ? 1 : 0;
  PutU64LE(own, 17, mag);
  Deliver(seat, own);
  Msg other = NewMsg(kOtherGold);
  other[16] = own[16];
  PutU64LE(other, 17, mag);
  PutField(other, 25, 17, st.player->name);
  for (int s = 0; s < 4; ++s)
    if (s != seat && seats_[s].player) Deliver(s, other);
}

void Table::Notice(int seat, const std::string& utf8) {
  // Type 22: bytes 16-215 the notice text (GBK).
  Msg m = NewMsg(kServerNotice);
  PutField(m, 16, 200, ToGbk(utf8));
  if (seat < 0)
    Broadcast(m);
  else if (seat < 4 && seats_[seat].player)
    Deliver(seat, m);
}

void Table::SystemChat(const std::string& utf8) {
  // Type 19 with seat 0: a system line; the text from byte 16 (GBK).
  Msg m = NewMsg(kChat);
  PutField(m, 16, 200, ToGbk(utf8));
  Broadcast(m);
}

}  // namespace server
