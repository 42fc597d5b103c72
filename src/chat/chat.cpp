#include "chat/chat.h"

namespace chat {

void ChatMsg(session::Client&, const protocol::Msg&) {}

}  // namespace chat
