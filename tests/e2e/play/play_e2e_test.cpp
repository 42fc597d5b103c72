// Whole games at the table. The reference server runs with three bots and
// one account; the lobby stand-in starts the real tarnel (SDL dummy drivers)
// for it. The first test leaves the client alone in hall mode with two-second
// turns, so that its own time-outs answer the ace call and lead or pass for
// it; the second plays like a person through the automation endpoint
// (cards raised by clicking them, 出牌, 提示, 过). Every game must reach its
// settlement with no message of the client refused by the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/e2e_harness.h"

namespace {

using e2e::FindWidget;
using e2e::FormVisible;
using e2e::json;
using e2e::LowestHandCard;

int GamesWanted(int fallback) {
  const char* v = std::getenv("TARNEL_PLAY_GAMES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

class PlayE2E : public e2e::BotTableTest {
 protected:
  PlayE2E() : BotTableTest("tarnel-play-e2e", TARNEL_BIN_DIR) {}

  void StartTable(bool hall) {
    StartLobby(hall ? "TestHall" : "Quillmere", hall);
    if (HasFatalFailure()) return;
    // Seated: the start button can be pressed.
    ASSERT_TRUE(Until([&] { return server_.Count("alice sits at seat") > 0; }, 20000)) << server_.Log();
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
        },
        20000));
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  }

  int GamesOver() const { return server_.Count(" over, multiple "); }

  void ExpectNothingRefused() {
    EXPECT_EQ(server_.Count("refused from seat"), 0) << server_.Log();
    EXPECT_EQ(server_.Count("message refused by the table"), 0) << server_.Log();
  }

  void Screenshot(const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    automation_.Request({{"cmd", "screenshot"},
                         {"path", std::string(SCREENSHOT_DIR) + "/" + name + ".png"},
                         {"form", "MainForm"}});
  }
};

// Two-second turns: the call clock declines, a leading time-out plays the
// hint's lowest group (or the lowest card), a following time-out passes.
TEST_F(PlayE2E, HallModeTimeOutsPlayWholeGamesWithoutRefusals) {
  StartServer(2, 7);
  StartTable(true);
  const int games = GamesWanted(2);
  // Each game's four records reach the settlement (its game count; the
  // window itself stays hidden once repeated time-outs sent the table away).
  ASSERT_TRUE(Until([&] { return GamesOver() >= games; }, 150000 * games)) << server_.Log();
  EXPECT_TRUE(Until(
      [&] {
        return automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0) >= games;
      },
      20000));
  // The client answered its own ace calls and turns: the server never had
  // to act for a connected player.
  EXPECT_EQ(server_.Count("the server plays"), 0);
  ExpectNothingRefused();
  Screenshot("play-hall-settled");
}

// A person's game: raise cards by clicking them and press 出牌 when leading;
// when following, 过 on the first turn, then 提示 and 出牌 (the hint passes by
// itself when nothing beats the table).
TEST_F(PlayE2E, PersonPlaysAGameThroughTheAutomationEndpoint) {
  StartServer(20, 7);
  StartTable(false);
  int raisedByClick = 0, played = 0, hinted = 0, passed = 0;
  auto turn = [&] {
    const json s = automation_.Request({{"cmd", "state"}});
    if (!s.is_object() || !s.contains("custom")) return;
    const json dump = automation_.Request({{"cmd", "dump"}});
    // The ace call: show the cards when offered.
    const json* call = FindWidget(dump, "MainForm", "jiaoPai(0)");
    if (call && (*call)["visible"].get<bool>()) {
      automation_.Request({{"cmd", "click"}, {"widget", "jiaoPai(0)"}});
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false)) return;
    const int cardTop = s["g_CardTop"];
    if (s["g_TableType"] == 0) {
      // Leading: click the rightmost (lowest) hand card, then 出牌.
      const std::string lowest = LowestHandCard(dump, cardTop);
      if (lowest.empty()) return;
      if (automation_.Ok({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "down"}})) {
        automation_.Request({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "up"}});
        const json after = automation_.Request({{"cmd", "dump"}});
        const json* w = FindWidget(after, "MainForm", lowest);
        if (w && (*w)["top"].get<int>() < cardTop) ++raisedByClick;
      }
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(0)"}})) ++played;
    } else if (passed == 0) {
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(2)"}})) ++passed;
    } else {
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(1)"}})) ++hinted;
      // 出牌 is still there when the hint raised a candidate.
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(0)"}})) ++played;
    }
    // A refused play would leave the notice up: none may appear.
    EXPECT_FALSE(FormVisible(automation_.Request({{"cmd", "dump"}}), "ChuPai"));
  };
  ASSERT_TRUE(Until([&] { return GamesOver() >= 1; }, 300000, turn)) << server_.Log();
  EXPECT_GT(raisedByClick, 0);
  EXPECT_GT(played, 0);
  EXPECT_GT(hinted, 0);
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(server_.Count("the server plays"), 0);
  ExpectNothingRefused();
  EXPECT_TRUE(Until([&] { return FormVisible(automation_.Request({{"cmd", "dump"}}), "Score"); }, 20000));
  EXPECT_EQ(automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0), 1);
  // After the results the server sends every player's information again, one
  // record taken per tick: the picture waits for all four. The table was
  // started as soon as the player's own record was in, so this also shows
  // that the start press kept the other players' records.
  EXPECT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        if (s.value("g_nJoinCount", 0) != 4) return false;
        for (const json& p : s["custom"])
          if (p.value("name", "").empty()) return false;
        return true;
      },
      20000));
  Screenshot("play-person-settled");
}

}  // namespace
