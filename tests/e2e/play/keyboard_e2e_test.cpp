// A game played from the keyboard only: the real tarnel (SDL dummy drivers)
// seated with three bots of the reference server, every action a key sent to
// the table canvas Pic1 (or a digit to the reading choice) through the
// automation endpoint. Leading: Left to move the focus mark, Space to raise
// the marked card, Enter to play it; following: Backspace on the first turn,
// then H and Enter; Y at the ace call. Nothing may be refused by the server
// and no illegal-play notice may appear. For CI the run ends once every kind
// of turn was played from the keyboard (about ten seconds);
// TARNEL_KEYBOARD_GAME=whole plays on to the settlement (about forty).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/e2e_harness.h"

namespace {

using e2e::FindWidget;
using e2e::FormVisible;
using e2e::json;

class KeyboardE2E : public e2e::BotTableTest {
 protected:
  KeyboardE2E() : BotTableTest("tarnel-keyboard-e2e", TARNEL_BIN_DIR) {}

  bool Key(const std::string& key, const std::string& form = "") {
    json req = {{"cmd", "key"}, {"key", key}};
    if (form.empty())
      req["widget"] = "Pic1";
    else
      req["form"] = form;
    return automation_.Ok(req);
  }
  static bool Shown(const json& dump, const std::string& widget) {
    const json* w = FindWidget(dump, "MainForm", widget);
    return w && (*w)["visible"].get<bool>() && (*w)["enabled"].get<bool>();
  }
};

TEST_F(KeyboardE2E, AWholeGameFromTheKeyboard) {
  // Seed 7 deals alice an early lead, so every kind of turn comes soon.
  StartServer(20, 7);
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
      },
      20000));
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));

  int raisedByKey = 0, played = 0, hinted = 0, passed = 0, answered = 0, chose = 0;
  auto turn = [&] {
    const json s = automation_.Request({{"cmd", "state"}});
    if (!s.is_object() || !s.contains("custom")) return;
    const json dump = automation_.Request({{"cmd", "dump"}});
    if (FormVisible(dump, "frmSelect")) {
      if (Key("1", "frmSelect")) ++chose;
      return;
    }
    if (Shown(dump, "jiaoPai(0)")) {
      if (Key("Y")) ++answered;
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false) || !Shown(dump, "Operation(0)")) return;
    const int cardTop = s["g_CardTop"];
    auto raised = [&] {
      int n = 0;
      const json after = automation_.Request({{"cmd", "dump"}});
      for (int i = 0; i < 14; ++i) {
        const json* w = FindWidget(after, "MainForm", "cardImage0(" + std::to_string(i) + ")");
        if (w && (*w)["visible"].get<bool>() && (*w)["top"].get<int>() < cardTop) ++n;
      }
      return n;
    };
    if (s["g_TableType"] == 0) {
      // Leading: one card raised from the keyboard is always a legal play.
      Key("Left");
      Key("Space");
      if (raised() == 1) ++raisedByKey;
      if (Key("Enter")) ++played;
    } else if (passed == 0) {
      if (Key("Backspace")) ++passed;
    } else {
      if (Key("H")) ++hinted;
      Key("Enter");  // nothing to press when the hint passed by itself
    }
    EXPECT_FALSE(FormVisible(automation_.Request({{"cmd", "dump"}}), "ChuPai"));
  };
  const char* whole = std::getenv("TARNEL_KEYBOARD_GAME");
  if (whole && std::string(whole) == "whole") {
    ASSERT_TRUE(Until([&] { return server_.Count(" over, multiple ") >= 1; }, 300000, turn)) << server_.Log();
    EXPECT_TRUE(Until([&] { return FormVisible(automation_.Request({{"cmd", "dump"}}), "Score"); }, 20000));
  } else {
    ASSERT_TRUE(Until([&] { return (played >= 2 && hinted >= 1) || server_.Count(" over, multiple ") >= 1; },
                      300000, turn))
        << server_.Log();
  }
  EXPECT_GT(raisedByKey, 0);
  EXPECT_GT(played, 0);
  EXPECT_GT(hinted, 0);
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(server_.Count("the server plays"), 0) << "every turn was answered from the keyboard";
  EXPECT_EQ(server_.Count("refused from seat"), 0) << server_.Log();
  EXPECT_EQ(server_.Count("message refused by the table"), 0) << server_.Log();
  RecordProperty("ace_calls_answered", answered);
  RecordProperty("readings_chosen", chose);
}

}  // namespace
