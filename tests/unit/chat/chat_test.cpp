// Chat at a seated table on the virtual clock: lines composed from the chat
// box, the send button and the quick replies (the bytes that leave), the
// Enter rate limit, whispers started from an avatar and cancelled with
// Backspace, received lines on the history and the ticker, the filter, the
// voice, the two chat windows and the quick-reply file.
#include "chat/chat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/text.h"
#include "protocol/dispatch.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A chat message as the server relays it.
Msg ChatIn(uint8_t sender, const std::string& text, uint8_t target = 0) {
  Msg m = Make(19, sender);
  m[11] = target;
  PutGbk(m, 16, 200, text);
  return m;
}

// Alice in seat 1 (position 0); Bob in seat 2 (position 1, left), Carol in
// seat 4 (position 2, opposite), Dave in seat 8 (position 3, right).
class ChatTest : public ::testing::Test {
 public:
  explicit ChatTest(ui::Size screen = {1024, 768}) : t(screen) {}
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    t.socket.TakeSent();
  }
  state::Client& c() { return t.c(); }
  table::MainForm& f() { return t.c().MainForm; }

  void Seat() {
    protocol::Dispatch(c(), LoginReply(1));
    const std::pair<uint8_t, const char*> players[] = {{1, "Alice"}, {2, "Bob"}, {4, "Carol"}, {8, "Dave"}};
    for (auto [seat, nick] : players)
      protocol::Dispatch(c(), Player{.ownSeat = 1, .seat = seat, .account = nick, .nickname = nick}.Build());
    ASSERT_EQ(c().userinfo[1].nickname, "Bob");
    ASSERT_EQ(c().userinfo[3].nickname, "Dave");
    c().Talk.Text1->Clear();
    f().Chat->SetText("");
  }

  // Typing into the chat box as the input method delivers text.
  void Type(const std::string& text) {
    f().Chat->SetFocus();
    c().desktop.TextInput(f().form, text);
  }
  void Key(int keyCode, int shift = 0) {
    c().desktop.KeyDown(f().form, keyCode, shift);
    c().desktop.KeyUp(f().form, keyCode, shift);
  }
  void Enter() {
    f().Chat->SetFocus();
    Key(ui::key::kReturn);
  }
  void Click(ui::Widget* w) { c().desktop.ClickWidget(*w); }

  // The chat messages written to the socket since the last call.
  std::vector<Msg> SentChat() {
    EXPECT_FALSE(t.Ticks(3).has_value());
    std::vector<uint8_t> bytes = t.socket.TakeSent();
    std::vector<Msg> out;
    for (size_t at = 0; at + 272 <= bytes.size(); at += 272) {
      Msg m{};
      std::copy(bytes.begin() + at, bytes.begin() + at + 272, m.begin());
      if (m[3] == 19) out.push_back(m);
    }
    return out;
  }

  std::vector<std::string> History() { return c().Talk.Text1->Items(); }

  TestClient t;
};

// The text field of a sent chat message, as GBK bytes up to the first zero.
std::string SentBytes(const Msg& m) {
  return platform::ReadByteField(m, 16, 256);
}

struct SendCase {
  const char* name;
  std::function<void(ChatTest&)> act;
  std::string text;  // UTF-8; empty: nothing is sent
  uint8_t byte11 = 0;
};

class ChatSendTest : public ChatTest {};

TEST_F(ChatSendTest, EachSourceSendsTheComposedLine) {
  Seat();
  auto whisperTo = [](int p, const std::string& typed) {
    return [p, typed](ChatTest& s) {
      chat::StartWhisper(s.c(), p);
      s.Type(typed);
      s.Enter();
    };
  };
  const std::string a101 = Repeat("a", 101);
  const std::vector<SendCase> cases = {
      {"Enter sends a public line",
       [](ChatTest& s) {
         s.Type("你好");
         s.Enter();
       },
       "Alice说道： 你好"},
      {"empty box sends nothing", [](ChatTest& s) { s.Enter(); }, ""},
      {"blanks only send nothing",
       [](ChatTest& s) {
         s.Type("   ");
         s.Enter();
       },
       ""},
      {"a whisper of two letters sends only them", whisperTo(1, "ok"), "ok", 2},
      {"the bare prefix sends nothing", whisperTo(3, ""), ""},
      {"the prefix and blanks send nothing", whisperTo(3, "  "), ""},
      {"101 characters are cut to 100",
       [&](ChatTest& s) {
         chat::StartWhisper(s.c(), 2);
         s.f().Chat->SetText(s.f().Chat->Text() + a101);
         s.Enter();
       },
       Repeat("a", 100), 4},
      {"a double-byte 100th character is sent whole",
       [&](ChatTest& s) {
         chat::StartWhisper(s.c(), 2);
         s.f().Chat->SetText(s.f().Chat->Text() + Repeat("a", 99) + "中文");
         s.Enter();
       },
       Repeat("a", 99) + "中", 4},
      {"the send button sends the box",
       [](ChatTest& s) {
         s.Type("hi");
         s.Click(s.f().AnNiu[0]);
       },
       "Alice说道： hi"},
      {"the send button with the bare prefix clears the box and sends nothing",
       [](ChatTest& s) {
         chat::StartWhisper(s.c(), 1);
         s.Click(s.f().AnNiu[0]);
         EXPECT_EQ(s.f().Chat->Text(), "");
       },
       ""},
      {"a quick reply is a public line",
       [](ChatTest& s) { chat::SendChatLine(s.c(), chat::ChatSource::QuickReply, "再来一局吧！"); },
       "Alice说道： 再来一局吧！"},
      {"a quick reply during a whisper goes to the target",
       [](ChatTest& s) {
         chat::StartWhisper(s.c(), 3);
         chat::SendChatLine(s.c(), chat::ChatSource::QuickReply, "谢谢搭档！");
       },
       "谢谢搭档！", 8},
      {"a prefix without a seat is said in public",
       [](ChatTest& s) {
         chat::StartWhisper(s.c(), 1);
         s.c().chat.g_nWhisperSeat = 0;
         s.Type("hi");
         s.Enter();
       },
       "Alice对Bob说 ：hi"},
  };
  for (const SendCase& k : cases) {
    SCOPED_TRACE(k.name);
    ChatTest& s = *this;
    s.c().chat = {};
    s.f().Chat->SetText("");
    ASSERT_FALSE(t.Advance(1000).has_value());  // the rate limit of the last case is over
    k.act(s);
    const std::vector<Msg> sent = SentChat();
    if (k.text.empty()) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    const Msg& m = sent[0];
    const std::string gbk = platform::Utf8ToGbk(k.text);
    EXPECT_EQ(SentBytes(m), gbk);
    EXPECT_EQ(m[6], 1);
    EXPECT_EQ(m[11], k.byte11);
    for (size_t i = 16 + gbk.size(); i < 272; ++i) {
      if (i == 260 || i == 261) continue;  // the session token
      ASSERT_EQ(m[i], 0) << i;
    }
    EXPECT_EQ(f().Chat->Text(), "");
    EXPECT_EQ(c().chat.g_strWhisperPrefix, "");
  }
}

TEST_F(ChatSendTest, TheWhisperTargetOutlivesTheSentLineButTheNextLineIsPublic) {
  Seat();
  chat::StartWhisper(c(), 1);
  Type("ok");
  Enter();
  ASSERT_FALSE(t.Advance(800).has_value());
  Type("all");
  Enter();
  const auto sent = SentChat();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1][11], 0);
  EXPECT_EQ(SentBytes(sent[1]), platform::Utf8ToGbk("Alice说道： all"));
  EXPECT_EQ(c().chat.g_nWhisperSeat, 2);
}

TEST_F(ChatSendTest, TwoEntersWithin800MsSendOnceAndWarnInTheHistory) {
  Seat();
  Type("one");
  Enter();
  ASSERT_FALSE(t.Advance(400).has_value());
  Type("two");
  Enter();
  EXPECT_EQ(f().Chat->Text(), "");
  EXPECT_EQ(History(), std::vector<std::string>{"（发送消息太快！）"});
  // The send button is not limited.
  Type("button");
  Click(f().AnNiu[0]);
  auto sent = SentChat();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(SentBytes(sent[0]), platform::Utf8ToGbk("Alice说道： one"));
  EXPECT_EQ(SentBytes(sent[1]), platform::Utf8ToGbk("Alice说道： button"));
  // An empty box during the limit adds nothing.
  Enter();
  EXPECT_EQ(History().size(), 1u);
  // 800 ms after the first Enter it may send again.
  ASSERT_FALSE(t.Advance(800).has_value());
  EXPECT_FALSE(f().TimerChat.Enabled());
  Type("three");
  Enter();
  sent = SentChat();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(SentBytes(sent[0]), platform::Utf8ToGbk("Alice说道： three"));
}

TEST_F(ChatSendTest, SpectatorsCannotSendWithEnterButWithTheButton) {
  Seat();
  c().g_bWatch = true;
  Type("hello");
  Enter();
  EXPECT_TRUE(SentChat().empty());
  EXPECT_EQ(f().Chat->Text(), "hello");
  Click(f().AnNiu[0]);
  EXPECT_EQ(SentChat().size(), 1u);
}

TEST_F(ChatTest, AvatarClickStartsAWhisperAndBackspaceAtThePrefixCancelsIt) {
  // Before the table login was accepted an avatar starts nothing.
  Click(f().Tou[1]);
  EXPECT_EQ(f().Chat->Text(), "");
  Seat();
  Type("ab");
  Click(f().Tou[1]);
  const std::string bob = "你对Bob说 ：";
  EXPECT_EQ(f().Chat->Text(), bob + "ab");
  EXPECT_EQ(f().Chat->SelStart(), platform::CharCount(bob + "ab"));
  EXPECT_EQ(c().chat.g_nWhisperSeat, 2);
  EXPECT_TRUE(f().Chat->HasFocus());
  EXPECT_TRUE(c().tableUi.g_bChatFocus);
  // Another avatar replaces the prefix and keeps what was typed.
  Click(f().Tou[3]);
  const std::string dave = "你对Dave说 ：";
  EXPECT_EQ(f().Chat->Text(), dave + "ab");
  EXPECT_EQ(c().chat.g_nWhisperSeat, 8);
  // Backspace after the typed text deletes a letter.
  Key(ui::key::kBack);
  EXPECT_EQ(f().Chat->Text(), dave + "a");
  EXPECT_EQ(c().chat.g_strWhisperPrefix, dave);
  Type("b");
  // Backspace with the caret at the end of the prefix cancels the whisper.
  f().Chat->SetSelStart(platform::CharCount(dave));
  Key(ui::key::kBack);
  EXPECT_EQ(f().Chat->Text(), "ab");
  EXPECT_EQ(f().Chat->SelStart(), 2);
  EXPECT_EQ(c().chat.g_strWhisperPrefix, "");
  EXPECT_EQ(c().chat.g_nWhisperSeat, 0);
  // With the caret at the box's start it cancels too, and the next letter
  // stays.
  Click(f().Tou[2]);
  f().Chat->SetSelStart(0);
  Key(ui::key::kBack);
  Type("c");
  EXPECT_EQ(f().Chat->Text(), "abc");
  // The local avatar and an empty seat start nothing.
  c().userinfo[3].nickname.clear();
  Click(f().Tou[3]);
  Click(f().Tou[0]);
  EXPECT_EQ(f().Chat->Text(), "abc");
}

struct ReceiveCase {
  const char* name;
  Msg msg;
  std::vector<std::string> history;  // empty: the line is dropped
  bool blink = false;
};

TEST_F(ChatTest, ReceivedLinesOnTheHistoryAndTheTicker) {
  Seat();
  const std::string a60 = Repeat("x", 60);
  Msg full = Make(19, 2);
  for (int i = 16; i < 272; ++i) full[i] = 'q';
  const std::vector<ReceiveCase> cases = {
      {"another player's public line", ChatIn(2, "Bob说道： 你好"), {"Bob说道： 你好"}, true},
      {"one's own public line comes back with 你", ChatIn(1, "Alice说道： hi"), {"你说道： hi"}},
      {"a whisper to the local player", ChatIn(2, "ok", 1), {"Bob对你说道： ok"}, true},
      {"the local player's whisper comes back", ChatIn(1, "ok", 8), {"你对Dave说道： ok"}},
      {"a whisper between two others", ChatIn(4, "ok", 2), {"Carol对Bob说道： ok"}, true},
      {"a system line is neither filtered nor blinks", ChatIn(0, "傻逼 fuck"), {"傻逼 fuck"}},
      {"players' lines are filtered", ChatIn(8, "Dave说道： 你他妈的fuck好"), {"Dave说道： 你好"}, true},
      {"60 single-byte characters wrap 45 + blank + 15",
       ChatIn(0, a60),
       {a60.substr(0, 45), " " + a60.substr(45)}},
      {"double-byte text wraps by columns",
       ChatIn(0, Repeat("中", 30)),
       {Repeat("中", 23), " " + Repeat("中", 7)}},
      {"text is never read past byte 215",
       full,
       {Repeat("q", 45), " " + Repeat("q", 43), " " + Repeat("q", 44), " " + Repeat("q", 44),
        " " + Repeat("q", 24)},
       true},
      {"a sender that is no seat", ChatIn(3, "x"), {}},
      {"a whisper to no seat", ChatIn(2, "x", 0x30), {}},
  };
  for (const ReceiveCase& k : cases) {
    SCOPED_TRACE(k.name);
    c().Talk.Text1->Clear();
    f().Sysmsg[0]->Clear();
    f().Sysmsg[1]->Clear();
    c().Blink_Flag = false;
    c().tableUi.g_nBlinkCount = 0;
    protocol::Dispatch(c(), k.msg);
    EXPECT_EQ(History(), k.history);
    if (k.history.empty()) {
      EXPECT_TRUE(f().Sysmsg[0]->Items().empty());
      continue;
    }
    std::string whole = k.history[0];
    for (size_t i = 1; i < k.history.size(); ++i) whole += k.history[i].substr(1);
    EXPECT_EQ(f().Sysmsg[0]->Items(), std::vector<std::string>{platform::FirstChars(whole, 45)});
    EXPECT_EQ(c().Blink_Flag, k.blink);
    EXPECT_EQ(c().tableUi.g_nBlinkCount, k.blink ? 8 : 0);
  }
}

TEST_F(ChatTest, TheTickerKeepsTheLastTwoLinesAndTheHistoryScrollsToItsEnd) {
  Seat();
  // After the login both ticker lines hold the welcome texts.
  ASSERT_FALSE(f().Sysmsg[1]->Items().empty());
  for (int i = 0; i < 20; ++i) protocol::Dispatch(c(), ChatIn(2, "Bob说道： " + std::to_string(i)));
  EXPECT_EQ(f().Sysmsg[0]->Items(), std::vector<std::string>{"Bob说道： 18"});
  EXPECT_EQ(f().Sysmsg[1]->Items(), std::vector<std::string>{"Bob说道： 19"});
  ui::ListBox& h = *c().Talk.Text1;
  EXPECT_EQ(h.TopIndex() + h.VisibleRows(), h.ListCount());
  // The blink alternates AnNiu(1)'s pictures and ends on its normal one.
  const int normal = f().AnNiu[1]->PictureId();
  std::set<int> seen;
  for (int i = 0; i < 9 * 8; ++i) {
    ASSERT_FALSE(t.Ticks(1).has_value());
    seen.insert(f().AnNiu[1]->PictureId());
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(c().Blink_Flag);
  EXPECT_EQ(f().AnNiu[1]->PictureId(), normal);
}

TEST_F(ChatTest, AKeyInTheChatBoxEmptiesAHistoryOfMoreThan100Lines) {
  Seat();
  for (int i = 0; i < 100; ++i) c().Talk.Text1->AddItem("x");
  Type("a");
  EXPECT_EQ(History().size(), 100u);
  c().Talk.Text1->AddItem("x");
  Type("b");
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(f().Chat->Text(), "ab");
}

TEST(FilterChat, RemovesEveryListedWordCaseSensitively) {
  const std::pair<std::string, std::string> cases[] = {
      {"你好", "你好"},
      {"他妈的", ""},    // the longer form goes whole
      {"你妈的", "你"},  // the shorter form alone
      {"fuck FUCK Fuck", " FUCK Fuck"},
      {"混傻逼蛋", ""},  // taking one word out does not leave another
      {"ffuckuck", ""},
      {"加微信送刷金币", "送"},
      {"色情黄片约炮王八蛋贱人shit免费送金币代练", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(chat::FilterChat(in), out) << in;
}

TEST_F(ChatTest, AVoiceLinePlaysTheSendersVoiceFileWhenItsNameIsSafe) {
  Seat();
  state::UserInfo& bob = c().userinfo[1];
  bob.voice1 = "a";
  bob.voice2 = "B";
  bob.sex = 1;
  bob.voiceNo = 2;
  auto voice = [](uint8_t sender, uint8_t letter, uint8_t number) {
    Msg m = ChatIn(sender, "hi");
    m[9] = 1;
    m[13] = letter;
    m[15] = number;
    return m;
  };
  t.sound.calls.clear();
  protocol::Dispatch(c(), voice(2, 'x', 7));
  EXPECT_EQ(t.sound.Played(), std::vector<std::string>{t.folder.Path() + "/../common/qevra/vaB12x7.wav"});
  // The local player's own line, a letter that is no name character, and a
  // voice text from the server that could leave the folder play nothing.
  c().userinfo[0].voice1 = "a";
  protocol::Dispatch(c(), voice(1, 'x', 7));
  protocol::Dispatch(c(), voice(2, '/', 7));
  protocol::Dispatch(c(), voice(2, 0, 7));
  bob.voice1 = "..\\..\\x";
  protocol::Dispatch(c(), voice(2, 'x', 7));
  Msg noVoice = voice(2, 'x', 7);
  noVoice[9] = 0;
  protocol::Dispatch(c(), noVoice);
  EXPECT_EQ(t.sound.Played().size(), 1u);
}

TEST_F(ChatTest, AType19PropMessageNeverReachesTheChat) {
  Seat();
  Msg m = ChatIn(2, "Bob说道： prop");
  PutU32BE(m, 236, 272);
  protocol::Dispatch(c(), m);
  PutU32BE(m, 236, 260);
  protocol::Dispatch(c(), m);
  EXPECT_TRUE(History().empty());
}

// ---- Windows -------------------------------------------------------------------

struct Placement {
  ui::Size screen;
  int talkLeft, talkTop, huifuLeft, huifuTop;
};

TEST(ChatWindows, OpenedWindowsArePlacedOverTheLowerTableAtBothScales) {
  // Full scale: L + l + 0.3 w, T + t + 0.672 h. Reduced: 0.22 W (Talk) or
  // 0.27 W (huifu), 0.6 H.
  const Placement cases[] = {
      {{1024, 768}, 307, 516, 307, 516},
      {{800, 600}, 176, 360, 216, 360},
  };
  for (const Placement& k : cases) {
    SCOPED_TRACE(k.screen.w);
    TestClient t(k.screen);
    ASSERT_FALSE(t.Start().has_value());
    state::Client& c = t.c();
    c.desktop.ClickWidget(*c.MainForm.AnNiu[1]);
    EXPECT_TRUE(c.Talk.form.Visible());
    EXPECT_TRUE(c.Talk.form.Topmost());
    EXPECT_EQ(c.Talk.form.Left(), k.talkLeft);
    EXPECT_EQ(c.Talk.form.Top(), k.talkTop);
    c.desktop.ClickWidget(*c.MainForm.imgword2);
    EXPECT_FALSE(c.Talk.form.Visible());
    EXPECT_TRUE(c.huifu.form.Visible());
    EXPECT_EQ(c.huifu.form.Left(), k.huifuLeft);
    EXPECT_EQ(c.huifu.form.Top(), k.huifuTop);
  }
}

TEST_F(ChatTest, TogglesCloseLabelsAndAPressOnTheTable) {
  Click(f().Lbchat);
  EXPECT_TRUE(c().Talk.form.Visible());
  Click(f().AnNiu[1]);
  EXPECT_FALSE(c().Talk.form.Visible());
  Click(f().AnNiu[1]);
  Click(c().Talk.Label1);
  EXPECT_FALSE(c().Talk.form.Visible());
  Click(f().imgword1);
  EXPECT_TRUE(c().huifu.form.Visible());
  Click(f().imgword1);
  EXPECT_FALSE(c().huifu.form.Visible());
  Click(f().imgword2);
  Click(c().huifu.Label1);
  EXPECT_FALSE(c().huifu.form.Visible());
  Click(f().imgword2);
  Click(f().Lbchat);
  ASSERT_TRUE(c().Talk.form.Visible() && c().huifu.form.Visible());
  c().desktop.MouseWidget(*f().Pic1, "down", ui::button::kLeft, 0, 500, 300);
  EXPECT_FALSE(c().Talk.form.Visible());
  EXPECT_FALSE(c().huifu.form.Visible());
}

TEST_F(ChatTest, AltThenCShowsTheHistoryOnTheTableAndHidesItInTheList) {
  f().Pic1->SetFocus();
  const struct {
    std::vector<int> keys;
    bool shown;
  } cases[] = {
      {{ui::key::kMenu, 'C'}, true},
      {{'C', ui::key::kMenu}, true},
      {{ui::key::kMenu, 'X', 'C'}, false},
      {{ui::key::kMenu, ui::key::kF2, 'C'}, false},
      {{'C'}, false},
  };
  for (const auto& k : cases) {
    c().Talk.form.Hide();
    c().chat.altPressed = c().chat.cPressed = false;
    f().Pic1->SetFocus();
    for (int key : k.keys) Key(key, key == 'C' ? ui::shift::kAlt : 0);
    EXPECT_EQ(c().Talk.form.Visible(), k.shown) << k.keys.size();
  }
  // Shown again even when it is open.
  c().Talk.form.Show();
  c().Talk.form.Move(0, 0);
  Key(ui::key::kMenu);
  Key('C');
  EXPECT_EQ(c().Talk.form.Left(), 307);
  // In the history list it hides the window.
  c().desktop.ClickWidget(*c().Talk.Text1);
  c().desktop.KeyDown(c().Talk.form, 'C', 0);
  c().desktop.KeyDown(c().Talk.form, ui::key::kMenu, 0);
  EXPECT_FALSE(c().Talk.form.Visible());
}

class QuickReplyTest : public ChatTest {
 protected:
  void WriteChatFile(const std::string& utf8) {
    std::ofstream(t.folder.Path() + "/chat.txt", std::ios::binary) << platform::Utf8ToGbk(utf8);
  }
};

TEST_F(QuickReplyTest, PhrasesComeFromChatTxtAndADoubleClickSendsOne) {
  Seat();
  WriteChatFile("[chat]\r\nnum=3\r\n1=大家好！\r\n2=再来一局吧！\r\n3=谢谢搭档！\r\n");
  Type("typed");
  Click(f().imgword1);
  ui::ListBox& list = *c().huifu.List1;
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"大家好！", "再来一局吧！", "谢谢搭档！"}));
  // A double-click on the second phrase, as the mouse does it.
  const ui::Rect b = list.FormBounds();
  const int y = b.y + list.Inset() + list.ItemHeight() + list.ItemHeight() / 2;
  c().desktop.MouseDown(c().huifu.form, b.x + 20, y, ui::button::kLeft, 0);
  c().desktop.MouseUp(c().huifu.form, b.x + 20, y, ui::button::kLeft, 0);
  c().desktop.MouseDown(c().huifu.form, b.x + 20, y, ui::button::kLeft, 0, true);
  c().desktop.MouseUp(c().huifu.form, b.x + 20, y, ui::button::kLeft, 0);
  auto sent = SentChat();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(SentBytes(sent[0]), platform::Utf8ToGbk("Alice说道： 再来一局吧！"));
  EXPECT_FALSE(c().huifu.form.Visible());
  EXPECT_EQ(f().Chat->Text(), "");
  // Reopened, the list is read once, not twice.
  Click(f().imgword1);
  EXPECT_EQ(list.ListCount(), 3);
}

TEST_F(QuickReplyTest, AMissingOrDamagedFileGivesAShortList) {
  Click(f().imgword1);
  EXPECT_EQ(c().huifu.List1->ListCount(), 0);
  c().huifu.form.Unload();
  WriteChatFile("[chat]\nnum=abc\n1=x\n");
  Click(f().imgword1);
  EXPECT_EQ(c().huifu.List1->ListCount(), 0);
  c().huifu.form.Unload();
  WriteChatFile("[chat]\nnum=4000000000\n1=x\n");
  Click(f().imgword1);
  EXPECT_EQ(c().huifu.List1->ListCount(), 200);
  EXPECT_EQ(c().huifu.List1->List(0), "x");
}

}  // namespace
