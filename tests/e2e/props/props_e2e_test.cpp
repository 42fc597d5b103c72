// One game at a table of three bots with the prop plug-in PropDll and the
// server's chests: the player plays the hint on every turn and, when he has
// won, opens a chest with a click. The chest caption appears, the settlement
// follows it, and the gold in the four panels is the gold the server keeps
// (the game's result plus the chest, from the server's log).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/e2e_harness.h"

namespace {

using e2e::FindWidget;
using e2e::json;

class PropsE2E : public e2e::BotTableTest {
 protected:
  PropsE2E() : BotTableTest("tarnel-props-e2e", TARNEL_BIN_DIR) {
    serverArgs_ = {"--props", "--gold", "50000"};
    lobbyArgs_ = {"--props"};
    withPlugin_ = true;
  }

  std::string Caption(const json& dump, const std::string& name) {
    const json* w = FindWidget(dump, "MainForm", name);
    return w && (*w)["caption"].is_string() ? (*w)["caption"].get<std::string>() : "";
  }
  bool Visible(const json& dump, const std::string& name) {
    const json* w = FindWidget(dump, "MainForm", name);
    return w && (*w)["visible"].get<bool>();
  }

  // Plays like a quick player: the ace call shown, the hint on each turn, a
  // chest clicked when his own chests wait.
  void Act(const json& s, const json& dump) {
    const json* chest = FindWidget(dump, "MainForm", "ImgProp(3)");
    if (chest && (*chest)["visible"].get<bool>() && (*chest)["enabled"].get<bool>() && !clicked_) {
      clicked_ = automation_.Ok({{"cmd", "click"}, {"widget", "ImgProp(3)"}});
      return;
    }
    if (!s.value("g_bInGame", false)) return;
    if (Visible(dump, "jiaoPai(0)")) {
      automation_.Request({{"cmd", "click"}, {"widget", "jiaoPai(0)"}});
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false)) return;
    automation_.Request({{"cmd", "click"}, {"widget", "Operation(1)"}});
    automation_.Request({{"cmd", "click"}, {"widget", "Operation(0)"}});
  }

  bool clicked_ = false;
};

TEST_F(PropsE2E, TheChestShowComesBeforeTheSettlementAndThePanelsAgreeWithTheServer) {
  StartServer(20, 5);
  if (HasFatalFailure()) return;
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s.value("g_bSeated", false) && s.value("Prop_GameDllState", 0) == 2 &&
               s["g_AnNiuState"][2] == 0;
      },
      30000))
      << server_.Log();
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));

  bool sawChests = false, captionBeforeSettlement = false;
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        const json dump = automation_.Request({{"cmd", "dump"}});
        const std::string caption = Caption(dump, "LbProp");
        if (Visible(dump, "LbProp") && caption.find("宝箱") != std::string::npos) {
          sawChests = true;
          if (s.value("g_nGameCount", 0) == 0) captionBeforeSettlement = true;
        }
        if (s.value("g_nGameCount", 0) >= 1) return true;
        Act(s, dump);
        return false;
      },
      150000))
      << server_.Log();
  EXPECT_TRUE(sawChests);
  EXPECT_TRUE(captionBeforeSettlement);
  ASSERT_EQ(server_.Count(" chest +"), 1) << server_.Log();

  // "game 1 over, multiple M: name +v [chest +a] name -v ...": the gold each
  // player has now, from the starting 50000.
  const std::string line = server_.Matching("game 1 over")[0];
  std::map<std::string, long long> gold;
  std::istringstream words(line.substr(line.find(':', line.find("over")) + 1));
  std::string word, name;
  for (bool chest = false; words >> word;) {
    if (word == "chest") {
      chest = true;
    } else if (word[0] == '+' || word[0] == '-') {
      gold[name] += std::stoll(word) + (chest ? 0 : 50000);
      chest = false;
    } else {
      name = word;
    }
  }
  ASSERT_EQ(gold.size(), 4u) << line;

  // Right after the settlement (the client's own sums), and again once the
  // start button has brought the server's fresh player information.
  auto checkPanels = [&](const char* when) {
    const json s = automation_.Request({{"cmd", "state"}});
    const json dump = automation_.Request({{"cmd", "dump"}});
    ASSERT_TRUE(s.contains("userinfo")) << s.dump();
    for (int p = 0; p < 4; ++p) {
      const std::string account = s["userinfo"][p].value("account", "");
      ASSERT_TRUE(gold.count(account)) << account << " in " << line;
      const std::string cash = Caption(dump, "Cash(" + std::to_string(p) + ")");
      const size_t digit = cash.find_first_of("0123456789");
      ASSERT_NE(digit, std::string::npos) << cash;
      EXPECT_EQ(std::stoll(cash.substr(digit)), gold[account])
          << when << ", position " << p << ": " << cash << "\n"
          << line;
    }
  };
  checkPanels("after the settlement");
  // The chest's lines went into the talk history, a few lines after one
  // game: it shows them from its first line, not its last line alone at the
  // top of an empty box.
  {
    const json dump = automation_.Request({{"cmd", "dump"}});
    const json* history = FindWidget(dump, "Talk", "Text1");
    ASSERT_TRUE(history);
    ASSERT_GE((*history)["items"].size(), 2u) << (*history).dump();
    ASSERT_LE((*history)["items"].size(), 6u) << (*history).dump();
    EXPECT_EQ((*history)["topIndex"].get<int>(), 0) << (*history).dump();
  }
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  // The fresh information writes the amount after "金币".
  ASSERT_TRUE(Until(
      [&] {
        const json dump = automation_.Request({{"cmd", "dump"}});
        return Caption(dump, "Cash(0)").rfind("金币", 0) == 0;
      },
      20000))
      << server_.Log();
  checkPanels("after the fresh information");
}

}  // namespace
