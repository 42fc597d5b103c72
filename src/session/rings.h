// Transport of the 272-byte protocol: the receive ring filled by the socket's
// DataArrival event, the framing step that takes one message per main tick,
// the send ring filled by SendMsg and emptied one message per tick by
// SendPump, and the two session resets.
#pragma once

#include <span>

#include "state/client.h"

namespace session {

using protocol::Msg;
using state::Client;

// Bytes waiting in the receive ring / send ring.
int RecvHeld(const Client& c);
int SendHeld(const Client& c);

// Appends bytes of the game protocol to the receive ring (DataArrival, and
// what followed the proxy's CONNECT reply). A full ring restores the lobby
// and ends the program.
void ReceiveBytes(Client& c, std::span<const uint8_t> data);
// DataArrival: appends every arrived byte to the receive ring (or, during
// the SOCKS5 negotiation, to the proxy buffer). A full ring restores the
// lobby and ends the program.
void Winsock1_DataArrival(Client& c, int bytesTotal);
// The peer closed: only close our side; the main tick notices the state.
void Winsock1_Close(Client& c);

// Queues a message (stamped with the session token; chat text encoded into
// GBK). Never writes to the socket. Returns false when nothing was queued.
bool SendMsg(Client& c, Msg& msg);
// Writes at most one queued message to the socket.
void SendPump(Client& c);

// Empties both rings (start-up, a new connection, leaving the table).
void ResetRings(Client& c);
// The table's full reset (start button, ready clock): hands and counters
// cleared, both rings restarted at index 0 with what they still hold moved
// to the front, so that messages of the live connection that arrived or
// were queued before the reset are neither lost nor cut out of their frame.
void ResetSession(Client& c);
void ResetTable(Client& c);

}  // namespace session
