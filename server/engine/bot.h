// The bots' decisions and the play messages they (and the server, when it
// plays for an absent player) send. A bot's play is built exactly as a table
// client builds one: the raised cards are collected, classified, arranged and
// written into a type-7 message, which then goes through the same checks as
// a client's message.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "rules/card.h"
#include "rules/legality.h"
#include "rules/play.h"
#include "server/engine/wire.h"

namespace server::bot {

// The type-7 play message for the cards of `hand` raised in `mask`, with the
// first reading allowed on `table` (reading 0 when leading); nullopt when the
// raised cards make no allowed combination.
std::optional<Msg> BuildPlay(std::span<const rules::CardCode> hand, rules::HandMask mask,
                             const rules::TableCombo& table, int seat);
// The type-7 pass message.
Msg BuildPass(int seat);
// The type-3 call answer: 1 shows (with the shown ace in bytes 12-13), 2 declines.
Msg BuildCall(int seat, bool show, int aceSuitBit);

// What a bot sees when it is its turn.
struct View {
  int seat = 0;
  std::span<const rules::CardCode> hand;  // in the client's hand order (rules::SortHand)
  rules::TableCombo table;
  int lastPlayer = -1;  // seat of the table combination, -1 when leading
  std::array<int, 4> cardsLeft{};
  std::array<bool, 4> knownPartner{};  // seats the bot knows to be on its side
};

// The bot's move: a play or a pass (never a pass when leading).
Msg ChoosePlay(const View& v);
// The lead the server plays for an absent player: the leading hint's group,
// or the lowest card when the hint finds none.
Msg AutoLead(int seat, std::span<const rules::CardCode> hand);

// Whether a bot holding `hand` shows its black ace (a strong hand shows; a
// player holding both black aces keeps quiet).
bool WantsToShow(std::span<const rules::CardCode> hand);

}  // namespace server::bot
