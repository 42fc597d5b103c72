// Seats and display positions. A seat travels as a one-bit mask 1, 2, 4 or
// 8; every per-seat widget and record is indexed by display position
// (SeatIndex(seat) - SeatIndex(own seat) + 4) mod 4, 0 being the local
// player at the bottom, 1 left, 2 opposite, 3 right.
#pragma once

#include <cstdint>

#include "session/client.h"

namespace table {

// 0-3 for the masks 1, 2, 4, 8; -1 for anything else (0 or several bits),
// which would never come down to 1 by halving.
int SeatIndex(int mask);

// Display position of a seat mask, or -1 when the mask or the own seat is
// not a single seat bit: such a message changes nothing that needs a seat.
int Position(const session::Client& c, int mask);

}  // namespace table
