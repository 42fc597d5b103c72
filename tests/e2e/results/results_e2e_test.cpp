// Five games at a table of three bots, played through the automation
// endpoint as a quick player would (show the cards when asked, 提示 then 出牌
// on every turn, 开始 as soon as the next game can be started), none of the
// client's messages refused: the record window then
// lists games 1 to 5, each column's
// entries are the final scores the server settled, the totals are their
// sums, and a double click on game 2 shows that game's settlement again.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/e2e_harness.h"

namespace {

using e2e::FindForm;
using e2e::FindWidget;
using e2e::json;

std::vector<std::string> Items(const json& dump, const std::string& form, const std::string& name) {
  const json* w = FindWidget(dump, form, name);
  if (!w || !w->contains("items") || !(*w)["items"].is_array()) return {};
  return (*w)["items"].get<std::vector<std::string>>();
}

std::string Caption(const json& dump, const std::string& form, const std::string& name) {
  const json* w = FindWidget(dump, form, name);
  return w && w->contains("caption") && (*w)["caption"].is_string() ? (*w)["caption"].get<std::string>() : "";
}

long long Signed(const std::string& s) {
  return std::stoll(s);
}

class ResultsE2E : public e2e::BotTableTest {
 protected:
  ResultsE2E() : BotTableTest("tarnel-results-e2e", TARNEL_BIN_DIR) { pollMs_ = 100; }

  // Long turns: the test acts on every turn, the client's clock never has to.
  void StartServer() { BotTableTest::StartServer(20, 11); }

  void StartTable() {
    StartLobby("Quillmere", false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
        },
        30000))
        << server_.Log();
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  }

  // One step of the player: answers the ace call, plays the hint on his turn
  // (the hint passes by itself when nothing beats the table) and starts the
  // next game once the start button can be pressed.
  void Act() {
    const json s = automation_.Request({{"cmd", "state"}});
    if (!s.is_object() || !s.contains("g_AnNiuState")) return;
    if (!s.value("g_bInGame", true)) {
      // Once per settled game: the player information that follows the
      // results makes the button pressable again, and a second ready while
      // the next deal is on its way would be refused by the server.
      const int settled = s.value("g_nGameCount", 0);
      if (settled > startedAfter_ && s["g_AnNiuState"][2] == 0 &&
          automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}))
        startedAfter_ = settled;
      return;
    }
    const json dump = automation_.Request({{"cmd", "dump"}});
    const json* call = e2e::FindWidget(dump, "MainForm", "jiaoPai(0)");
    if (call && (*call)["visible"].get<bool>()) {
      automation_.Request({{"cmd", "click"}, {"widget", "jiaoPai(0)"}});
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false)) return;
    automation_.Request({{"cmd", "click"}, {"widget", "Operation(1)"}});
    automation_.Request({{"cmd", "click"}, {"widget", "Operation(0)"}});
  }

  int startedAfter_ = 0;  // the settled game after which start was pressed

  // The final scores of each game as the server settled them, in game order:
  // "game N over, multiple M: name +v name -v ...".
  std::vector<std::vector<long long>> ServerFinals() {
    std::vector<std::vector<long long>> games;
    const std::regex score(R"( ([+-]\d+))");
    for (const std::string& line : server_.Matching(" over, multiple ")) {
      const std::string tail = line.substr(line.find(':', line.find(" over, multiple ")) + 1);
      std::vector<long long> finals;
      for (std::sregex_iterator it(tail.begin(), tail.end(), score), end; it != end; ++it)
        finals.push_back(Signed((*it)[1]));
      std::sort(finals.begin(), finals.end());
      games.push_back(finals);
    }
    return games;
  }
};

TEST_F(ResultsE2E, RecordWindowListsFiveGamesAndShowsGameTwoAgain) {
  StartServer();
  StartTable();
  const int games = 5;
  ASSERT_TRUE(Until(
      [&] {
        return automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0) >= games;
      },
      180000 * games, [&] { Act(); }))
      << server_.Log();
  // Five games in a row with no message of the client refused by the server.
  EXPECT_EQ(server_.Count("refused from seat"), 0) << server_.Log();
  EXPECT_EQ(server_.Count("message refused by the table"), 0) << server_.Log();

  // Bring the table back should it be minimised, and
  // open the record window.
  json dump = automation_.Request({{"cmd", "dump"}});
  const json* table = FindForm(dump, "MainForm");
  ASSERT_NE(table, nullptr);
  if (table->value("minimized", false)) {
    ASSERT_TRUE(automation_.Ok({{"cmd", "window"}, {"form", "MainForm"}, {"action", "restore"}}));
  }
  const json* hero = FindForm(dump, "Hero");
  ASSERT_NE(hero, nullptr);
  if (!hero->value("visible", false)) {
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(6)"}}));
  }
  dump = automation_.Request({{"cmd", "dump"}});
  ASSERT_TRUE(FindForm(dump, "Hero")->value("visible", false));

  const std::vector<std::string> num = Items(dump, "Hero", "Num");
  ASSERT_GE(num.size(), static_cast<size_t>(games));
  for (int g = 0; g < games; ++g) {
    std::string n = std::to_string(g + 1);
    EXPECT_EQ(num[g], std::string(12 - n.size(), ' ') + n);
  }
  const size_t played = num.size();
  const std::vector<std::vector<long long>> server = ServerFinals();
  ASSERT_GE(server.size(), played) << server_.Log();
  std::vector<std::vector<std::string>> grade(4);
  for (int p = 0; p < 4; ++p) {
    grade[p] = Items(dump, "Hero", "Grade(" + std::to_string(p) + ")");
    ASSERT_EQ(grade[p].size(), played) << p;
    long long sum = 0;
    for (const std::string& v : grade[p]) sum += Signed(v);
    EXPECT_EQ(Caption(dump, "Hero", "sunScore(" + std::to_string(p) + ")"), std::to_string(sum)) << p;
  }
  // Each game's column entries are that game's final scores.
  for (size_t g = 0; g < played; ++g) {
    std::vector<long long> client;
    for (int p = 0; p < 4; ++p) client.push_back(Signed(grade[p][g]));
    std::sort(client.begin(), client.end());
    EXPECT_EQ(client, server[g]) << "game " << g + 1;
  }

  // Game 2: select its line (the second row), then double-click the list.
  const int rowY = 2 + 15 + 7;  // inside the second row of 15-pixel lines
  for (const char* action : {"down", "up"})
    ASSERT_TRUE(automation_.Ok(
        {{"cmd", "mouse"}, {"form", "Hero"}, {"widget", "Num"}, {"action", action}, {"x", 10}, {"y", rowY}}));
  ASSERT_TRUE(automation_.Ok({{"cmd", "dblclick"}, {"form", "Hero"}, {"widget", "Num"}}));
  dump = automation_.Request({{"cmd", "dump"}});
  EXPECT_TRUE(FindForm(dump, "Score")->value("visible", false));
  for (int p = 0; p < 4; ++p) {
    const std::vector<std::string> result = Items(dump, "Score", "State(" + std::to_string(p + 4) + ")");
    ASSERT_EQ(result.size(), 1u) << p;
    EXPECT_EQ(result[0], grade[p][1] + "金币") << p;
  }
}

}  // namespace
