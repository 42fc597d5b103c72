#include "table/seats.h"

namespace table {

int SeatIndex(int mask) {
  switch (mask) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

int Position(const session::Client& c, int mask) {
  const int s = SeatIndex(mask);
  const int own = SeatIndex(c.custom[0].seat);
  if (s < 0 || own < 0) return -1;
  return (s - own + 4) % 4;
}

}  // namespace table
