// The dispatcher: one switch on the message type. The main tick calls it for
// each message taken from the receive ring.
#pragma once

#include "session/client.h"

namespace protocol {

// Takes the session token from every message but type 29, then routes the
// message by type. A failure inside one handler ends only that message's
// handling (the program's end still unwinds).
void Dispatch(session::Client& c, const Msg& msg);

// Type 1 (own seat, new game pending): the session effects before the deal.
void GameStart(session::Client& c, const Msg& msg);
// Type 9: collects the four result records of a game.
void ResultRecord(session::Client& c, const Msg& msg);

}  // namespace protocol
