// Play legality against the table combination, and the ace call's answer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/card.h"
#include "rules/combination.h"

namespace rules {

// The table combination: the last combination played in the current trick.
struct TableCombo {
  static constexpr int kMaxCards = 27;
  int16_t type = kNone;  // `g_TableType`: type code, 0 = trick empty (the next player leads)
  int16_t count = 0;     // `g_TableCount`: its number of cards
  // `g_TableCards`: per card, in play-message order, rank * 256 + suit bit,
  // or for a wild card the rank it stands for * 256. Only entry 0 is compared.
  std::array<int32_t, kMaxCards> cards{};

  bool Leading() const { return type == kNone; }
  // Trick reset (play status 1, 9 or 10): the next player leads.
  void ResetTrick() { type = kNone; }
  // Sets the combination from a play with cards: its type, its count and the
  // first min(count, 27) entries (the rest are left as they were).
  void Set(int playType, std::span<const int32_t> entries);
  bool operator==(const TableCombo&) const = default;
};

// True for the play statuses (byte 15 of a play broadcast) that end the trick.
constexpr bool EndsTrick(int status) {
  return status == 1 || status == 9 || status == 10;
}

// The `g_TableCards` entry of one played card, from its play-message bytes:
// entry byte 0 (suit bit in the low four bits, the stood-for rank in the high
// four), the rank byte and the wild nibble. A wild card gives stood-for * 256,
// any other card rank * 256 + suit bit.
constexpr int32_t TableEntry(int byte0, int rank, int wildNibble) {
  return (wildNibble & 15) == 1 ? ((byte0 & 0xFF) / 16) * 256 : (rank & 0xFF) * 256 + (byte0 & 15);
}

// `CanBeat`(myRanks, myCount, myType, tableCards, tableCount, tableType).
// Same type: allowed exactly when the counts are equal and myRanks[0] is
// strictly above the rank of tableCards[0] ((entry / 256) mod 256). Different
// types: allowed exactly when myType >= 5 and myType > tableType (a triple
// beats singles, pairs and runs; a four beats those and triples; nothing
// beats a special play). Suits never decide. An empty myRanks (or table) with
// equal types is not allowed.
bool CanBeat(std::span<const int16_t> myRanks, int myCount, int myType, std::span<const int32_t> tableCards,
             int tableCount, int tableType);

// A play of reading k is allowed when the player leads or CanBeat says so.
bool IsAllowed(const Readings& r, int k, const TableCombo& table);

// True when some reading of a successful classification is allowed (the
// check PlaySelected and the reading-choice dialog apply, whichever reading
// the player then chooses). Returns the first allowed reading's index, or -1.
int FirstAllowedReading(const Readings& r, const TableCombo& table);

// The ace call's answer (message 3, bytes 11..13).
struct AceCallAnswer {
  uint8_t answer = 0;   // byte 11: 1 show, 2 decline
  uint8_t rank = 0;     // byte 12: 14 when showing with an ace as the last dealt card, else 0
  uint8_t suitBit = 0;  // byte 13: that ace's suit bit (code mod 16), else 0
  bool operator==(const AceCallAnswer&) const = default;
};

// `jiaoPai`(button): button 0 shows (answer 1; with `g_LastDealt` of rank 14
// also rank 14 and its suit bit, black or not: the server judges), button 1
// declines (answer 2). Any other button value declines too.
AceCallAnswer MakeAceCallAnswer(int button, CardCode lastDealt);

}  // namespace rules
