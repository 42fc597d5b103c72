#include "session/proxy.h"

namespace session {

void ConnectToSock5Server(Client&) {}
void Sock5Step(Client&) {}

}  // namespace session
