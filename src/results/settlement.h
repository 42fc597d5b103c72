// The settlement of a game (ShowSettlement), run once per game after the
// fourth result record: the other hands face up, every player's lines in the
// settlement window, wealth, wins, losses, level titles and running totals,
// the window shown, the ready clock, the end sound and the records file.
#pragma once

#include <string>

#include "state/client.h"

namespace results {

// Seconds of the ready clock started by the settlement.
inline constexpr int kReadySeconds = 15;

// Result record fields (type 9), offsets into the 272 bytes.
namespace record {
inline constexpr int kSeat = 6;       // seat mask, low four bits
inline constexpr int kStake = 8;      // 32-bit big-endian, signed; slot 0 only
inline constexpr int kCurrency = 15;  // 1 = gold bars
inline constexpr int kCardCount = 16;
inline constexpr int kCards = 17;     // 4 bytes per card, least significant first
inline constexpr int kMaxCards = 11;  // card 10 ends on byte 60
inline constexpr int kRank = 60;
inline constexpr int kShowCards = 61;  // 亮牌 multiplier
inline constexpr int kResult = 62;     // 1 win, 2 loss
inline constexpr int kTotal = 63;      // 8-byte magnitude
inline constexpr int kFinal = 71;      // 8-byte magnitude
inline constexpr int kLevel = 79;      // 1..40
inline constexpr int kOneAgainstThree = 80;
inline constexpr int kCatchTwo = 82;
inline constexpr int kBlackAce1 = 83;
inline constexpr int kBlackAce2 = 84;
inline constexpr int kDraw = 85;
inline constexpr int kSubtotal = 103;  // 8-byte magnitude
inline constexpr int kSubtotalSign = 111;
inline constexpr int kBanner = 116;  // 20 bytes GBK; slot 0 only
inline constexpr int kBannerSize = 20;
inline constexpr int kCapped = 156;
}  // namespace record

// LevelTitle(level - 1): "第一级" ... "第四十级" for levels 1 to 40; "" for
// any other level (the caption is then left alone).
std::string LevelTitle(int level);

// The end sounds, relative to the program folder: a win of the local player
// (byte 62 = 1 in its record) plays the first, anything else the second.
inline constexpr const char* kWinSound = "\\..\\common\\pk\\sys121.wav";
inline constexpr const char* kEndSound = "\\..\\common\\pk\\sys150.wav";

// Every step runs even when an earlier one failed: a step that meets a
// missing widget or a value it cannot hold is skipped. A record whose seat
// is not one of the four masks adds nothing to any position; more than
// eleven cards in a record reveal the first eleven.
void ShowSettlement(state::Client& c);

}  // namespace results
