#include "chat/chat.h"

#include <cctype>

#include <array>
#include <cmath>
#include <string_view>

#include "chat/wrap.h"
#include "dialogs/window_services.h"
#include "media/table_sounds.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "session/rings.h"
#include "table/seats.h"

namespace chat {

using state::Client;
namespace ui = platform::ui;

namespace {

constexpr uint8_t kChatType = 19;
// A received line is read from byte 16 and never past byte 215.
constexpr size_t kTextOffset = 16;
constexpr size_t kTextBytes = 200;
// The ticker shows the first 45 characters of a line.
constexpr int kTickerChars = 45;
// History lines beyond which the next key in the chat box empties it.
constexpr int kHistoryLimit = 100;
// A damaged "num" in chat.txt cannot make the list read without end.
constexpr long kMaxQuickReplies = 200;
constexpr int kChatBlinks = 8;
constexpr int kKeyC = 'C';

// Removed from received players' lines, in this order, case-sensitive:
// ordinary insults and obscenities in Chinese and English, words about sex
// and pornography, and the spam phrases that sell gold or contacts at game
// tables. A longer form comes before its shorter form, so that the whole
// of it goes and not just its tail.
constexpr std::array<std::string_view, 15> kFilterWords = {
    "他妈的", "妈的", "傻逼", "王八蛋", "混蛋",       "贱人",   "色情", "黄片",
    "约炮",   "fuck", "shit", "加微信", "免费送金币", "刷金币", "代练",
};

std::string_view TrimSpaces(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The text without its first n characters.
std::string DropChars(const std::string& s, int n) {
  return s.substr(platform::FirstChars(s, n).size());
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The sender's voice prefix (voice folder + "v" + voice1 + voice2 + sex +
// voiceNo), then the letter of byte 13, the number of byte 15 and ".wav".
// The pieces come from the server: a prefix or letter outside
// [0-9A-Za-z_] makes no file name, and then nothing plays.
void PlayChatVoice(Client& c, int d, uint8_t letter, uint8_t number) {
  const std::string prefix = media::VoicePrefix(c, d);
  const bool plainLetter = std::isalnum(letter) || letter == '_';
  if (prefix.empty() || !plainLetter) return;
  media::PlayEffect(c, prefix + static_cast<char>(letter) + std::to_string(number) + ".wav");
}

void EnterPressed(Client& c) {
  // Spectators cannot chat from the keyboard.
  if (c.g_bWatch) return;
  ChatState& st = c.chat;
  if (st.g_bChatReady) {
    st.g_bChatReady = false;
    c.MainForm.TimerChat.SetEnabled(true);
    SendChatLine(c, ChatSource::Enter);
    return;
  }
  ui::TextBox& box = *c.MainForm.Chat;
  if (box.Text().empty()) return;
  c.Talk.Text1->AddItem("（发送消息太快！）");
  box.SetText("");
  ScrollToEnd(*c.Talk.Text1);
}

// Backspace with the caret inside the whisper prefix: only what was typed
// after the prefix stays, and the line becomes public again.
void CancelWhisper(Client& c) {
  ChatState& st = c.chat;
  ui::TextBox& box = *c.MainForm.Chat;
  const std::string remembered = box.Text();
  box.SetText(DropChars(remembered, platform::CharCount(st.g_strWhisperPrefix)));
  st.g_strWhisperPrefix.clear();
  st.g_nWhisperSeat = 0;
  box.SetSelStart(platform::CharCount(box.Text()));
}

// Records Alt and C; true when both came one after the other.
bool AltThenC(Client& c, int keyCode) {
  ChatState& st = c.chat;
  if (keyCode == ui::key::kMenu) {
    st.altPressed = true;
  } else if (keyCode == kKeyC) {
    st.cPressed = true;
  } else {
    st.altPressed = st.cPressed = false;
    return false;
  }
  if (!st.altPressed || !st.cPressed) return false;
  st.altPressed = st.cPressed = false;
  return true;
}

// The leading whole number of a text, as the profile's numbers are read
// ("12" and "12 phrases" give 12, anything else 0).
long LeadingNumber(const std::string& s) {
  long n = 0;
  size_t i = s.find_first_not_of(' ');
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > kMaxQuickReplies) return kMaxQuickReplies;
  }
  return n;
}

// huifu's load: the phrases of chat.txt in the program folder, section
// "chat", "num" then "1".."num"; a missing file leaves the list empty.
void LoadQuickReplies(Client& c) {
  ui::ListBox& list = *c.huifu.List1;
  list.Clear();
  platform::classIniFile ini;
  ini.SetIniPath(c.services.files.shipped, "\\chat.txt");
  const long n = LeadingNumber(ini.GetIniKey("chat", "num"));
  for (long i = 1; i <= n; ++i) list.AddItem(ini.GetIniKey("chat", std::to_string(i)));
  list.SetVisible(true);
  list.ZOrder(0);
}

void QuickReplyChosen(Client& c) {
  const ui::ListBox& list = *c.huifu.List1;
  SendChatLine(c, ChatSource::QuickReply, list.List(list.ListIndex()));
}

}  // namespace

void SendChatLine(Client& c, ChatSource source, const std::string& phrase) {
  ChatState& st = c.chat;
  ui::TextBox& box = *c.MainForm.Chat;
  protocol::Msg msg{};
  msg[3] = kChatType;
  msg[6] = c.custom[0].seat;
  const std::string boxText = box.Text();
  std::string text;
  if (source == ChatSource::QuickReply) {
    // A double-click beside the phrases picks none.
    if (phrase.empty()) return;
    text = phrase;
  } else {
    if (source == ChatSource::SendButton) box.SetText("");
    if (boxText.empty() || TrimSpaces(boxText) == st.g_strWhisperPrefix) return;
    text = boxText;
  }
  const std::string& prefix = st.g_strWhisperPrefix;
  if (!prefix.empty() && boxText.find(prefix) != std::string::npos) {
    if (source != ChatSource::QuickReply) text = DropChars(boxText, platform::CharCount(prefix));
    msg[11] = st.g_nWhisperSeat;
    if (st.g_nWhisperSeat == 0) text = c.userinfo[0].nickname + DropChars(prefix, 1) + text;
  } else {
    text = c.userinfo[0].nickname + "说道： " + text;
  }
  st.g_strWhisperPrefix.clear();
  box.SetText("");
  // The send routine writes it from byte 16, cut to 100 characters.
  c.g_strChatText = text;
  session::SendMsg(c, msg);
  if (source == ChatSource::QuickReply) c.huifu.form.Hide();
}

std::string FilterChat(std::string text) {
  for (std::string_view word : kFilterWords) {
    // Again until none is left: taking a word out of the middle of another
    // must not join the two halves into a new one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word))
      text.erase(at, word.size());
  }
  return text;
}

void OnChatMessage(Client& c, const protocol::Msg& msg) {
  const std::string text = platform::ReadGbkField(msg, kTextOffset, kTextBytes);
  const int sender = msg[6] & 0x0F;
  std::string line;
  int d = -1;
  if (sender == 0) {
    // A system line: neither filtered nor announced.
    line = text;
  } else {
    d = table::Position(c, sender);
    // A seat that is no single seat bit names nobody at this table.
    if (d < 0) return;
    const std::string& own = c.userinfo[0].nickname;
    if (msg[11] != 0) {
      const int m = table::Position(c, msg[11] & 0x0F);
      if (m < 0) return;
      line = c.userinfo[d].nickname + "对" + c.userinfo[m].nickname + "说道： " + text;
      if (d == 0 || m == 0) ReplaceAll(line, own, "你");
    } else {
      line = text;
      if (d == 0) ReplaceAll(line, own, "你");
    }
    if (msg[9] == 1 && d != 0) PlayChatVoice(c, d, msg[13], msg[15]);
    line = FilterChat(std::move(line));
  }
  if (line.empty()) return;
  WrapToList(*c.Talk.Text1, line, kWrapColumns);
  ScrollToEnd(*c.Talk.Text1);
  PushTicker(c, platform::FirstChars(line, kTickerChars));
  // Only other players' lines blink the history button.
  if (d > 0) {
    c.tableUi.g_nBlinkCount = kChatBlinks;
    c.Blink_Flag = true;
    c.tickCount[3] = 0;
  }
}

void StartWhisper(Client& c, int p) {
  if (!c.g_bSeated || p < 1 || p > 3 || c.userinfo[p].nickname.empty()) return;
  ChatState& st = c.chat;
  ui::TextBox& box = *c.MainForm.Chat;
  std::string kept = box.Text();
  if (!st.g_strWhisperPrefix.empty() && kept.find(st.g_strWhisperPrefix) != std::string::npos)
    kept = DropChars(kept, platform::CharCount(st.g_strWhisperPrefix));
  st.g_nWhisperSeat = c.custom[p].seat;
  st.g_strWhisperPrefix = "你对" + c.userinfo[p].nickname + "说 ：";
  box.SetText(st.g_strWhisperPrefix + kept);
  box.SetSelStart(platform::CharCount(box.Text()));
  box.SetFocus();
}

void TimerChat_Timer(Client& c) {
  c.MainForm.TimerChat.SetEnabled(false);
  c.chat.g_bChatReady = true;
}

void Chat_KeyPress(Client& c, int& ch) {
  if (c.Talk.Text1->ListCount() > kHistoryLimit) c.Talk.Text1->Clear();
  if (ch == ui::key::kReturn) {
    ch = 0;
    EnterPressed(c);
    return;
  }
  const ChatState& st = c.chat;
  if (ch == ui::key::kBack && !st.g_strWhisperPrefix.empty() &&
      c.MainForm.Chat->SelStart() <= platform::CharCount(st.g_strWhisperPrefix)) {
    ch = 0;
    CancelWhisper(c);
  }
}

void Text1_KeyDown(Client& c, int keyCode) {
  if (AltThenC(c, keyCode)) c.Talk.form.Hide();
}

void Pic1_AltC(Client& c, int keyCode) {
  if (AltThenC(c, keyCode)) OpenChatWindow(c, c.Talk.form);
}

void OpenChatWindow(Client& c, ui::Form& form) {
  dialogs::CentreAndFloat(c, form);
  const ui::Form& t = c.MainForm.form;
  const ui::Canvas& pic = *c.MainForm.Pic1;
  double left = 0, top = 0;
  if (c.g_ScaleX == 1.0f) {
    left = t.Left() + pic.Left() + 0.3 * pic.Width();
    top = t.Top() + pic.Top() + 0.672 * pic.Height();
  } else {
    left = t.Left() + pic.Left() + (&form == &c.Talk.form ? 0.22 : 0.27) * t.Width();
    top = t.Top() + pic.Top() + 0.6 * t.Height();
  }
  form.Move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
  form.Show();
  form.BringToFront();
}

void ToggleTalk(Client& c) {
  if (c.Talk.form.Visible())
    c.Talk.form.Hide();
  else
    OpenChatWindow(c, c.Talk.form);
}

void ToggleHuifu(Client& c) {
  if (c.Talk.form.Visible()) c.Talk.form.Hide();
  ui::Form& form = c.huifu.form;
  if (form.Visible()) {
    form.Hide();
    return;
  }
  OpenChatWindow(c, form);
  ui::ListBox& list = *c.huifu.List1;
  if (!list.Visible()) {
    form.Hide();
    return;
  }
  list.ZOrder(0);
}

void ScrollToEnd(ui::ListBox& list) {
  list.SetTopIndex(std::max(0, list.ListCount() - std::max(1, list.VisibleRows())));
}

void WireChat(Client& c) {
  table::MainForm& f = c.MainForm;
  f.TimerChat.OnTimer([&c] { TimerChat_Timer(c); });
  f.Chat->on_key_press = [&c](int& ch) { Chat_KeyPress(c, ch); };
  f.Chat->on_got_focus = [&c] { c.tableUi.g_bChatFocus = true; };
  f.Chat->on_lost_focus = [&c] { c.tableUi.g_bChatFocus = false; };
  f.AnNiu[0]->on_click = [&c] { SendChatLine(c, ChatSource::SendButton); };
  f.AnNiu[1]->on_click = [&c] { ToggleTalk(c); };
  f.Lbchat->on_click = [&c] { ToggleTalk(c); };
  f.imgword1->on_click = [&c] { ToggleHuifu(c); };
  f.imgword2->on_click = [&c] { ToggleHuifu(c); };
  for (int p = 1; p <= 3; ++p) f.Tou[p]->on_click = [&c, p] { StartWhisper(c, p); };

  TalkForm& talk = c.Talk;
  if (c.services.loadDesignPicture)
    if (auto pic = c.services.loadDesignPicture("Talk")) talk.form.SetPicture(pic);
  talk.Label1->on_click = [&talk] { talk.form.Hide(); };
  talk.Text1->on_key_down = [&c](int& key, int) { Text1_KeyDown(c, key); };

  HuifuForm& huifu = c.huifu;
  if (c.services.loadDesignPicture)
    if (auto pic = c.services.loadDesignPicture("huifu")) huifu.form.SetPicture(pic);
  huifu.Label1->on_click = [&huifu] { huifu.form.Hide(); };
  huifu.form.on_load = [&c] { LoadQuickReplies(c); };
  huifu.List1->on_dbl_click = [&c] { QuickReplyChosen(c); };
}

}  // namespace chat
