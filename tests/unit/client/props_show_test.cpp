// The prop relay (queued items, caption, system text, bank) and the chest
// show from the last result record to the settlement, on the virtual clock
// with a scripted plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "props/chest_show.h"
#include "props/prop_gate.h"
#include "props/prop_relay.h"
#include "protocol/dispatch.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/scripted_prop_plugin.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
using platform::PropSendItem;
namespace ui = platform::ui;

// A chat line from the server and a system text from the plug-in reach the
// ticker and the history the same way.
enum class Source { Chat, Prop };
const char* Name(Source s) { return s == Source::Chat ? "chat line" : "prop system text"; }

class PropsShowTest : public ::testing::Test {
 protected:
  void SetUp() override { SeatWithPlugin(t, plugin); }
  // The table entered, the scripted plug-in started with chests, own seat 2
  // at position 0 and seats 4, 8, 1 (bob, carol, dave) at positions 1, 2, 3.
  static void SeatWithPlugin(TestClient& t, platform::ScriptedPropPlugin*& plugin) {
    state::Client& c = t.c();
    Launch l;
    l.propSwitch = "1";
    t.StartConnected(l);
    ASSERT_FALSE(t.Ticks(4).has_value());
    protocol::Dispatch(c, LoginReply(1));
    std::filesystem::create_directories(t.folder.Path() + "/plugin/tools");
    std::ofstream(t.folder.Path() + "/plugin/tools/PropDll.so") << "x";
    auto owned = std::make_unique<platform::ScriptedPropPlugin>();
    plugin = owned.get();
    Layout(plugin->layout);
    auto holder = std::make_shared<std::unique_ptr<platform::ScriptedPropPlugin>>(std::move(owned));
    c.services.loadPlugin = [holder](const std::string&, std::string*,
                                     bool*) -> std::unique_ptr<platform::PropPlugin> {
      return std::move(*holder);
    };
    const char* names[] = {"alice", "bob", "carol", "dave"};
    int i = 0;
    for (uint8_t seat : {2, 4, 8, 1})
      protocol::Dispatch(c, Player{.ownSeat = 2, .seat = seat, .account = names[i++], .gold = 1000}.Build());
    ASSERT_EQ(c.Prop_GameDllState, 2);
    c.props.random = [] { return 0.6; };  // chest 2 of a group
    t.socket.TakeSent();
    plugin->calls.clear();
  }
  static void Layout(platform::PropChestLayout& l) {
    for (int i = 0; i < 15; ++i) l.chests[i] = {100 + 80 * (i % 5), 200 + 100 * (i / 5)};
    l.centre = {512, 340};
    l.seatTargets = {{{400, 600}, {60, 200}, {600, 80}, {890, 200}}};
    l.captionAnchor = {512, 128};
    l.timing = {50, 20};
    l.closedSize = {72, 60};
    l.openSize = {80, 72};
  }
  state::Client& c() { return t.c(); }
  table::MainForm& f() { return c().MainForm; }
  bool Called(const std::string& call) const {
    return std::find(plugin->calls.begin(), plugin->calls.end(), call) != plugin->calls.end();
  }
  int CountCalls(const std::string& call) const {
    return static_cast<int>(std::count(plugin->calls.begin(), plugin->calls.end(), call));
  }
  // The end of a game: the chest announcement (type 46) unless `announce` is
  // false, then the four records; the local player (seat 2) and the player at
  // seat 8 win.
  void EndGame(bool announce = true) {
    if (announce) protocol::Dispatch(c(), Make(46));
    for (uint8_t seat : {2, 4, 8, 1}) {
      const bool win = seat == 2 || seat == 8;
      protocol::Dispatch(c(), Result{.seat = seat,
                                     .rank = 1,
                                     .result = static_cast<uint8_t>(win ? 1 : 2),
                                     .total = 100,
                                     .final = 100}
                                  .Build());
    }
  }
  void Prize(int p, double amount, const std::string& title, const std::string& items) {
    plugin->score.amounts[p] = amount;
    plugin->score.titles[p] = title;
    plugin->score.items[p] = items;
    plugin->score.result = 1;
  }
  std::vector<int> VisibleChests() {
    std::vector<int> v;
    for (int i = 0; i < 15; ++i)
      if (f().ImgProp[i] && f().ImgProp[i]->Visible()) v.push_back(i);
    return v;
  }
  void Queue(PropSendItem item) { plugin->queue.push_back(std::move(item)); }
  // A public chat line from bob (seat 4), or a system text the plug-in
  // queues, fetched on the next tick.
  void Deliver(Source source, const std::string& text) {
    if (source == Source::Chat) {
      Msg m = Make(19, 4);
      PutGbk(m, 16, 200, text);
      protocol::Dispatch(c(), m);
      return;
    }
    Queue(Item(0, text));
    ASSERT_FALSE(t.Ticks(1).has_value());
  }
  static PropSendItem Item(int16_t kind, std::string text, std::vector<int32_t> geometry = {},
                           std::vector<int32_t> style = {}) {
    PropSendItem it;
    it.kind = kind;
    it.text = std::move(text);
    it.geometry = std::move(geometry);
    it.style = std::move(style);
    return it;
  }

  TestClient t;
  platform::ScriptedPropPlugin* plugin = nullptr;
};

// ---- Relay -------------------------------------------------------------------------

TEST_F(PropsShowTest, QueuedClicksKeysAndHoversActOnlyWithinTheirRanges) {
  std::vector<std::string> acts;
  for (int p = 0; p < 4; ++p) {
    f().Tou[p]->on_click = [&acts, p] { acts.push_back("click" + std::to_string(p)); };
    f().Tou[p]->on_mouse_move = [&acts, p](int, int, int, int) {
      acts.push_back("hover" + std::to_string(p));
    };
  }
  f().Pic1->on_key_down = [&acts](int& key, int shift) {
    acts.push_back("key" + std::to_string(key) + "/" + std::to_string(shift));
  };
  struct Case {
    int16_t kind;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {3, "0", {}},           {3, "4", {}},  {3, "2", {"click2"}}, {3, " 2.6 heads", {"click3"}},
      {3, "1.5", {"click2"}},  // halves to even
      {5, "0", {"hover0"}},   {5, "-1", {}}, {5, "3", {"hover3"}}, {4, "113", {"key113/0"}},
      {4, "99999", {}},       {7, "1", {}},  {3, "x", {}},
  };
  for (const Case& k : cases) {
    acts.clear();
    Queue(Item(k.kind, k.text));
    ASSERT_FALSE(t.Ticks(1).has_value());
    EXPECT_EQ(acts, k.expected) << "kind " << k.kind << " text '" << k.text << "'";
    EXPECT_TRUE(plugin->queue.empty());
  }
}

TEST_F(PropsShowTest, AMessageItemIsSentOnlyWhenItHoldsExactly272Bytes) {
  for (size_t len : {271u, 272u, 273u}) {
    PropSendItem it = Item(2, "");
    it.bytes.assign(len, 0);
    it.bytes[3] = 45;
    it.bytes[100] = static_cast<uint8_t>(len & 0xFF);
    Queue(it);
  }
  ASSERT_FALSE(t.Ticks(4).has_value());
  const std::vector<uint8_t> sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 272u);
  EXPECT_EQ(sent[3], 45);
  EXPECT_EQ(sent[100], 272 & 0xFF);
}

TEST_F(PropsShowTest, NoOrANegativeCountFetchesNothing) {
  Queue(Item(0, "不该出现"));
  for (int16_t n : {0, -3}) {
    plugin->countOverride = n;
    plugin->calls.clear();
    ASSERT_FALSE(t.Ticks(2).has_value());
    EXPECT_EQ(CountCalls("GetSendBuff(-1)"), 0) << n;
  }
  EXPECT_EQ(plugin->queue.size(), 1u);
}

TEST_F(PropsShowTest, SystemLinesFillTheTickerAndStayInTheHistory) {
  f().Sysmsg[0]->Clear();
  f().Sysmsg[1]->Clear();
  const int before = c().Talk.Text1->ListCount();
  Queue(Item(0, "第一行"));
  Queue(Item(0, ""));  // nothing to show
  Queue(Item(0, "第二行"));
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(f().Sysmsg[0]->Items(), std::vector<std::string>{"第一行"});
  EXPECT_EQ(f().Sysmsg[1]->Items(), std::vector<std::string>{"第二行"});
  // A third pushes the second up; the first is gone from the table. A long
  // line keeps 45 characters on the ticker and all of it, wrapped, in the
  // history.
  const std::string longLine(60, 'a');
  Queue(Item(0, longLine));
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(f().Sysmsg[0]->Items(), std::vector<std::string>{"第二行"});
  EXPECT_EQ(f().Sysmsg[1]->Items(), std::vector<std::string>{std::string(45, 'a')});
  const auto& history = c().Talk.Text1->Items();
  ASSERT_EQ(static_cast<int>(history.size()), before + 4);
  EXPECT_EQ(history[before], "第一行");
  EXPECT_EQ(history[before + 3], " " + std::string(15, 'a'));
  const ui::ListBox& h = *c().Talk.Text1;
  EXPECT_EQ(h.TopIndex(), std::max(0, h.ListCount() - h.VisibleRows()));
}

// The ticker holds the older line in element 0 and the newest in element 1:
// a new line goes under the newest, whichever element the table emptied
// (a removal empties element 0 only).
TEST_F(PropsShowTest, ANewTickerLineGoesUnderTheNewestOne) {
  const struct {
    const char* name;
    const char* before0;
    const char* before1;
    const char* after0;
    const char* after1;
  } cases[] = {{"both empty", "", "", "新", ""},
               {"only element 0", "旧", "", "旧", "新"},
               {"both", "旧0", "旧1", "旧1", "新"},
               {"only element 1", "", "旧", "旧", "新"}};
  auto items = [](const char* line) {
    return *line ? std::vector<std::string>{line} : std::vector<std::string>{};
  };
  for (Source source : {Source::Chat, Source::Prop}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(Name(source)) + ", " + k.name);
      for (int e = 0; e < 2; ++e) {
        f().Sysmsg[e]->Clear();
        for (const std::string& line : items(e == 0 ? k.before0 : k.before1)) f().Sysmsg[e]->AddItem(line);
      }
      Deliver(source, "新");
      EXPECT_EQ(f().Sysmsg[0]->Items(), items(k.after0));
      EXPECT_EQ(f().Sysmsg[1]->Items(), items(k.after1));
    }
  }
}

// The history shows its last page after every new line, from chat or from
// the plug-in: a short history from its first line, a long one with its
// last line at the bottom.
TEST_F(PropsShowTest, TheHistoryShowsItsLastPageAfterEveryLine) {
  ui::ListBox& h = *c().Talk.Text1;
  ASSERT_GT(h.VisibleRows(), 2);
  for (Source source : {Source::Chat, Source::Prop}) {
    for (int before : {0, 2, 3 * h.VisibleRows()}) {
      SCOPED_TRACE(std::string(Name(source)) + " after " + std::to_string(before) + " lines");
      h.Clear();
      for (int i = 0; i < before; ++i) h.AddItem("line " + std::to_string(i));
      Deliver(source, "新的一行");
      ASSERT_EQ(h.ListCount(), before + 1);
      EXPECT_EQ(h.TopIndex(), std::max(0, h.ListCount() - h.VisibleRows()));
    }
  }
}

TEST_F(PropsShowTest, CaptionsNeedFourGeometryValuesAndTimeOutOnlyWithTicksAndInterval) {
  ui::Label& lb = *f().LbProp;
  Queue(Item(1, "三个值", {200, 40, 10}, {100, 2, 12, 255, 2}));
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_FALSE(lb.Visible());

  Queue(Item(1, "两秒", {200, 40, 10, 20}, {100, 3, 12, 255, 2}));
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_TRUE(lb.Visible());
  EXPECT_EQ(lb.Caption(), "两秒");
  EXPECT_EQ(std::tuple(lb.Left(), lb.Top(), lb.Width(), lb.Height()), std::tuple(10, 20, 200, 40));
  EXPECT_EQ(lb.ForeColor(), 255u);
  EXPECT_EQ(lb.GetAlignment(), ui::Alignment::Center);
  ASSERT_FALSE(t.Advance(250).has_value());
  EXPECT_TRUE(lb.Visible());
  ASSERT_FALSE(t.Advance(100).has_value());
  EXPECT_FALSE(lb.Visible());
  EXPECT_EQ(lb.Caption(), "");

  Queue(Item(1, "一直在", {200, 40, 10, 20}, {0, 3, 12, 255, 0}));
  ASSERT_FALSE(t.Ticks(1).has_value());
  ASSERT_FALSE(t.Advance(60000).has_value());
  EXPECT_TRUE(lb.Visible());
  EXPECT_EQ(lb.Caption(), "一直在");
}

TEST_F(PropsShowTest, AFailingOrRaisingPluginNeverStopsTheTick) {
  for (const char* how : {"failing", "throwing"}) {
    plugin->failing.clear();
    plugin->throwing.clear();
    (std::string(how) == "failing" ? plugin->failing : plugin->throwing).insert("GetSendBuff");
    Queue(Item(0, "x"));
    t.socket.PeerSend(Gold(false, false, 5));
    const double gold = c().userinfo[0].gold;
    ASSERT_FALSE(t.Ticks(4).has_value());
    EXPECT_TRUE(f().TimerBong.Enabled()) << how;
    EXPECT_EQ(c().userinfo[0].gold, gold + 5) << how;  // the tick went on receiving
    plugin->queue.clear();
  }
}

TEST_F(PropsShowTest, TheBankAndTheWealthTooltip) {
  f().Bank->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().Bank->PictureId(), 451);
  f().Pic1->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().Bank->PictureId(), 450);
  f().Bank->on_click();
  EXPECT_TRUE(Called("setbankstate(0)"));

  c().isWealthMutiple = 0;
  f().Imgwealth->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().Imgwealth->ToolTipText(), "");
  c().isWealthMutiple = 3;
  f().lbwealth->SetCaption("3");
  f().lbwealth->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().Imgwealth->ToolTipText(), "财富加倍 ×3");
  EXPECT_EQ(f().lbwealth->ToolTipText(), "财富加倍 ×3");

  int hovered = -1;
  f().Tou[2]->on_mouse_move = [&hovered](int, int, int, int) { hovered = 2; };
  f().Cash[2]->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(hovered, 2);
}

TEST_F(PropsShowTest, FunctionKeysReachThePluginFromTheWindowAndTheChatBox) {
  auto press = [&](bool chatFocus) {
    plugin->calls.clear();
    f().form.SetFocus(chatFocus ? static_cast<ui::Widget*>(f().Chat) : f().Pic1);
    for (int key : {111, 112, 113, 117, 118}) {
      int k = key;
      f().form.on_key_down(k, 0);
      if (chatFocus) f().Chat->on_key_down(k, 0);
    }
    std::vector<std::string> keys;
    for (const auto& call : plugin->calls)
      if (call.rfind("SetKeyDown", 0) == 0) keys.push_back(call);
    return keys;
  };
  EXPECT_EQ(press(false),
            (std::vector<std::string>{"SetKeyDown(112)", "SetKeyDown(113)", "SetKeyDown(117)"}));
  // In the chat box F1 goes twice (window and box), F2-F6 once (the box).
  EXPECT_EQ(press(true), (std::vector<std::string>{"SetKeyDown(112)", "SetKeyDown(112)", "SetKeyDown(113)",
                                                   "SetKeyDown(117)"}));
}

// ---- Chest show ----------------------------------------------------------------------

TEST_F(PropsShowTest, NobodyWonNoChestAndTheSettlementAtOnce) {
  plugin->score.result = 1;
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_TRUE(Called("GetScoreInfo()"));
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_TRUE(Called("InitShowNext(0)"));
}

TEST_F(PropsShowTest, ResultsAnnouncedAfterTheLastRecordGiveTheSettlementWithoutChests) {
  Prize(0, 500, "alice ", "开出金宝箱");
  EndGame(false);
  ASSERT_FALSE(t.Ticks(1).has_value());
  protocol::Dispatch(c(), Make(46));
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_FALSE(Called("GetScoreInfo()"));
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_TRUE(c().Score.form.Visible());
}

TEST_F(PropsShowTest, ResultsNotReadyAreAskedForOnEveryTick) {
  Prize(0, 500, "alice ", "");
  plugin->score.result = 0;
  EndGame();
  ASSERT_FALSE(t.Ticks(3).has_value());
  EXPECT_EQ(CountCalls("GetScoreInfo()"), 3);
  EXPECT_FALSE(c().Score.form.Visible());
  plugin->score.result = 1;
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(VisibleChests(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PropsShowTest, TheLocalWinnerPicksWithinFiveSecondsOrAChestOpensByItself) {
  Prize(0, 500, "alice ", "开出金宝箱");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(VisibleChests(), (std::vector<int>{0, 1, 2, 3, 4}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(f().ImgProp[i]->Enabled());
    EXPECT_EQ(f().ImgProp[i]->Left(), 100 + 80 * i);
    EXPECT_EQ(f().ImgProp[i]->Width(), 72);
  }
  ui::Label& lb = *f().LbProp;
  EXPECT_EQ(lb.Caption(), "请选择一个宝箱打开\n5");
  EXPECT_EQ(lb.Width(), 18 * 14);
  EXPECT_EQ(lb.Left(), 512 - 18 * 14 / 2);
  for (int s = 4; s >= 1; --s) {
    ASSERT_FALSE(t.Ticks(20).has_value());
    EXPECT_EQ(lb.Caption(), "请选择一个宝箱打开\n" + std::to_string(s));
  }
  EXPECT_FALSE(Called("ShowGif(1,1)"));
  ASSERT_FALSE(t.Ticks(20).has_value());  // 0: chest 2 (4 x 0.6, rounded) opens
  EXPECT_EQ(c().props.chosen[0], 2);
  EXPECT_TRUE(Called("ShowGif(1,1)"));
  EXPECT_TRUE(VisibleChests().empty());
  // The count-up caption: yellow, width from the widest line (the item, ten
  // columns) and three lines high.
  EXPECT_EQ(lb.ForeColor(), ui::Rgb(255, 255, 0));
  EXPECT_EQ(std::tuple(lb.Width(), lb.Height()), std::tuple(14 * 14, 90));
  ASSERT_FALSE(t.Advance(150).has_value());
  EXPECT_EQ(lb.Caption(), "alice  50金币");
  EXPECT_FALSE(c().Score.form.Visible());
  // The count-up's last step: the chests fly home and the hold starts.
  for (int ms = 0; ms < 1200 && !c().props.settlementHeld; ms += 10) ASSERT_FALSE(t.Advance(10).has_value());
  EXPECT_EQ(lb.Caption(), "alice 500金币\n开出金宝箱");
  EXPECT_TRUE(Called("ShowGif(1,0)"));
  // The open chest flew home to the local seat; the caption stands two
  // seconds, on the virtual clock from the moment the chest is home, then
  // the settlement follows with the chest in the winner's gold.
  EXPECT_EQ(VisibleChests(), std::vector<int>{2});
  EXPECT_EQ(std::tuple(f().ImgProp[2]->Left(), f().ImgProp[2]->Top(), f().ImgProp[2]->Width()),
            std::tuple(400, 600, 80));
  ASSERT_TRUE(c().props.settlementHeld);
  EXPECT_FALSE(c().Score.form.Visible());
  EXPECT_FALSE(Called("InitShowNext(0)"));
  ASSERT_FALSE(t.Advance(2000 - 200).has_value());
  EXPECT_FALSE(c().Score.form.Visible());
  EXPECT_TRUE(lb.Visible());
  EXPECT_EQ(lb.Caption(), "alice 500金币\n开出金宝箱");
  ASSERT_FALSE(t.Advance(200).has_value());
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_TRUE(lb.Visible());  // beside the settlement until the next game
  EXPECT_EQ(c().userinfo[0].gold, 1000 + 100 + 500);
  EXPECT_TRUE(Called("InitShowNext(0)"));
  const auto& history = c().Talk.Text1->Items();
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(history[history.size() - 2], "alice 500金币");
  EXPECT_EQ(history.back(), "开出金宝箱");

  // The next game takes the chest away.
  props::PrepareNewGame(c());
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_TRUE(Called("InitShowNext(1)"));
}

TEST_F(PropsShowTest, AClickOpensTheChosenChestAndASecondClickNothing) {
  Prize(0, 500, "alice ", "");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  f().ImgProp[4]->on_click();
  EXPECT_EQ(c().props.chosen[0], 4);
  f().ImgProp[1]->on_click();
  EXPECT_EQ(c().props.chosen[0], 4);
  EXPECT_EQ(CountCalls("ShowGif(1,1)"), 1);
  ASSERT_FALSE(t.Advance(4000).has_value());
  EXPECT_EQ(VisibleChests(), std::vector<int>{4});
  EXPECT_TRUE(c().Score.form.Visible());
}

TEST_F(PropsShowTest, AShutDownWhileTheCaptionStandsShowsTheSettlementOnce) {
  Prize(0, 500, "alice ", "");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  f().ImgProp[1]->on_click();
  for (int ms = 0; ms < 2000 && !c().props.settlementHeld; ms += 10) ASSERT_FALSE(t.Advance(10).has_value());
  ASSERT_TRUE(c().props.settlementHeld);
  const int64_t games = c().results.g_nGameCount;
  props::ShutDown(c(), 0);
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_EQ(c().results.g_nGameCount, games + 1);
  EXPECT_FALSE(f().LbProp->Visible());
  ASSERT_FALSE(t.Advance(3000).has_value());
  EXPECT_EQ(c().results.g_nGameCount, games + 1);
}

TEST_F(PropsShowTest, OthersChestsShowDisabledAndOpenAtTwoSecondsLeft) {
  Prize(1, 100, "bob ", "");
  Prize(3, 200, "dave ", "开出银宝箱|本局 ×2，宝箱加倍");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(VisibleChests(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (int i : VisibleChests()) EXPECT_FALSE(f().ImgProp[i]->Enabled());
  EXPECT_EQ(f().LbProp->Caption(), "请等待其他玩家打开宝箱\n5");
  ASSERT_FALSE(t.Ticks(40).has_value());
  EXPECT_EQ(f().LbProp->Caption(), "请等待玩家打开宝箱\n3");
  EXPECT_FALSE(Called("ShowGif(1,1)"));
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_TRUE(Called("ShowGif(1,1)"));
  EXPECT_EQ(c().props.chosen, (std::array<int16_t, 4>{-1, 2, -1, 7}));
  ASSERT_FALSE(t.Advance(4000).has_value());
  EXPECT_EQ(f().LbProp->Caption(), "bob 100金币\ndave 200金币\n开出银宝箱\n本局 ×2，宝箱加倍");
  EXPECT_EQ(VisibleChests(), (std::vector<int>{2, 7}));
  EXPECT_EQ(std::tuple(f().ImgProp[2]->Left(), f().ImgProp[7]->Left()), std::tuple(60, 890));
  EXPECT_TRUE(c().Score.form.Visible());
}

TEST_F(PropsShowTest, ADepartureDuringTheShowShutsThePluginDownOnlyAfterTheSettlement) {
  Prize(0, 500, "alice ", "");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  Msg notice = Make(22);
  PutGbk(notice, 16, 200, "桌子关闭");
  t.socket.PeerSend(notice);
  ASSERT_FALSE(t.Ticks(2).has_value());
  EXPECT_TRUE(c().props.deferredExit);
  EXPECT_FALSE(Called("InitExit(0)"));
  EXPECT_FALSE(Called("InitExit(1)"));
  // Five seconds of countdown, the count-up, two seconds of the caption.
  ASSERT_FALSE(t.Advance(10000).has_value());
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_TRUE(Called("InitExit(0)"));
  EXPECT_EQ(c().Prop_GameDllState, 0);
  EXPECT_TRUE(VisibleChests().empty());
}

// Staying at the table after a notice that came during the chest countdown
// shuts the plug-in down the one way: the show ends at once and the
// settlement of the game shows with what the plug-in had told.
TEST_F(PropsShowTest, StayingAfterANoticeDuringTheShowEndsItAndSettles) {
  Prize(0, 500, "alice ", "开出金宝箱");
  EndGame();
  ASSERT_FALSE(t.Ticks(21).has_value());
  ASSERT_EQ(f().LbProp->Caption(), "请选择一个宝箱打开\n4");
  Msg notice = Make(22);
  PutGbk(notice, 16, 200, "桌子关闭");
  t.socket.PeerSend(notice);
  ASSERT_FALSE(t.Ticks(2).has_value());
  ASSERT_TRUE(c().frmOtherExit.form.Visible());
  ASSERT_TRUE(c().props.deferredExit);
  c().frmOtherExit.imgCancel->on_click();
  EXPECT_TRUE(c().g_bQuit);
  EXPECT_EQ(CountCalls("InitExit(0)"), 1);
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_FALSE(f().LbProp->Visible());
  EXPECT_EQ(f().LbProp->Caption(), "");
  EXPECT_FALSE(f().TimerProp.Enabled());
  EXPECT_FALSE(c().props.countdownRunning);
  EXPECT_FALSE(c().props.countUpRunning);
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_FALSE(c().g_bSettling);
  EXPECT_EQ(c().userinfo[0].gold, 1000 + 100 + 500);
  // Nothing of the show comes back, and the game settles once.
  ASSERT_FALSE(t.Advance(10000).has_value());
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_EQ(f().LbProp->Caption(), "");
  EXPECT_EQ(c().results.g_nGameCount, 1);
  EXPECT_EQ(CountCalls("InitExit(0)"), 1);
}

TEST_F(PropsShowTest, WithoutChestsTheResultsGoStraightToTheSettlement) {
  c().Prop_GameDllState = 1;  // active without chests
  Prize(0, 500, "alice ", "");
  EndGame();
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_TRUE(VisibleChests().empty());
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_EQ(c().userinfo[0].gold, 1000 + 100 + 500);
}

// ---- The receive ring after the results ----------------------------------------

// From the first result record a departure waits at the front of the receive
// ring until the settlement, and holds everything behind it. Whatever cuts
// the results short ends that wait: the departure and the game start behind
// it are handled, and nothing holds the ring for ever.
TEST_F(PropsShowTest, NothingHoldsTheReceiveRingForEver) {
  enum class Cut { Reconnect, PluginShutDown, Nothing };
  struct Case {
    const char* name;
    int records;
    Cut cut;
    int waitMs;     // time given to the departure and the deal
    bool settles;   // the settlement window shows what is known
  };
  const Case cases[] = {
      {"some records, reconnect", 2, Cut::Reconnect, 500, false},
      {"fourth record with the plug-in active, plug-in shut down", 4, Cut::PluginShutDown, 500, true},
      {"some records, then nothing more of them", 3, Cut::Nothing, 31000, true},
  };
  const uint8_t seats[] = {2, 4, 8, 1};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestClient u;
    platform::ScriptedPropPlugin* p = nullptr;
    SeatWithPlugin(u, p);
    state::Client& cl = u.c();
    p->score.result = 0;  // the plug-in's results are announced but never ready
    u.socket.PeerSend(Make(46));
    for (int i = 0; i < k.records; ++i)
      u.socket.PeerSend(Result{.seat = seats[i], .rank = static_cast<uint8_t>(i + 1),
                               .result = static_cast<uint8_t>(i == 0 ? 1 : 2), .total = 100, .final = 100}
                            .Build());
    ASSERT_FALSE(u.Ticks(10).has_value());
    ASSERT_EQ(cl.results.count, k.records);
    ASSERT_TRUE(cl.g_bSettling);
    if (k.cut == Cut::Reconnect) {
      Msg accepted = Make(29);
      accepted[15] = 1;
      u.socket.PeerSend(accepted);
    }
    if (k.cut == Cut::PluginShutDown) props::ShutDown(cl, 0);
    Msg deal = Make(1, 2);
    PutU32LE(deal, 268, 385);
    u.socket.PeerSend(PlayerLeft("bob"));
    u.socket.PeerSend(deal);
    ASSERT_FALSE(u.Advance(k.waitMs).has_value());
    EXPECT_EQ(cl.custom[1].name, "") << "the departure is handled";
    EXPECT_EQ(cl.g_nGameNo, 385u) << "the game start behind it is handled";
    EXPECT_EQ(session::RecvHeld(cl), 0);
    EXPECT_EQ(cl.Score.form.Visible(), k.settles);
  }
}

}  // namespace
