// Leaving the table without ending the program.
#pragma once

#include "state/client.h"

namespace table {

// Ends the client's presence at the table: tick and keep-alive stopped,
// connection closed, every panel, the settlement and record windows and the
// chat history emptied, the records file deleted, counters and the start
// button reset, the table window minimised. The caller decides what follows.
void LeaveTable(state::Client& c);

}  // namespace table
