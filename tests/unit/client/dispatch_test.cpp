// The dispatcher: token rule, game start, result records, routing to the
// plug-in.
#include "protocol/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "run/tick.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/scripted_prop_plugin.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

// Fixture with a login reply and four player records built with ownSeat 2 for seats 1, 2, 4 and 8.
// It then discards the bytes sent so far, so each test sees only its own output.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    protocol::Dispatch(c(), LoginReply(1));
    for (uint8_t seat : {2, 4, 8, 1}) {
      Player p{.ownSeat = 2, .seat = seat, .account = "p" + std::to_string(seat)};
      protocol::Dispatch(c(), p.Build());
    }
    t.socket.TakeSent();
  }
  state::Client& c() { return t.c(); }
  // An active plug-in the test scripts.
  platform::ScriptedPropPlugin* Plugin(int16_t state = 1) {
    // The client takes ownership of the plug-in through c().props.plugin, and the raw pointer lets
    // the test read its recorded calls afterwards.
    auto p = std::make_unique<platform::ScriptedPropPlugin>();
    auto* raw = p.get();
    c().props.plugin = std::move(p);
    c().props.g_bPropReady = true;
    c().Prop_GameDllState = state;
    return raw;
  }
  TestClient t;
};

TEST_F(DispatchTest, TokenIsTakenFromEveryMessageButTheReconnectReply) {
  Msg m = Make(77);
  PutToken(m, 0xAB, 0xCD);
  protocol::Dispatch(c(), m);
  EXPECT_EQ(c().g_Token, (std::array<uint8_t, 2>{0xAB, 0xCD}));
  // Type 29 with byte 15 set is the reconnect reply; its token 1,1 must not replace 0xAB,0xCD.
  Msg r = Make(29);
  r[15] = 1;
  PutToken(r, 1, 1);
  protocol::Dispatch(c(), r);
  EXPECT_EQ(c().g_Token, (std::array<uint8_t, 2>{0xAB, 0xCD}));
  // Every queued message carries it.
  Msg k = Make(24, 2);
  session::SendMsg(c(), k);
  // Byte 260 of the send buffer is the token's first byte, the offset the chat test skips together
  // with 261.
  EXPECT_EQ(c().session.SendBuf[260], 0xAB);
}

TEST_F(DispatchTest, DealForAnotherSeatChangesNothing) {
  Msg deal = Make(1, 4);
  // Bytes 268 onward hold the game number as little-endian 32 bits, 384 here; the deal is
  // addressed to seat 4, not the local seat 2.
  PutU32LE(deal, 268, 384);
  protocol::Dispatch(c(), deal);
  EXPECT_FALSE(c().g_bInGame);
  EXPECT_TRUE(c().g_bNewGame);
  EXPECT_EQ(c().g_nGameNo, 0u);
  EXPECT_EQ(c().custom[0].cardNum, 0);
}

TEST_F(DispatchTest, FirstDealStartsTheGame) {
  // A held prop action, the ready flag, the seat's OK mark and the open exit dialog are set so the
  // first deal can be seen to clear each one.
  c().SmokeMsg = Make(45, 2);
  c().Ready_Flag = true;
  c().MainForm.OK[2]->SetVisible(true);
  c().frmExit.form.Show();
  Msg deal = Make(1, 2);
  PutU32LE(deal, 268, 384);
  protocol::Dispatch(c(), deal);
  EXPECT_TRUE(c().g_bInGame);
  EXPECT_FALSE(c().g_bNewGame);
  EXPECT_EQ(c().g_bPlayed, 1);
  EXPECT_EQ(c().g_nGameNo, 384u);
  EXPECT_FALSE(c().Ready_Flag);
  EXPECT_FALSE(c().MainForm.TimerKeepAlive.Enabled());
  EXPECT_FALSE(c().MainForm.OK[2]->Visible());
  EXPECT_FALSE(c().frmExit.form.Loaded());
  // 156 matches the start button's second-look normal picture at full scale in the hover test's
  // table.
  EXPECT_EQ(c().MainForm.AnNiu[2]->PictureId(), 156);
  EXPECT_EQ(c().g_AnNiuState[2], 1);
  // The held prop action is queued and marked sent.
  EXPECT_EQ(session::SendHeld(c()), 272);
  EXPECT_EQ(c().SmokeMsg[3], 0);
  // Every deal message adds one card to each position.
  EXPECT_EQ(c().custom[0].cardNum, 1);
  EXPECT_EQ(c().custom[3].cardNum, 1);
  // A second deal adds a card to each position but keeps game number 384, since only the first
  // deal starts the game.
  protocol::Dispatch(c(), deal);
  EXPECT_EQ(c().custom[1].cardNum, 2);
  EXPECT_EQ(c().g_nGameNo, 384u);
}

// Both kinds of prop action the player uses while the results show (values
// 129 and 386) are held back, one of each, and go out with the next game's
// first deal, the 129 first whatever the order they were used in.
TEST_F(DispatchTest, PropActionsHeldDuringTheResultsGoOutWithTheNextDeal) {
  c().g_bInGame = true;
  // A result record (type 9) during a game sets settling, the state in which prop actions are held
  // back.
  protocol::Dispatch(c(), Make(9, 2));
  ASSERT_TRUE(c().g_bSettling);
  // Puts the value times 8 big-endian into bytes 8 and 9; for example, 386 * 8 = 3088 gives bytes
  // 12 and 16.
  auto action = [](unsigned value) {
    Msg m = Make(45, 2);
    m[8] = static_cast<uint8_t>(value >> 8);
    m[9] = static_cast<uint8_t>(value & 0xFF);
    return m;
  };
  // The 386 action is used before the 129 one, so the later order check shows the ordering follows
  // the value, not the order of use.
  Msg later = action(386 * 8), first = action(129 * 8);
  session::SendMsg(c(), later);
  session::SendMsg(c(), first);
  for (int i = 0; i < 2; ++i) session::SendPump(c());
  // Two pumps would have sent both actions; an empty socket shows they were held.
  EXPECT_TRUE(t.socket.TakeSent().empty());
  Msg deal = Make(1, 2);
  PutU32LE(deal, 268, 385);
  protocol::Dispatch(c(), deal);
  // Both hold slots have their type byte cleared by the deal, so each action goes out once.
  EXPECT_EQ(c().SmokeMsg[3], 0);
  EXPECT_EQ(c().SmokeMsg2[3], 0);
  for (int i = 0; i < 2; ++i) session::SendPump(c());
  const auto sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 2u * 272);
  // The held action of value 129 is queued first, then that of 386.
  EXPECT_EQ(sent[3], 45);
  EXPECT_EQ(sent[8] * 256 + sent[9], 129 * 8);
  EXPECT_EQ(sent[272 + 3], 45);
  EXPECT_EQ(sent[272 + 8] * 256 + sent[272 + 9], 386 * 8);
}

// With state -1, each of the first three records keeps settling and holding set. The old
// Score.State(3) line is cleared, and the fourth record ends settling with four records stored.
TEST_F(DispatchTest, FourResultRecordsShowTheSettlementOnceWithoutPlugin) {
  c().g_bInGame = true;
  c().Prop_GameDllState = -1;
  c().Score.State[3]->AddItem("old line");
  for (int i = 0; i < 3; ++i) {
    protocol::Dispatch(c(), Make(9, 2));
    EXPECT_TRUE(c().g_bSettling);
    EXPECT_TRUE(c().g_bHoldSmoke);
  }
  EXPECT_TRUE(c().Score.State[3]->Items().empty());
  EXPECT_EQ(c().g_nJoinCount, 0);
  protocol::Dispatch(c(), Make(9, 2));
  EXPECT_FALSE(c().g_bSettling);
  EXPECT_FALSE(c().g_bResultPending);
  EXPECT_EQ(c().results.count, 4);
  // A fifth record is not stored over the four.
  Msg extra = Make(9, 8);
  protocol::Dispatch(c(), extra);
  EXPECT_EQ(c().results.count, 4);
  // Byte 6 carries the sender seat; 2 in slot 0 shows the seat-8 extra record was not written
  // there.
  EXPECT_EQ(c().results.records[0][6], 2);
}

TEST_F(DispatchTest, WithAnActivePluginTheTickReleasesTheSettlement) {
  // With an active plug-in, the fourth record calls InitShowEnd and leaves the result pending
  // until one tick calls InitShowNext(0) and clears both flags.
  auto* plugin = Plugin(1);
  for (int i = 0; i < 4; ++i) protocol::Dispatch(c(), Make(9, 2));
  EXPECT_TRUE(c().g_bResultPending);
  EXPECT_TRUE(c().g_bSettling);
  EXPECT_NE(std::find(plugin->calls.begin(), plugin->calls.end(), "InitShowEnd()"), plugin->calls.end());
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_FALSE(c().g_bResultPending);
  EXPECT_FALSE(c().g_bSettling);
  EXPECT_NE(std::find(plugin->calls.begin(), plugin->calls.end(), "InitShowNext(0)"), plugin->calls.end());
}

TEST_F(DispatchTest, UnknownTypesGoToAnActivePluginOrNowhere) {
  Msg odd = Make(200);
  odd[100] = 7;
  // Unknown types are handed on whole. These include a type-19 message carrying 272 big-endian at
  // byte 236, and type 46 sets resultInfoArrived instead.
  protocol::Dispatch(c(), odd);  // no plug-in: dropped
  auto* plugin = Plugin(1);
  Msg prop = Make(19, 2);
  PutU32BE(prop, 236, 272);
  for (const Msg& m : {odd, Make(44), Make(45), prop}) protocol::Dispatch(c(), m);
  ASSERT_EQ(plugin->received.size(), 4u);
  EXPECT_EQ(plugin->received[0][100], 7);
  EXPECT_EQ(plugin->received[3][3], 19);
  protocol::Dispatch(c(), Make(46));
  EXPECT_TRUE(c().props.resultInfoArrived);
  c().Prop_GameDllState = -1;
  protocol::Dispatch(c(), odd);
  // A count of five shows the installed plug-in still receives the message after the state is set
  // to -1.
  EXPECT_EQ(plugin->received.size(), 5u);
}

TEST_F(DispatchTest, AFailureInsideOneHandlerEndsOnlyThatMessage) {
  // Only Rec_MSG fails; every other override returns a fixed value, so the fault stays in message
  // routing.
  struct Thrower final : platform::PropPlugin {
    std::optional<bool> Initdll(const platform::PropInitArgs&) override { return true; }
    std::optional<bool> GetBaoInfo(platform::PropChestLayout&) override { return false; }
    std::optional<bool> SetUserinfo(const platform::PropUserArgs&) override { return true; }
    std::optional<int16_t> CheckSendBuff() override { return 0; }
    bool GetSendBuff(platform::PropSendItem&) override { return false; }
    bool GetScoreInfo(platform::PropScore&) override { return false; }
    bool ClearUser(int16_t) override { return true; }
    bool Rec_MSG(std::span<const uint8_t>) override { throw std::runtime_error("plug-in fault"); }
    bool rec_state(int16_t, bool) override { return true; }
    bool InitShowEnd() override { return true; }
    bool ShowGif(int16_t, bool) override { return true; }
    bool InitShowNext(bool) override { return true; }
    bool setbankstate(int16_t) override { return true; }
    bool SetKeyDown(int16_t) override { return true; }
    bool FixBuffPos() override { return true; }
    bool UpdataMyProp(bool) override { return true; }
    bool InitExit(int16_t) override { return true; }
  };
  c().props.plugin = std::make_unique<Thrower>();
  c().Prop_GameDllState = 1;
  Msg odd = Make(200);
  PutToken(odd, 5, 6);
  EXPECT_NO_THROW(protocol::Dispatch(c(), odd));
  EXPECT_EQ(c().g_Token, (std::array<uint8_t, 2>{5, 6}));  // taken before the handler
  // The gold update after the failed message is still handled, giving 1009, so one handler's
  // exception does not stop later dispatches.
  protocol::Dispatch(c(), Gold(false, false, 9));
  EXPECT_EQ(c().userinfo[0].gold, 1009);
}

}  // namespace
