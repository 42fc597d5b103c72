// A seat travels as a one-bit mask 1, 2, 4 or 8 (in the low four bits of a
// byte). The client, the reference server and the prop plug-in all turn such
// a mask into a seat number with this one function; rules::SeatIndex, the
// halving count, is another thing (it also reads suit bits and gives 0 for 0).
#pragma once

namespace protocol {

// 0-3 for the masks 1, 2, 4, 8; -1 for anything else (0, or several bits).
constexpr int SeatOfMask(int mask) {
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

}  // namespace protocol
