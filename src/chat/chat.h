// Chat at the table: composing and sending lines (the chat box, the send
// button, quick replies), whispers started from an avatar, the Enter rate
// limit, received lines through the word filter onto the history window and
// the two-line ticker, and the two chat windows Talk and huifu.
#pragma once

#include <string>

#include "state/client.h"

namespace chat {

// Where a line comes from: Enter in Chat, the send button AnNiu(0), or a
// double-click in huifu.List1.
enum class ChatSource { Enter, SendButton, QuickReply };

// Composes a type-19 message and queues it. Enter and the send button take
// the text of Chat; a quick reply sends `phrase`.
void SendChatLine(state::Client& c, ChatSource source, const std::string& phrase = {});

// A type-19 message that is not a prop message (the dispatcher keeps those
// apart). Wire fields: 6 sender's seat mask (0 = system line), 9 = 1 play a
// voice, 11 whisper target's seat mask, 13 voice letter, 15 voice number,
// 16..215 the line (GBK, up to the first zero byte).
void OnChatMessage(state::Client& c, const protocol::Msg& msg);

// Removes every occurrence of each filter word, in list order,
// case-sensitive.
std::string FilterChat(std::string text);

// A click on Tou(p): the chat box starts "你对<nickname>说 ：".
void StartWhisper(state::Client& c, int p);

// The Enter rate limit's one-shot timer: Enter may send again.
void TimerChat_Timer(state::Client& c);

// Key handlers. Chat_KeyPress sees every character typed into the chat box
// (Enter 13 and Backspace 8 included) and may swallow it by setting it to 0.
void Chat_KeyPress(state::Client& c, int& ch);
// Alt then C (either order, nothing between) in Talk.Text1 hides Talk, on
// the table canvas Pic1 it shows Talk; any other key clears the pair.
void Text1_KeyDown(state::Client& c, int keyCode);
void Pic1_AltC(state::Client& c, int keyCode);

// Lbchat and AnNiu(1): open or close the history window.
void ToggleTalk(state::Client& c);
// imgword1 and imgword2: close the history window and open or close the
// quick-reply window.
void ToggleHuifu(state::Client& c);
// Opens a chat window: topmost, centred on the table window, then placed
// over the lower middle of the canvas.
void OpenChatWindow(state::Client& c, platform::ui::Form& form);

// Scrolls a history list as far down as it goes, so its last line shows.
void ScrollToEnd(platform::ui::ListBox& list);

// Installs the handlers of the chat widgets and windows (after the layout
// pass has created the table's control arrays).
void WireChat(state::Client& c);

}  // namespace chat
