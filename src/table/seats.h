// Seats and display positions. A seat travels as a one-bit mask 1, 2, 4 or
// 8; every per-seat widget and record is indexed by display position
// (SeatOfMask(seat) - SeatOfMask(own seat) + 4) mod 4, 0 being the local
// player at the bottom, 1 left, 2 opposite, 3 right.
#pragma once

#include <cstdint>

#include "state/client.h"
#include "wire/seat_mask.h"

namespace table {

// Display position of a seat mask, or -1 when the mask or the own seat is
// not a single seat bit: such a message changes nothing that needs a seat.
int Position(const state::Client& c, int mask);

}  // namespace table
