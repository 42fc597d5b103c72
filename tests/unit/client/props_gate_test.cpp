// The prop plug-in gate on the player-information message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol/dispatch.h"
#include "support/msg_builders.h"
#include "support/scripted_prop_plugin.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

// Each test starts from a connected client with the prop switch on and parameter 7, four ticks run
// and the login reply handled; a test then calls Install (if it wants a plug-in) before seating
// players with Seat.
class PropsGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launch l;
    l.propSwitch = "1";
    l.propParam = "7";
    t.StartConnected(l);
    // Ticks returns a value only when the sitting has ended, so the setup stops here if the client
    // quit during its first ticks.
    ASSERT_FALSE(t.Ticks(4).has_value());
    protocol::Dispatch(c(), LoginReply(1));
  }
  state::Client& c() { return t.c(); }
  // Puts plugin/tools/PropDll.so beside the program and a scripted plug-in
  // behind the loader.
  platform::ScriptedPropPlugin* Install() {
    std::filesystem::create_directories(t.folder.Path() + "/plugin/tools");
    // The gate only needs a file at this path; the load itself goes through the replaced
    // loadPlugin below.
    std::ofstream(t.folder.Path() + "/plugin/tools/PropDll.so") << "x";
    auto owned = std::make_unique<platform::ScriptedPropPlugin>();
    platform::ScriptedPropPlugin* raw = owned.get();
    // The loader is a copyable callable, so the move-only plug-in sits in a shared holder; the
    // first successful load moves it out, and any later successful load hands back an empty
    // pointer.
    auto holder = std::make_shared<std::unique_ptr<platform::ScriptedPropPlugin>>(std::move(owned));
    c().services.loadPlugin = [holder, this](const std::string& path, std::string*,
                                             bool* retry) -> std::unique_ptr<platform::PropPlugin> {
      loadedFrom = path;
      ++loads;
      // Each pending failure sets *retry and returns nullptr, which leaves the state at 0 so the
      // next player message loads again (the test after InitdllFalse counts two loads).
      if (factoryFails > 0) {
        --factoryFails;
        *retry = true;
        return nullptr;
      }
      return std::move(*holder);
    };
    // The raw pointer lets a test script and inspect the plug-in after the client has taken
    // ownership of it.
    return raw;
  }
  // By default the local player, own seat 2, takes seat 2, which maps to position 0.
  void Seat(Player p = {.ownSeat = 2, .seat = 2}) { protocol::Dispatch(c(), p.Build()); }
  TestClient t;
  std::string loadedFrom;
  int loads = 0;
  int factoryFails = 0;  // loads that report a factory failure first
};

TEST_F(PropsGateTest, WithoutThePluginFileTheStateIsDisabledAndPlayGoesOn) {
  Seat();
  EXPECT_EQ(c().Prop_GameDllState, -1);
  EXPECT_FALSE(c().props.plugin);
  EXPECT_EQ(c().custom[0].seat, 2);
}

TEST_F(PropsGateTest, StartsWithChestsWhenGetBaoInfoAnswersTrue) {
  auto* plugin = Install();
  Seat();
  EXPECT_EQ(loadedFrom, t.folder.Path() + "/plugin/tools/PropDll.so");
  EXPECT_EQ(c().Prop_GameDllState, 2);
  ASSERT_GE(plugin->calls.size(), 3u);
  EXPECT_EQ(plugin->calls[0], "Initdll(alice,1,7)");
  EXPECT_EQ(plugin->calls[1], "GetBaoInfo()");
  // Position 0 is the local player; bob at seat 8 sits at position 2 from own seat 2, hence
  // ClearUser(2) below.
  EXPECT_EQ(plugin->calls[2], "SetUserinfo(alice,0)");
  // Another player: ClearUser for the position, then SetUserinfo.
  Seat({.ownSeat = 2, .seat = 8, .account = "bob"});
  EXPECT_NE(std::find(plugin->calls.begin(), plugin->calls.end(), "ClearUser(2)"), plugin->calls.end());
  // A message with byte 255 set disables it whatever the state.
  Seat({.ownSeat = 2, .seat = 4, .account = "carol", .noPlugin = true});
  EXPECT_EQ(c().Prop_GameDllState, -1);
}

// A plug-in that refuses a player (SetUserinfo False) is shut down and
// stays off for the sitting: the game goes on and no later prop message
// reaches it.
TEST_F(PropsGateTest, APlayerItRefusesShutsItDownForGood) {
  auto* plugin = Install();
  Seat();
  ASSERT_EQ(c().Prop_GameDllState, 2);
  ASSERT_TRUE(c().MainForm.Bank->Visible());
  plugin->userResult = false;
  Seat({.ownSeat = 2, .seat = 8, .account = "bob"});
  EXPECT_EQ(c().Prop_GameDllState, -1);
  EXPECT_FALSE(c().props.g_bPropReady);
  // Refusing a player ends in InitExit(0) and state -1, while the seating itself still goes
  // through.
  EXPECT_NE(std::find(plugin->calls.begin(), plugin->calls.end(), "InitExit(0)"), plugin->calls.end());
  EXPECT_EQ(c().custom[2].name, "bob");  // seated all the same
  plugin->calls.clear();
  plugin->userResult = true;
  Seat({.ownSeat = 2, .seat = 4, .account = "carol"});
  // The chest announcement (type 46) no longer reaches a plug-in that is shut down.
  protocol::Dispatch(c(), Make(46));
  for (const std::string& call : plugin->calls) EXPECT_EQ(call.rfind("Rec_MSG", 0), std::string::npos) << call;
  EXPECT_EQ(c().Prop_GameDllState, -1);
  EXPECT_FALSE(c().props.resultInfoArrived);
}

TEST_F(PropsGateTest, InitdllFalseLeavesItUnstartedForTheNextMessage) {
  auto* plugin = Install();
  plugin->initResult = false;
  Seat();
  // A false Initdll answer leaves state 0, unlike the failed call in
  // AFailedInitdllCallKeepsItDisabled, which gives -1.
  EXPECT_EQ(c().Prop_GameDllState, 0);
  EXPECT_FALSE(c().props.plugin);
}

TEST_F(PropsGateTest, AFactoryFailureIsTriedAgainOnTheNextPlayerMessage) {
  auto* plugin = Install();
  factoryFails = 1;
  Seat();
  EXPECT_EQ(c().Prop_GameDllState, 0);
  EXPECT_TRUE(plugin->calls.empty());
  Seat({.ownSeat = 2, .seat = 8, .account = "bob"});
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(c().Prop_GameDllState, 2);
}

TEST_F(PropsGateTest, TheKeyComesFromTheProgramFoldersSettings) {
  // The settings key is passed as a fourth Initdll argument.
  std::ofstream(t.folder.Path() + "/tarnel.ini") << "[plugin]\r\ninitkey=k-from-settings\r\n";
  auto* plugin = Install();
  Seat();
  ASSERT_FALSE(plugin->calls.empty());
  EXPECT_EQ(plugin->calls[0], "Initdll(alice,1,7,k-from-settings)");
}

TEST_F(PropsGateTest, AFailedInitdllCallKeepsItDisabled) {
  auto* plugin = Install();
  plugin->failing.insert("Initdll");
  Seat();
  EXPECT_EQ(c().Prop_GameDllState, -1);
}

TEST_F(PropsGateTest, SwitchOffInTheLaunchFieldsDisablesIt) {
  TestClient u;
  // The default launch fields leave the prop switch off, so seating alone gives state -1.
  u.StartConnected();  // field 14 = 0
  protocol::Dispatch(u.c(), LoginReply(1));
  protocol::Dispatch(u.c(), Player{.ownSeat = 2, .seat = 2}.Build());
  EXPECT_EQ(u.c().Prop_GameDllState, -1);
}

}  // namespace
