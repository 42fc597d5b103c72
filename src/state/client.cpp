/*
 * Unhooks the socket's arrival and close handlers on destruction and rounds design coordinates by
 * the layout scale.
 */
#include "state/client.h"

#include <cmath>

namespace state {

Client::~Client() {
  Winsock1.OnDataArrival({});
  Winsock1.OnClose({});
}

int ScaleX(const Client& c, double v) {
  return static_cast<int>(std::lround(v * c.g_ScaleX));
}
int ScaleY(const Client& c, double v) {
  return static_cast<int>(std::lround(v * c.g_ScaleY));
}

}  // namespace state
