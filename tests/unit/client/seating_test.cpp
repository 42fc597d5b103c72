// Login reply, player information, departures, removals, notices, gold.
#include "protocol/seating.h"

#include <gtest/gtest.h>

#include "protocol/dispatch.h"
#include "protocol/table_state.h"
#include "session/hall.h"
#include "session/rings.h"
#include "session/sys_line.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

class SeatingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    t.socket.TakeSent();
  }
  state::Client& c() { return t.c(); }
  std::optional<int> Dispatch(const Msg& m) {
    return t.Catch([&] { protocol::Dispatch(c(), m); });
  }
  // Login accepted and the four players of the table seated; the local
  // player sits in seat 4.
  void SeatFour() {
    ASSERT_FALSE(Dispatch(LoginReply(1, 20)).has_value());
    for (const Player& p : Table()) ASSERT_FALSE(Dispatch(p.Build()).has_value());
  }
  static std::vector<Player> Table() {
    Player me{
        .ownSeat = 4, .seat = 4, .account = "alice", .nickname = "Alice", .face = "m2", .group = "红队"};
    Player left{.ownSeat = 4, .seat = 8, .account = "bob", .nickname = "Bob", .face = "w3", .gold = 30000};
    Player top{.ownSeat = 4, .seat = 1, .account = "carol", .nickname = "卡罗", .face = "m12", .gold = 70000};
    Player right{.ownSeat = 4, .seat = 2, .account = "dave", .nickname = "Dave", .face = "m", .ready = true};
    return {me, left, top, right};
  }
  TestClient t;
};

TEST_F(SeatingTest, AcceptedLoginSeatsTheTableAndAnswersTheLobby) {
  t.lobby.posted.clear();
  ASSERT_FALSE(Dispatch(LoginReply(1, 20, "http://ads.example/x")).has_value());
  EXPECT_TRUE(c().g_bSeated);
  EXPECT_TRUE(c().g_bCanReconnect);
  EXPECT_FALSE(c().g_bLoginSent);
  EXPECT_EQ(c().g_nTimeoutLimit, 2);
  EXPECT_EQ(c().g_nPlayTime, 20);
  EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallQuery});
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"连接服务器成功！"});
  EXPECT_EQ(c().MainForm.Sysmsg[1]->Items(), std::vector<std::string>{"欢迎进入Quillmere！"});
  EXPECT_TRUE(c().MainForm.TimerKeepAlive.Enabled());
  EXPECT_EQ(c().MainForm.TimerKeepAlive.Interval(), 5000);
  EXPECT_EQ(c().g_strShufflePage, "http://ads.example/x.gamead");
  EXPECT_EQ(c().MainForm.WebBrowser1->Navigations(), std::vector<std::string>{"http://ads.example/x"});
  EXPECT_TRUE(c().MainForm.WebBrowser1->Visible());
  // Keep-alive every five seconds until the game starts.
  t.socket.TakeSent();
  ASSERT_FALSE(t.Advance(5000).has_value());
  auto sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 272u);
  EXPECT_EQ(sent[3], 24);
}

TEST_F(SeatingTest, AwayPlayerGetsTwoSecondsPerTurn) {
  c().g_bAway = true;
  ASSERT_FALSE(Dispatch(LoginReply(1, 20)).has_value());
  EXPECT_EQ(c().g_nPlayTime, 2);
}

TEST_F(SeatingTest, RefusedLoginTellsTheLobbyAndEnds) {
  struct Case {
    uint8_t verdict;
    const char* line;
    int status;  // what the lobby window tells the player from
  };
  for (const Case& k : {Case{2, "启动游戏失败，请重新在大厅就座后进入游戏！", protocol::kExitNoSeat},
                        Case{0, "验证错误，请重新在大厅就座后进入游戏！", protocol::kExitLoginRefused},
                        Case{3, "验证错误，请重新在大厅就座后进入游戏！", protocol::kExitLoginRefused},
                        Case{7, "验证错误，请重新在大厅就座后进入游戏！", protocol::kExitLoginRefused}}) {
    TestClient fresh;
    fresh.StartConnected();
    fresh.lobby.posted.clear();
    EXPECT_EQ(fresh.Catch([&] { protocol::Dispatch(fresh.c(), LoginReply(k.verdict)); }), k.status);
    EXPECT_EQ(fresh.HallCodes(), std::vector<uint32_t>{session::kHallReconnect});
    EXPECT_EQ(fresh.HallCommands(), std::vector<uint32_t>{platform::SC_RESTORE});
    EXPECT_EQ(fresh.c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{k.line});
  }
}

// The server sends the four records of a table at once; a player who presses
// start as soon as his own is read must still see the other three.
TEST_F(SeatingTest, StartPressedBeforeTheOtherRecordsAreReadKeepsThem) {
  ASSERT_FALSE(Dispatch(LoginReply(1, 20)).has_value());
  std::vector<uint8_t> stream;
  for (const Player& p : Table()) {
    const auto b = Bytes(p.Build());
    stream.insert(stream.end(), b.begin(), b.end());
  }
  t.socket.PeerSend(stream);
  ASSERT_FALSE(t.Advance(0).has_value());
  ASSERT_TRUE(protocol::TakeMessage(c()));  // the player's own record
  ASSERT_EQ(c().g_AnNiuState[2], 0);
  ASSERT_FALSE(c().g_bTableCleared);
  ASSERT_FALSE(t.Catch([&] { c().MainForm.AnNiu[2]->on_click(); }).has_value());
  EXPECT_TRUE(c().g_bTableCleared);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(protocol::TakeMessage(c())) << i;
  EXPECT_EQ(c().custom[1].name, "bob");
  EXPECT_EQ(c().custom[2].name, "carol");
  EXPECT_EQ(c().custom[3].name, "dave");
  EXPECT_EQ(c().MainForm.Nid[2]->Caption(), "[群] 卡罗");
}

// After a game the server sends every player's record again. A ready that
// went out before the player's own record was read (继续 pressed at once, or
// the ready clock ran out) must stay the only one: the record may not make
// the start button send a second, which the server refuses.
TEST_F(SeatingTest, OwnRecordAfterTheReadyDoesNotArmASecondReady) {
  auto readiesSent = [&] {
    EXPECT_FALSE(t.Ticks(4).has_value());
    const auto sent = t.socket.TakeSent();
    int n = 0;
    for (size_t i = 0; i + 272 <= sent.size(); i += 272)
      if (sent[i + 3] == 16 && sent[i + 15] == 1) ++n;
    return n;
  };
  auto pressStart = [&] { ASSERT_FALSE(t.Catch([&] { c().MainForm.AnNiu[2]->on_click(); }).has_value()); };
  SeatFour();
  ASSERT_EQ(c().g_AnNiuState[2], 0);
  readiesSent();
  // By the button.
  pressStart();
  EXPECT_EQ(readiesSent(), 1);
  ASSERT_FALSE(Dispatch(Table()[0].Build()).has_value());
  EXPECT_EQ(c().g_AnNiuState[2], 1);
  pressStart();
  EXPECT_EQ(readiesSent(), 0);
  // By the ready clock, after a settlement armed the button again (what its
  // last step clears).
  c().g_bReady = false;
  c().g_AnNiuState[2] = 0;
  c().g_bTableCleared = false;
  c().Ready_Flag = true;
  c().g_nClock = 0;
  c().tickCount[7] = 0;
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_EQ(readiesSent(), 1);
  ASSERT_FALSE(Dispatch(Table()[0].Build()).has_value());
  pressStart();
  EXPECT_EQ(readiesSent(), 0);
}

TEST_F(SeatingTest, FourPlayersFromAFreshStartFillTheirPanels) {
  t.lobby.posted.clear();
  SeatFour();
  state::Client& cl = c();
  EXPECT_EQ(cl.custom[0].seat, 4);  // learnt from byte 6 of the first message
  const char* names[4] = {"alice", "bob", "carol", "dave"};
  const uint8_t seats[4] = {4, 8, 1, 2};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(cl.custom[p].name, names[p]) << p;
    EXPECT_EQ(cl.custom[p].seat, seats[p]) << p;
  }
  EXPECT_EQ(cl.MainForm.Nid[0]->Caption(), "[红队] Alice");
  EXPECT_EQ(cl.MainForm.Nid[2]->Caption(), "[群] 卡罗");
  EXPECT_EQ(cl.MainForm.Cash[1]->Caption(), "金币30000");
  EXPECT_EQ(cl.MainForm.Level[3]->Caption(), "新手");
  // Avatars: "m2" -> 1, "w3" -> 12, "m12" -> 11 is 10 or more -> 0, "m" -> 0.
  EXPECT_EQ(cl.MainForm.Tou[0]->PictureId(), 241);
  EXPECT_EQ(cl.MainForm.Tou[1]->PictureId(), 252);
  EXPECT_EQ(cl.MainForm.Tou[2]->PictureId(), 240);
  EXPECT_EQ(cl.MainForm.Tou[3]->PictureId(), 240);
  EXPECT_EQ(cl.Hero.ID[2]->Caption(), "卡罗");
  EXPECT_EQ(cl.results.ScoreHead[1].PicIndex, 12);
  // Ready marks by gold class; only the ready player's shows.
  EXPECT_EQ(cl.MainForm.OK[1]->PictureId(), 281);
  EXPECT_EQ(cl.MainForm.OK[2]->PictureId(), 282);
  EXPECT_TRUE(cl.MainForm.OK[3]->Visible());
  EXPECT_FALSE(cl.MainForm.OK[1]->Visible());
  EXPECT_EQ(cl.g_nJoinCount, 4);
  EXPECT_TRUE(cl.g_bTableCleared);
  EXPECT_EQ(cl.MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"游戏将在15秒内开始"});
  // The fourth player brings the table forward and minimises the lobby.
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_MINIMIZE});
  EXPECT_EQ(cl.g_nInfoCount, 0);  // ResetTable at the four-player check
}

TEST_F(SeatingTest, SeatMasksThatAreNotOneSeatChangeNothingThatNeedsASeat) {
  ASSERT_FALSE(Dispatch(LoginReply(1)).has_value());
  for (uint8_t bad : {0, 3, 0x0C, 0x0F}) {
    Player p{.ownSeat = bad, .seat = bad, .account = "x"};
    ASSERT_FALSE(Dispatch(p.Build()).has_value());
    EXPECT_EQ(c().custom[0].seat, 0) << int(bad);
    EXPECT_EQ(c().g_nJoinCount, 0) << int(bad);
  }
  SeatFour();
  for (uint8_t bad : {0, 5, 0x30}) {
    Player p{.ownSeat = 4, .seat = bad, .account = "zed", .nickname = "Zed"};
    ASSERT_FALSE(Dispatch(p.Build()).has_value());
    EXPECT_EQ(c().g_nJoinCount, 4);
    for (int q = 0; q < 4; ++q) EXPECT_NE(c().custom[q].name, "zed");
  }
  // A deal or a removal for no seat is ignored too.
  Msg deal = Make(1, 0);
  ASSERT_FALSE(Dispatch(deal).has_value());
  EXPECT_FALSE(c().g_bInGame);
}

TEST_F(SeatingTest, WealthFactorShowsTheSmallestPositiveAndPlacesItsLabel) {
  ASSERT_FALSE(Dispatch(LoginReply(1)).has_value());
  auto table = Table();
  const uint32_t factors[4] = {0, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    table[i].wealth = factors[i];
    ASSERT_FALSE(Dispatch(table[i].Build()).has_value());
  }
  EXPECT_EQ(protocol::MinWealth(c()), 2);
  // The last message had factor 0: the label is hidden, but the minimum
  // stays what it was.
  EXPECT_FALSE(c().MainForm.lbwealth->Visible());
  c().g_nWealth = {0, 0, 0, 0};
  EXPECT_EQ(protocol::MinWealth(c()), 0);
}

TEST(WealthLabel, FontAndPlaceByScaleAndValue) {
  struct Case {
    platform::ui::Size screen;
    const char* caption;
    double font;
    int left;
    int topFromIcon;  // -1: absolute top given
    int top;
  };
  const Case cases[] = {
      {{1024, 768}, "100", 13, 58, -1, 504},
      {{1024, 768}, "99", 14, 62, 4, 0},
      {{800, 600}, "100", 13, 56, -1, 388},  // 72 x 0.78125 = 56.25, 497 x 0.78125 = 388.28
      {{800, 600}, "99", 14, 58, 4, 0},      // 74 x 0.78125 = 57.8
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.caption);
    TestClient t(k.screen);
    ASSERT_FALSE(t.Start().has_value());
    t.c().MainForm.lbwealth->SetCaption(k.caption);
    protocol::PlaceWealthLabel(t.c());
    EXPECT_EQ(t.c().MainForm.lbwealth->FontSize(), k.font);
    EXPECT_EQ(t.c().MainForm.lbwealth->Left(), k.left);
    const int top = k.topFromIcon >= 0 ? t.c().MainForm.Imgwealth->Top() + 4 : k.top;
    EXPECT_EQ(t.c().MainForm.lbwealth->Top(), top);
  }
}

TEST(AvatarIndex, FromFaceCodes) {
  const std::pair<const char*, int> cases[] = {{"w3", 12}, {"m12", 0}, {"m", 0},    {"w", 10},   {"m1", 0},
                                               {"m10", 9}, {"m11", 0}, {"w10", 19}, {"w12", 10}, {"mx", 0}};
  for (auto [face, n] : cases) EXPECT_EQ(protocol::AvatarIndex(face), n) << face;
}

TEST_F(SeatingTest, DepartureClearsThePanelAndStartsTheReadyClock) {
  SeatFour();
  c().MainForm.Sysmsg[1]->AddItem("old");
  ASSERT_FALSE(Dispatch(PlayerLeft("bob", 1)).has_value());
  EXPECT_EQ(c().custom[1].name, "");
  EXPECT_EQ(c().userinfo[1].gold, 0);
  EXPECT_EQ(c().userinfo[1].nickname, "");
  EXPECT_EQ(c().MainForm.Nid[1]->Caption(), "");
  EXPECT_EQ(c().MainForm.Tou[1]->PictureId(), -1);
  EXPECT_EQ(c().g_nJoinCount, 3);
  EXPECT_FALSE(c().g_bTableCleared);
  // The virtual clock starts at 1000 s past midnight: 0:16:40.
  const auto& lines = c().MainForm.Sysmsg[0]->Items();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Bob退出了游戏 0:16:40");
  EXPECT_TRUE(c().MainForm.Sysmsg[1]->Items().empty());
  // The login reply set g_bTimeLimit: the ready clock runs 10 s (byte 11 = 1).
  EXPECT_TRUE(c().Ready_Flag);
  EXPECT_EQ(c().g_nClock, 10);
  EXPECT_EQ(c().MainForm.Number->Caption(), "10");
  EXPECT_TRUE(c().MainForm.Time_Img->Visible());
  // A second departure no longer restarts it.
  c().g_nClock = 4;
  ASSERT_FALSE(Dispatch(PlayerLeft("dave")).has_value());
  EXPECT_EQ(c().g_nClock, 4);
  EXPECT_EQ(c().g_nJoinCount, 2);
}

TEST_F(SeatingTest, PlayerCountsStayBetweenAnEmptyAndAFullTable) {
  SeatFour();
  // A result record empties the count; departures after it must not take it
  // below zero, or the next four arrivals would never make a full table.
  c().g_nJoinCount = 0;
  ASSERT_FALSE(Dispatch(PlayerLeft("bob")).has_value());
  ASSERT_FALSE(Dispatch(PlayerLeft("dave")).has_value());
  EXPECT_EQ(c().g_nJoinCount, 0);
  c().g_bPlayed = 1;  // a game was played: no bringing forward at the fourth
  for (const Player& p : Table()) ASSERT_FALSE(Dispatch(p.Build()).has_value());
  EXPECT_EQ(c().g_nJoinCount, 4);
  EXPECT_TRUE(c().g_bTableCleared);
  // Information repeated for seated players counts no fifth player, and the
  // information counter holds at 4 however many arrive.
  for (int round = 0; round < 3; ++round)
    for (const Player& p : Table()) ASSERT_FALSE(Dispatch(p.Build()).has_value());
  EXPECT_EQ(c().g_nJoinCount, 4);
  EXPECT_EQ(c().g_nInfoCount, 4);
}

TEST_F(SeatingTest, DepartureNameWithShiftedFirstByteAndOwnName) {
  SeatFour();
  Msg m = PlayerLeft("carol");
  m[16] = 'c' + 1;  // the first byte stored one higher
  m[8] = 1;
  ASSERT_FALSE(Dispatch(m).has_value());
  EXPECT_EQ(c().custom[2].name, "");
  EXPECT_EQ(Dispatch(PlayerLeft("alice")), 0);  // the local player: the program ends

  // With no local name (after leaving a table) an empty name ends nothing.
  TestClient u;
  u.StartConnected();
  u.c().custom[0].name.clear();
  EXPECT_FALSE(u.Catch([&] { protocol::Dispatch(u.c(), PlayerLeft("")); }).has_value());
}

TEST_F(SeatingTest, RemovalOfTwoOtherSeatsReportsBothInSeatOrder) {
  SeatFour();
  Msg m = Make(16, 8 | 2);  // bob (left) and dave (right)
  m[15] = 3;
  ASSERT_FALSE(Dispatch(m).has_value());
  // Each seat clears list 0 and adds its line; seat 2 (dave) comes first.
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"玩家Bob金币不够，退出游戏！"});
  EXPECT_FALSE(c().g_bInGame);
  EXPECT_FALSE(c().g_bTableCleared);
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);  // others only: the table stays
}

TEST_F(SeatingTest, RemovalOfTheLocalPlayerWithAnotherDropsTheTable) {
  SeatFour();
  t.socket.TakeSent();
  Msg m = Make(16, 4 | 1);
  m[15] = 3;
  m[11] = 4;  // the text for the own seat
  const int64_t before = static_cast<int64_t>(t.loop->TickCount());
  ASSERT_FALSE(Dispatch(m).has_value());
  EXPECT_EQ(c().frmOtherExit.Label1->Caption(), "您的金币不够，请更换房间或充值后继续游戏！");
  EXPECT_TRUE(c().frmOtherExit.form.Visible());
  EXPECT_TRUE(c().frmOtherExit.form.Topmost());
  EXPECT_TRUE(c().Score.form.Visible());
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(c().custom[p].name, "") << p;
  EXPECT_EQ(c().g_nJoinCount, 0);
  EXPECT_FALSE(c().MainForm.TimerKeepAlive.Enabled());
  EXPECT_FALSE(c().MainForm.TimerBong.Enabled());
  EXPECT_FALSE(c().g_bCanReconnect);
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);  // DropTable closed it before SendLeave
  // Two seconds without events in DropTable, then 0.4 s in SendLeave.
  EXPECT_GE(t.loop->TickCount() - before, 2400);

  TestClient other;
  other.StartConnected();
  protocol::Dispatch(other.c(), LoginReply(1));
  protocol::Dispatch(other.c(), Player{.ownSeat = 4, .seat = 4}.Build());
  Msg n = Make(16, 4);
  n[15] = 9;
  n[11] = 1;
  other.Catch([&] { protocol::Dispatch(other.c(), n); });
  EXPECT_EQ(other.c().frmOtherExit.Label1->Caption(), "您的金币不够，请领取低保或充值后继续游戏！");
}

TEST_F(SeatingTest, GoldChangesNeverGoBelowZero) {
  SeatFour();
  ASSERT_FALSE(Dispatch(Gold(false, true, 5000)).has_value());
  EXPECT_EQ(c().userinfo[0].gold, 0);
  EXPECT_EQ(c().MainForm.Cash[0]->Caption(), "金币0");
  ASSERT_FALSE(Dispatch(Gold(false, false, 250)).has_value());
  EXPECT_EQ(c().MainForm.Cash[0]->Caption(), "金币250");
  ASSERT_FALSE(Dispatch(Gold(true, false, 5, "carol")).has_value());
  EXPECT_EQ(c().userinfo[2].gold, 70005);
  EXPECT_EQ(c().MainForm.Cash[2]->Caption(), "金币70005");
  ASSERT_FALSE(Dispatch(Gold(true, true, 1'000'000, "bob")).has_value());
  EXPECT_EQ(c().userinfo[1].gold, 0);
  ASSERT_FALSE(Dispatch(Gold(true, true, 1, "nobody")).has_value());
  EXPECT_EQ(c().userinfo[3].gold, 1000);
  EXPECT_EQ(c().userinfo[2].gold, 70005);
}

TEST_F(SeatingTest, ReadyMarksAndTheAutomaticStartBeforeTheFirstGame) {
  ASSERT_FALSE(Dispatch(LoginReply(1)).has_value());
  auto table = Table();
  table[3].ready = false;
  for (const Player& p : table) ASSERT_FALSE(Dispatch(p.Build()).has_value());
  c().g_bTableCleared = false;
  c().g_AnNiuState[2] = 0;
  for (const char* who : {"bob", "carol"}) {
    Msg r = Make(23);
    r[15] = 1;
    PutBytes(r, 16, who);
    ASSERT_FALSE(Dispatch(r).has_value());
  }
  EXPECT_TRUE(c().MainForm.OK[1]->Visible());
  EXPECT_EQ(c().g_AnNiuState[2], 0);
  Msg r = Make(23);
  r[15] = 1;
  PutBytes(r, 16, "dave");
  ASSERT_FALSE(Dispatch(r).has_value());
  EXPECT_EQ(c().g_AnNiuState[2], 1);
  EXPECT_TRUE(c().g_bTableCleared);
  EXPECT_EQ(c().MainForm.AnNiu[2]->PictureId(), 156);
}

TEST_F(SeatingTest, ServerNoticeShowsTheTextAfterTwoSeconds) {
  SeatFour();
  Msg m = Make(22);
  PutGbk(m, 16, 200, "服务器维护");
  const int64_t before = t.loop->TickCount();
  ASSERT_FALSE(Dispatch(m).has_value());
  EXPECT_EQ(t.loop->TickCount() - before, 2000);
  EXPECT_TRUE(c().Hero.form.Visible());
  EXPECT_EQ(c().frmOtherExit.Label1->Caption(), "服务器维护");
  EXPECT_TRUE(c().frmOtherExit.form.Visible());
}

TEST_F(SeatingTest, ReconnectReplies) {
  Msg ok = Make(29);
  ok[15] = 1;
  PutToken(ok, 9, 9);
  c().g_Token = {1, 2};
  ASSERT_FALSE(Dispatch(ok).has_value());
  EXPECT_TRUE(c().g_bSeated);
  EXPECT_TRUE(c().g_bReconnected);
  EXPECT_EQ(c().g_Token, (std::array<uint8_t, 2>{1, 2}));  // type 29 carries no token
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"正在重连服务器，请等待...！"});
  Msg no = Make(29);
  EXPECT_EQ(Dispatch(no), 0);
  ASSERT_EQ(t.boxes.shown.size(), 1u);
  EXPECT_EQ(t.boxes.shown[0].text, "重连服务器失败，退出后请重新入座！");
}

TEST_F(SeatingTest, EndOfGameNoticePlacesTheClockByTheWealthIcon) {
  SeatFour();
  c().isWealthMutiple = 2;
  Msg m = Make(16);
  m[15] = 0;
  m[11] = 1;
  PutU32LE(m, 16, 150);
  ASSERT_FALSE(Dispatch(m).has_value());
  const auto& f = c().MainForm;
  EXPECT_TRUE(c().g_bShuffle);
  EXPECT_TRUE(c().g_bShuffling);
  EXPECT_EQ(f.Time_Img->Left(), f.Imgwealth->Left() + f.Imgwealth->Width() - 50);
  EXPECT_EQ(f.Time_Img->Top(), f.Imgwealth->Top() - 120);
  EXPECT_EQ(f.Number->Left(), f.Time_Img->Left() + 48);
  EXPECT_EQ(c().isWealthMutiple, 150);
  EXPECT_EQ(f.lbwealth->Caption(), "150");
  EXPECT_EQ(f.lbwealth->Left(), 58);
  EXPECT_TRUE(f.lbwealth->Visible());
  EXPECT_FALSE(c().g_bTimeLimit);
  // A second notice in the same game only updates the factor.
  PutU32LE(m, 16, 0);
  ASSERT_FALSE(Dispatch(m).has_value());
  EXPECT_FALSE(f.lbwealth->Visible());
}

TEST_F(SeatingTest, SeatChangeAnimationRunsFromTheStartButtonUntilTheNewSeating) {
  const std::vector<std::string> texts = {"正在随机换座中..", "正在随机换座中...", "正在随机换座中....",
                                          "正在随机换座中....."};
  ASSERT_FALSE(Dispatch(LoginReply(1, 20, "http://ads.example/x")).has_value());
  for (const Player& p : Table()) ASSERT_FALSE(Dispatch(p.Build()).has_value());
  auto& f = c().MainForm;
  // The end-of-game notice announces a random seat change; nothing runs yet.
  Msg notice = Make(16);
  notice[15] = 0;
  notice[11] = 1;
  ASSERT_FALSE(Dispatch(notice).has_value());
  ASSERT_TRUE(c().g_bShuffle);
  ASSERT_TRUE(c().g_bShuffling);
  EXPECT_FALSE(f.TimerShuffle.Enabled());
  EXPECT_FALSE(f.LblShuffle->Visible());

  c().desktop.ClickWidget(*f.AnNiu[2]);
  ASSERT_TRUE(c().g_bReady);
  EXPECT_TRUE(c().g_bShuffleAnim);
  EXPECT_FALSE(c().g_bShuffling);
  EXPECT_TRUE(f.TimerShuffle.Enabled());
  EXPECT_EQ(f.TimerShuffle.Interval(), 300);
  EXPECT_TRUE(f.ImgShuffle->Visible());
  EXPECT_TRUE(f.LblShuffle->Visible());
  EXPECT_TRUE(f.WebBrowser2->Visible());
  EXPECT_EQ(f.WebBrowser2->Navigations(), std::vector<std::string>{"http://ads.example/x.gamead"});
  EXPECT_EQ(f.LblShuffle->Caption(), texts[0]);
  // Each 300 ms tick shows the text at the position, then steps it on.
  std::vector<std::string> captions;
  for (int k = 0; k < 6; ++k) {
    ASSERT_FALSE(t.Advance(300).has_value());
    captions.push_back(f.LblShuffle->Caption());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{texts[0], texts[1], texts[2], texts[3], texts[0], texts[1]}));

  // The new seating: the first player information ends the animation.
  Player moved = Table()[1];
  moved.seat = 1;
  ASSERT_FALSE(Dispatch(moved.Build()).has_value());
  EXPECT_FALSE(f.TimerShuffle.Enabled());
  EXPECT_FALSE(f.ImgShuffle->Visible());
  EXPECT_FALSE(f.LblShuffle->Visible());
  EXPECT_FALSE(f.WebBrowser2->Visible());
  EXPECT_FALSE(c().g_bShuffleAnim);
  EXPECT_FALSE(c().g_bShuffling);
  ASSERT_FALSE(t.Advance(1200).has_value());
  EXPECT_EQ(f.LblShuffle->Caption(), texts[1]);
}

TEST(ClearTableReduced, AnchorsAreRounded) {
  TestClient t({800, 600});
  ASSERT_FALSE(t.Start().has_value());
  protocol::ClearTable(t.c());
  EXPECT_EQ(t.c().custom[2].handLeft, 305);
  EXPECT_EQ(t.c().custom[2].handTop, 148);   // 190 x 0.78125 = 148.4
  EXPECT_EQ(t.c().custom[3].handLeft, 508);  // 650 x 0.78125 = 507.8
  EXPECT_EQ(t.c().g_CardTop, 442);
  EXPECT_EQ(t.c().MainForm.cardImage[0][13]->Width(), 67);  // 86 x 0.78125 = 67.2
  EXPECT_EQ(t.c().MainForm.cardImage[0][13]->Height(), 92);
  EXPECT_TRUE(t.c().g_bNewGame);
  EXPECT_EQ(t.c().MainForm.lbwealth->Caption(), "1");
}

}  // namespace
