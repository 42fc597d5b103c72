// Shared pieces of the server's table tests: a recording outbox, card
// shorthands and message builders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rules/card.h"
#include "server/engine/bot.h"
#include "server/engine/table.h"

namespace servertest {

using rules::CardCode;
using server::Msg;

struct Sent {
  int seat;
  Msg m;
};

struct Recorder : server::Outbox {
  std::vector<Sent> sent;
  std::vector<std::string> logs;
  std::vector<int> released;
  void Deliver(int, int seat, const Msg& m) override { sent.push_back({seat, m}); }
  void Log(const std::string& line) override { logs.push_back(line); }
  void SeatReleased(int, int seat) override { released.push_back(seat); }

  std::vector<Msg> To(int seat, int type) const {
    std::vector<Msg> out;
    for (const auto& s : sent)
      if (s.seat == seat && s.m[3] == type) out.push_back(s.m);
    return out;
  }
  void Clear() { sent.clear(); }
};

// A card of a preset hand: jokers carry the wild flag, as the deck deals them.
inline CardCode C(int rank, int suit) {
  return rules::MakeCard(rank, suit, rank >= rules::kSmallJoker);
}

inline std::shared_ptr<server::Player> Human(const std::string& name, uint64_t gold = 50000) {
  auto p = std::make_shared<server::Player>();
  p->name = name;
  p->nickname = name;
  p->gold = gold;
  return p;
}

inline Msg Ready(int seat) {
  Msg m = server::NewMsg(server::kTableNotice);
  m[6] = server::SeatMask(seat);
  m[15] = 1;
  return m;
}

// The play message a client would send for the given held cards (found by
// rank and suit in the seat's hand).
inline Msg PlayOf(const server::Table& t, int seat, std::vector<CardCode> cards) {
  const auto& hand = t.seat(seat).hand;
  rules::HandMask mask = 0;
  for (CardCode c : cards)
    for (size_t j = 0; j < hand.size(); ++j)
      if (rules::RankOf(hand[j]) == rules::RankOf(c) && rules::SuitBitOf(hand[j]) == rules::SuitBitOf(c) &&
          !rules::Has(mask, static_cast<int>(j))) {
        mask |= rules::Bit(static_cast<int>(j));
        break;
      }
  // Allowed on the table if it can be; otherwise the message a careless
  // client would send anyway (built as if leading), for refusal tests.
  auto m = server::bot::BuildPlay(hand, mask, t.combo(), seat);
  if (!m) m = server::bot::BuildPlay(hand, mask, rules::TableCombo{}, seat);
  return m ? *m : server::bot::BuildPass(seat);
}

}  // namespace servertest
