// Cards written the way a reader of the table would: "7s" seven of spades,
// "10h", "Qd", "Ac", "2s"; "sj" / "bj" the small and big joker; a trailing
// "*" marks a wild card ("9c*"). Identifiers are numbered in writing order so
// that equal cards stay distinguishable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/card.h"

namespace rules::test {

inline CardCode Card(std::string_view text, int id = 0) {
  bool wild = false;
  if (!text.empty() && text.back() == '*') {
    wild = true;
    text.remove_suffix(1);
  }
  if (text == "sj") return MakeCard(kSmallJoker, kDiamonds, wild, id);
  if (text == "bj") return MakeCard(kBigJoker, kDiamonds, wild, id);
  const char suit = text.back();
  const std::string_view r = text.substr(0, text.size() - 1);
  int rank = 0;
  if (r == "J")
    rank = kJack;
  else if (r == "Q")
    rank = kQueen;
  else if (r == "K")
    rank = kKing;
  else if (r == "A")
    rank = kAce;
  else if (r == "2")
    rank = kTwo;
  else
    rank = std::stoi(std::string(r));
  const int bit = suit == 'd' ? kDiamonds : suit == 'c' ? kClubs : suit == 'h' ? kHearts : kSpades;
  return MakeCard(rank, bit, wild, id);
}

inline std::vector<CardCode> Cards(std::initializer_list<std::string_view> texts) {
  std::vector<CardCode> out;
  int id = 1;
  for (auto t : texts) out.push_back(Card(t, id++));
  return out;
}

// Writes cards back in the same notation, for failure messages.
inline std::string Show(const std::vector<CardCode>& cards) {
  std::string s;
  for (CardCode c : cards) {
    if (!s.empty()) s += ' ';
    const int r = RankOf(c);
    if (r == kSmallJoker)
      s += "sj";
    else if (r == kBigJoker)
      s += "bj";
    else {
      s += std::string(RankName(r).empty() ? std::to_string(r) : std::string(RankName(r)));
      switch (SuitBitOf(c)) {
        case kDiamonds:
          s += 'd';
          break;
        case kClubs:
          s += 'c';
          break;
        case kHearts:
          s += 'h';
          break;
        case kSpades:
          s += 's';
          break;
        default:
          s += '?';
      }
    }
    if (IsWild(c)) s += '*';
  }
  return s;
}

}  // namespace rules::test
