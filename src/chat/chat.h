// Chat messages (type 19 that are not prop messages).
#pragma once

#include "session/client.h"

namespace chat {

// Today it does nothing: showing, filtering and whispering chat lines come
// with the chat issue.
void ChatMsg(session::Client& c, const protocol::Msg& msg);

}  // namespace chat
