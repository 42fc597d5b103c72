// Start-up from the lobby's command line, and shutdown.
#include "run/startup.h"

#include <gtest/gtest.h>

#include "platform/instance.h"
#include "session/hall.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

TEST(Startup, NormalLaunchConnectsAndListensUnderItsCaption) {
  TestClient t;
  Launch l;
  l.tail = "16th$17th$";
  // Start returns an optional exit code; no value means start-up went on and the client kept
  // running, while the other tests see 0 or 1 when it ends.
  ASSERT_FALSE(t.Start(l).has_value());
  state::Client& c = t.c();
  // Exactly one connection attempt is made, to the host and port shown.
  EXPECT_EQ(t.socket.connects, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", 6000}}));
  EXPECT_TRUE(c.MainForm.TimerBong.Enabled());
  EXPECT_TRUE(c.Login_Flag);
  EXPECT_TRUE(c.g_bSockReady);
  EXPECT_FALSE(c.g_bWatch);
  // With hall mode off, the hall title keeps this value and the caption stays "Tarnel", as the
  // hall-mode test also checks.
  EXPECT_EQ(c.g_strHallTitle, "Quillmere");
  EXPECT_EQ(c.MainForm.form.Caption(), "Tarnel");
  EXPECT_TRUE(t.lobby.Listening("Tarnel"));
  EXPECT_TRUE(c.MainForm.form.Visible());
  EXPECT_EQ(c.custom[0].name, "alice");
  EXPECT_EQ(c.custom[0].seat, 0);
  EXPECT_EQ(c.MainForm.Location->Caption(), "新手房");
  EXPECT_EQ(c.MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"正在连接服务器..."});
  // Restored at step 15, then minimised again by the first showing.
  EXPECT_EQ(t.HallCommands(), (std::vector<uint32_t>{platform::SC_RESTORE, platform::SC_MINIMIZE}));
  EXPECT_FALSE(c.g_bAway);
  // Ten is the play time outside hall mode; hall mode gives 0 and sets the away flag.
  EXPECT_EQ(c.g_nPlayTime, 10);
  // A normal launch shows no message box at all.
  EXPECT_TRUE(t.boxes.shown.empty());
}

// Holding the instance lock on the same folder under "tarnel" makes Start end with 1, one warning
// box and no connection attempt.
TEST(Startup, SecondInstanceIsRefused) {
  TestClient t;
  // The lock is held through the result kept in held, so it must stay in scope until Start has
  // run.
  auto held = platform::InstanceLock::TryAcquire(t.folder.Path(), "tarnel");
  ASSERT_TRUE(held.lock);
  EXPECT_EQ(t.Start(), 1);
  ASSERT_EQ(t.boxes.shown.size(), 1u);
  EXPECT_EQ(t.boxes.shown[0].title, "警告");
  EXPECT_EQ(t.boxes.shown[0].text, "Tarnel已经运行！");
  EXPECT_TRUE(t.socket.connects.empty());
}

// Both an empty line and a line of blanks are refused before anything is sent to the lobby, so no
// hall command is posted.
TEST(Startup, EmptyCommandLineIsRefusedWithoutTouchingTheLobby) {
  for (const char* line : {"", "   "}) {
    TestClient t;
    EXPECT_EQ(t.Start(std::string(line)), 1);
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].title, "警告");
    EXPECT_EQ(t.boxes.shown[0].text, "本游戏需从游戏大厅中启动！");
    EXPECT_TRUE(t.HallCommands().empty());
  }
}

// Each case breaks one field of an otherwise valid Launch; Start must end with some exit code,
// show no box, open no connection and install no listener.
TEST(Startup, MalformedCommandLinesRestoreTheLobbyAndEndSilently) {
  struct Case {
    const char* why;
    Launch launch;
  };
  std::vector<Case> cases;
  // Builds a default Launch, applies the edit and stores it with its label; the generic lambda
  // lets each edit be its own lambda type.
  auto add = [&](const char* why, auto edit) {
    Launch l;
    edit(l);
    cases.push_back({why, l});
  };
  add("port not a number", [](Launch& l) { l.port = "60a0"; });
  // 65536 is one past the largest 16-bit port, so ToPort rejects it.
  add("port beyond 16 bits", [](Launch& l) { l.port = "65536"; });
  add("empty proxy type", [](Launch& l) { l.proxyType = ""; });
  add("hall mode not a number", [](Launch& l) { l.hallMode = "yes"; });
  // Seventeen characters is one over the limit that the sixteen-character test keeps whole.
  add("account of 17 characters", [](Launch& l) { l.user = std::string(17, 'a'); });
  add("password of 17 characters", [](Launch& l) { l.pass = std::string(17, 'p'); });
  add("account not single-byte", [](Launch& l) { l.user = "张三"; });
  // ToInt16 rejects hexadecimal text, as the number conversion cases show for "0x1".
  add("hexadecimal number", [](Launch& l) { l.propParam = "0x10"; });
  // 256 characters cannot be given as a count that fits in one byte, whose largest value is 255.
  add("proxy user longer than a byte counts", [](Launch& l) { l.proxyUser = std::string(256, 'u'); });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    TestClient t;
    // RestoreHall runs, but the lobby caption is known only from field 12
    // on: earlier failures have none to restore.
    EXPECT_TRUE(t.Start(k.launch).has_value());
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_TRUE(t.socket.connects.empty());
    EXPECT_FALSE(t.lobby.Listening("Tarnel"));
  }
  // Fewer than fifteen fields leave numeric fields empty: malformed too.
  TestClient t;
  // Only four fields are given, so every later numeric field is empty and fails conversion, giving
  // exit code 1.
  EXPECT_EQ(t.Start(std::string("alice$secret$127.0.0.1$6000$")), 1);
  // A failure once the lobby caption is known restores the lobby.
  TestClient late;
  // The lobby window must exist for the restore to be posted to it.
  late.lobby.windows.insert("HallCaption");
  Launch l;
  l.hallMode = "1";
  l.hallTitle = "HallCaption";
  // Hall mode and the hall caption parse, then this field fails, so the failure comes after the
  // caption is known.
  l.propParam = "x";
  EXPECT_EQ(late.Start(l), 1);
  ASSERT_FALSE(late.lobby.posted.empty());
  EXPECT_EQ(late.lobby.posted.back().caption, "HallCaption");
  EXPECT_EQ(late.lobby.posted.back().message.wParam, platform::SC_RESTORE);
}

// In the login message the account starts at offset 16 and the password at 32, so sixteen
// characters fill 16..31 and 32..47; byte 48 staying 0 shows the password did not run past its
// slot.
TEST(Startup, SixteenCharacterAccountIsKeptWhole) {
  TestClient t;
  Launch l;
  l.user = "abcdefghijklmnop";
  l.pass = "0123456789abcdef";
  ASSERT_FALSE(t.Start(l).has_value());
  const Msg& login = t.c().session.LoginMsg;
  EXPECT_EQ(login[31], 'p');
  EXPECT_EQ(login[47], 'f');
  EXPECT_EQ(login[48], 0);
}

// Hall mode is chosen by the field's numeric value, so "1.0", "01" and " 1 " all count as 1, and
// any other number leaves it off.
TEST(Startup, HallModeFieldByNumericValue) {
  struct Case {
    const char* field;
    bool on;
  };
  for (const Case& k : {Case{"1", true}, Case{"1.0", true}, Case{"01", true}, Case{" 1 ", true},
                        Case{"2", false}, Case{"0", false}}) {
    SCOPED_TRACE(k.field);
    TestClient t;
    t.lobby.windows.insert("HallCaption");
    Launch l;
    l.hallMode = k.field;
    l.hallTitle = "HallCaption";
    ASSERT_FALSE(t.Start(l).has_value());
    state::Client& c = t.c();
    EXPECT_EQ(c.g_bHallMode, k.on);
    // Only in hall mode is the hall title taken from the command line; otherwise it keeps the
    // default.
    EXPECT_EQ(c.g_strHallTitle, k.on ? "HallCaption" : "Quillmere");
    EXPECT_EQ(c.MainForm.form.Caption(), k.on ? "Table 3" : "Tarnel");
    EXPECT_EQ(c.g_bAway, k.on);
    EXPECT_EQ(c.g_bBossKey, k.on);
    EXPECT_EQ(c.g_nPlayTime, k.on ? 0 : 10);
    EXPECT_TRUE(t.lobby.Listening(k.on ? "Table 3" : "Tarnel"));
  }
}

// At each screen size, a room name of eleven characters gets a font two points smaller than one of
// ten; on 800x600 the ten-character name is drawn at size 10.
TEST(Startup, RoomNamesLongerThanTenCharactersAreTwoPointsSmaller) {
  for (auto screen : {platform::ui::Size{1024, 768}, platform::ui::Size{800, 600}}) {
    double sizes[2];
    for (int i = 0; i < 2; ++i) {
      TestClient t(screen);
      Launch l;
      l.room = i == 0 ? "一二三四五六七八九十" : "一二三四五六七八九十一";
      ASSERT_FALSE(t.Start(l).has_value());
      sizes[i] = t.c().MainForm.Location->FontSize();
    }
    EXPECT_EQ(sizes[0] - sizes[1], 2);
    if (screen.w == 800) {
      EXPECT_EQ(sizes[0], 10);
    }
  }
}

// With no lobby window, the connection attempt still starts, then Start ends with 0 at the restore
// step, showing no box and installing no listener.
TEST(Startup, MissingLobbyEndsAtRestoreAfterTheConnectionBegan) {
  TestClient t;
  t.lobby.windows.clear();
  EXPECT_EQ(t.Start(), 0);
  EXPECT_EQ(t.socket.connects.size(), 1u);
  EXPECT_TRUE(t.boxes.shown.empty());
  EXPECT_FALSE(t.lobby.Listening("Tarnel"));
}

// A line not ending in "$" is a spectator launch: the text after the room is read as a number into
// valueG, and text that is not a number, such as "12x", gives 0.
TEST(Startup, SpectatorLaunchTakesTheTextAfterTheRoomAsValueG) {
  TestClient t;
  // Does not end in "$": spectator mode; the rest after the room is a number.
  EXPECT_EQ(t.Start(std::string("alice$pw$127.0.0.1$6000$room$123456789")), 1);  // fields 6+ are empty
  EXPECT_TRUE(t.c().g_bWatch);
  EXPECT_EQ(t.c().userinfo[0].valueG, 123456789);
  TestClient u;
  EXPECT_EQ(u.Start(std::string("alice$pw$127.0.0.1$6000$room$12x")), 1);
  EXPECT_EQ(u.c().userinfo[0].valueG, 0);
}

// Proxy type 3 opens no connection, leaves the login flag and main tick off, but still shows the
// connecting line; type 5 connects to the proxy host instead of the server.
TEST(Startup, ProxyTypeFiveConnectsToTheProxyAndOtherTypesOpenNoConnection) {
  TestClient t;
  Launch l;
  l.proxyType = "3";
  ASSERT_FALSE(t.Start(l).has_value());
  EXPECT_TRUE(t.socket.connects.empty());
  EXPECT_FALSE(t.c().Login_Flag);
  EXPECT_FALSE(t.c().MainForm.TimerBong.Enabled());
  EXPECT_EQ(t.c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"正在连接服务器..."});

  TestClient p;
  // The same Launch is reused with only the proxy fields changed.
  l.proxyType = "5";
  l.proxyHost = "127.0.0.2";
  l.proxyPort = "1080";
  ASSERT_FALSE(p.Start(l).has_value());
  ASSERT_EQ(p.socket.connects.size(), 1u);
  EXPECT_EQ(p.socket.connects[0].first, "127.0.0.2");
  EXPECT_FALSE(p.c().Login_Flag);
  // The main tick starts when the tunnel is open.
  EXPECT_FALSE(p.c().MainForm.TimerBong.Enabled());
}

// Text is read as a number and then rounded: leading zeros and blanks are allowed, halves go to
// the even neighbour (2.5 gives 2, 3.5 gives 4), and anything outside -32768..32767 or not plain
// decimal gives no value.
TEST(Startup, NumberConversion) {
  const std::pair<const char*, std::optional<int16_t>> cases[] = {{"1", 1},
                                                                  {"1.0", 1},
                                                                  {"01", 1},
                                                                  {" 7 ", 7},
                                                                  {"-3", -3},
                                                                  {"2.5", 2},
                                                                  {"3.5", 4},
                                                                  {"32767", 32767},
                                                                  {"-32768", -32768},
                                                                  {"32768", std::nullopt},
                                                                  {"", std::nullopt},
                                                                  {"abc", std::nullopt},
                                                                  {"1,0", std::nullopt},
                                                                  {"inf", std::nullopt},
                                                                  {"0x1", std::nullopt}};
  for (auto [text, want] : cases) EXPECT_EQ(run::ToInt16(text), want) << '"' << text << '"';
}

// Ports use the unsigned 16-bit range, so 40000 and 65535 are kept, "6000.0" gives 6000, and 65536
// and -1 are rejected.
TEST(Startup, PortsAboveTheSignedRangeAreAccepted) {
  const std::pair<const char*, std::optional<uint16_t>> cases[] = {
      {"40000", 40000}, {"65535", 65535}, {"6000.0", 6000}, {"65536", std::nullopt}, {"-1", std::nullopt}};
  for (auto [text, want] : cases) EXPECT_EQ(run::ToPort(text), want) << '"' << text << '"';
  TestClient t;
  Launch l;
  l.port = "45678";
  ASSERT_FALSE(t.Start(l).has_value());
  EXPECT_EQ(t.c().g_nServerPort, 45678);
  ASSERT_EQ(t.socket.connects.size(), 1u);
}

// Form_Unload is run under Catch, which returns 0 here; the listener must be gone, the main and
// Score forms unloaded and frmOtherExit hidden.
TEST(Shutdown, UnloadsEveryWindowAndRemovesTheProcedure) {
  TestClient t;
  t.StartConnected();
  t.c().Score.form.Show();
  t.c().frmOtherExit.form.Show();
  EXPECT_EQ(t.Catch([&] { run::Form_Unload(t.c()); }), 0);
  EXPECT_FALSE(t.lobby.Listening("Tarnel"));
  EXPECT_FALSE(t.c().MainForm.form.Loaded());
  EXPECT_FALSE(t.c().Score.form.Loaded());
  EXPECT_FALSE(t.c().frmOtherExit.form.Visible());
}

}  // namespace
