// The dispatcher: one switch on the message type. The main tick takes each
// message off the receive ring (TakeMessage) and hands it to Dispatch.
#pragma once

#include "state/client.h"

namespace protocol {

// Takes at most one complete message out of the receive ring and dispatches
// it. A type-21 message while the results are arriving stays first in the
// ring. Returns true when a complete message was waiting (dispatched or put
// back).
bool TakeMessage(state::Client& c);

// Takes the session token from every message but type 29, then routes the
// message by type. A failure inside one handler ends only that message's
// handling (the program's end still unwinds).
void Dispatch(state::Client& c, const Msg& msg);

// Type 1 (own seat, new game pending): the session effects before the deal.
void GameStart(state::Client& c, const Msg& msg);
// Type 9: collects the four result records of a game.
void ResultRecord(state::Client& c, const Msg& msg);

}  // namespace protocol
