/*
 * Gives a seat mask's display position, counted from the client's own seat.
 */
#include "table/seats.h"

namespace table {

int Position(const state::Client& c, int mask) {
  const int s = protocol::SeatOfMask(mask);
  const int own = protocol::SeatOfMask(c.custom[0].seat);
  if (s < 0 || own < 0) return -1;
  return (s - own + 4) % 4;
}

}  // namespace table
