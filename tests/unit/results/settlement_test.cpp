// ShowSettlement: the lines of each player, wealth, counters, level titles,
// revealed hands, chest texts, the window, the ready clock and the end sound.
#include <gtest/gtest.h>

#include <functional>

#include "media/image_resource.h"
#include "media/table_sounds.h"
#include "platform/ini.h"
#include "platform/lobby_link.h"
#include "results/records.h"
#include "results_fixture.h"
#include "rules/card.h"

namespace testing_results {
namespace {

using Lines = std::vector<std::string>;

// The first lines every player gets: the stake, then the blank after it.
Lines Head(Lines rest, const char* stake = "房间底金：100金币") {
  // Example: Head({"x"}) yields the stake line, the ten-space blank, then "x". The stake argument
  // replaces only the first line; the large-magnitude case passes "房间底金：-5金币".
  Lines l{stake, "          "};
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

// One row of the parameterised table. setup edits the four default records and the client before
// settling. position picks the player slot and the lines list to compare. The other fields hold
// the expected state after one settlement.
struct LineCase {
  const char* name;
  std::function<void(std::array<Result, 4>&, state::Client&)> setup;
  int position;
  Lines lines;         // State(p)
  std::string result;  // State(p + 4)
  std::string grade;   // Hero.Grade(p)
  std::string total;   // Hero.sunScore(p)
  double gold;         // userinfo(p).gold afterwards
  int wins, losses;    // afterwards (the players start with 3 and 2)
  std::string cash;    // Cash(p)
};

// Each LineCase runs on its own fresh ResultsTest fixture, so gold, counters and running totals
// never carry over from one case to the next.
class SettlementLines : public ResultsTest, public ::testing::WithParamInterface<LineCase> {};

// Checks, for the chosen position p, several values that one record produces: lines list p, the
// single result line in list p + 4, the record-window grade and total, the player's gold and
// counters, and the table's cash caption.
TEST_P(SettlementLines, RecordGivesTheListedLines) {
  const LineCase& k = GetParam();
  std::array<Result, 4> r = Records();
  k.setup(r, c());
  // An empty optional from Settle means no error. ASSERT stops the case here so the checks below
  // never read a half-finished settlement.
  ASSERT_FALSE(Settle(r).has_value());
  const int p = k.position;
  EXPECT_EQ(Items(p), k.lines);
  EXPECT_EQ(Items(p + 4), Lines{k.result});
  EXPECT_EQ(c().Hero.Grade[p]->Items(), Lines{k.grade});
  EXPECT_EQ(c().Hero.sunScore[p]->Caption(), k.total);
  EXPECT_TRUE(c().Hero.sunScore[p]->Visible());
  EXPECT_EQ(c().userinfo[p].gold, k.gold);
  EXPECT_EQ(c().userinfo[p].winCount, k.wins);
  EXPECT_EQ(c().userinfo[p].loseCount, k.losses);
  EXPECT_EQ(c().MainForm.Cash[p]->Caption(), k.cash);
}

const LineCase kLineCases[] = {
    {"Draw",
     [](std::array<Result, 4>& r, state::Client&) {
       // A draw at rank 2 still shows the rank line and the draw text, with zero totals. Gold
       // stays 5000 and the counters stay at 3 and 2, so a draw counts as neither a win nor a
       // loss.
       r[0].rank = 2;
       r[0].draw = 1;
     },
     0,
     Head({"名次：第二名", "          ", "   平局    ", "    ", "    ", "    ", "    ", "    ", "    ", "",
           "总分： 0金币", "---------------", "最终分: 0金币"}),
     "  0金币", "0", "0", 5000, 3, 2, "5000金币"},
    {"WinnerWithChestAmountAndBothBlackAces",
     [](std::array<Result, 4>& r, state::Client& c) {
       // The breakdown shows total 1500 and final 1200 with the capped line. The result line,
       // grade and cash add the chest amount: 1200 + 500 = 1700, so gold goes 30000 + 1700 = 31700
       // and wins go from 3 to 4. ace1 and ace2 both name this position's seat 8, which gives the
       // both-black-aces line.
       Result& w = r[1];
       w.rank = 1;
       w.result = 1;
       w.total = 1500;
       w.final = 1200;
       w.showCards = 2;
       w.catchTwo = 3;
       w.ace1 = w.ace2 = 8;
       w.capped = 1;
       // The expected banner line is "恭喜发财" with the surrounding spaces gone, placed between two
       // empty lines after the totals.
       r[0].banner = "  恭喜发财  ";  // the banner comes from the first record
       c.props.amounts[1] = 500;
     },
     1,
     Head({"名次：第一名", "          ", "双黑A", "    ", "亮牌： ×2倍", "    ", "捉两家： ×3倍", "    ",
           "封顶", "总分：1500金币", "---------------", "", "恭喜发财", "", "最终分: 1200金币"}),
     "  1700金币", "1700", "1700", 31700, 4, 2, "31700金币"},
    {"LoserWithOneBlackAceAgainstThree",
     [](std::array<Result, 4>& r, state::Client&) {
       // Only one ace names this player, so a single black-ace-side line appears. The loss takes
       // gold from 70000 to 69400, and losses go from 2 to 3. The total line keeps a space after
       // the minus ("- 600"), while the final and result lines do not.
       Result& l = r[2];
       l.rank = 4;
       l.result = 2;
       l.total = 600;
       l.final = 600;
       l.ace1 = 1;  // this player
       l.ace2 = 4;  // the local player
       l.oneAgainstThree = 2;
     },
     2,
     Head({"名次：第四名", "    ", "黑A方", "    ", "一打三： ×2倍", "    ", "    ", "", "总分：- 600金币",
           "---------------", "最终分: -600金币"}),
     "  -600金币", "-600", "-600", 69400, 3, 3, "69400金币"},
    {"LossBeyondTheGoldStopsAtZeroInGoldBars",
     [](std::array<Result, 4>& r, state::Client&) {
       // A 3000 loss from 1000 gold stops gold at 0 rather than going to -2000. With currency 1,
       // the cash caption switches to the gold-bar unit.
       Result& l = r[3];
       l.rank = 3;
       l.result = 2;
       l.total = 3000;
       l.final = 3000;
       l.currency = 1;
     },
     3,
     Head({"名次：第三名", "    ", "    ", "    ", "    ", "    ", "    ", "", "总分：- 3000金币",
           "---------------", "最终分: -3000金币"}),
     "  -3000金币", "-3000", "-3000", 0, 3, 3, "0金条"},
    {"NeitherWinNorLossWithAScoreCountsAgainst",
     [](std::array<Result, 4>& r, state::Client&) {
       // Result 7 is neither 1 nor 2. The final of 40 still shows as -40 in the lines, the result
       // and the grade, but gold and both counters stay unchanged.
       r[0].result = 7;
       r[0].final = 40;
     },
     0,
     Head({"    ", "    ", "    ", "    ", "    ", "", "总分： 0金币", "---------------", "最终分: -40金币"}),
     "  -40金币", "-40", "-40", 5000, 3, 2, "5000金币"},
    {"WealthDoublingPositiveSubtotal",
     [](std::array<Result, 4>& r, state::Client& c) {
       // With doubling on, subtotal sign 1 prints the subtotal as positive, followed by a
       // multiplier line built from g_strWealthText. Together these take the place of the single
       // blank before the total line.
       c.isWealthMutiple = 2;
       c.g_strWealthText = "2";
       r[0].subtotal = 800;
       r[0].subtotalSign = 1;
     },
     0,
     Head({"    ", "    ", "    ", "    ", "    ", "小计： 800金币", "财富加倍 ×2", "", "总分： 0金币",
           "---------------", "最终分: 0金币"}),
     "  0金币", "0", "0", 5000, 3, 2, "5000金币"},
    {"WealthDoublingNegativeAndZeroSubtotal",
     [](std::array<Result, 4>& r, state::Client& c) {
       // Subtotal sign 2 prints the amount as negative with no space after the colon ("-800"). The
       // multiplier line uses the text "3".
       c.isWealthMutiple = 3;
       c.g_strWealthText = "3";
       r[0].subtotal = 800;
       r[0].subtotalSign = 2;
     },
     0,
     Head({"    ", "    ", "    ", "    ", "    ", "小计：-800金币", "财富加倍 ×3", "", "总分： 0金币",
           "---------------", "最终分: 0金币"}),
     "  0金币", "0", "0", 5000, 3, 2, "5000金币"},
    {"WealthLinesOnlyWithWealthDoubling",
     [](std::array<Result, 4>& r, state::Client& c) {
       // isWealthMutiple 0 drops both wealth lines, even though a multiplier text and a subtotal
       // are set. Only the blank before the total remains.
       c.isWealthMutiple = 0;
       c.g_strWealthText = "2";
       r[0].subtotal = 800;
       r[0].subtotalSign = 1;
     },
     0,
     Head({"    ", "    ", "    ", "    ", "    ", "", "总分： 0金币", "---------------", "最终分: 0金币"}),
     "  0金币", "0", "0", 5000, 3, 2, "5000金币"},
    {"MagnitudesAboveTwoToThe53InDoublePrecision",
     [](std::array<Result, 4>& r, state::Client& c) {
       // 2^53 + 1 cannot be held in a double, so the total prints as 9007199254740992. ~0ULL (2^64
       // - 1) prints as 18446744073709551616, which is 2^64. Gold 0 plus that value gives the same
       // double, and result 1 raises wins to 4.
       r[0].result = 1;
       r[0].total = (1ULL << 53) + 1;
       r[0].final = ~0ULL;
       r[0].stake = -5;  // byte 8 of 128 or more reads negative
       c.userinfo[0].gold = 0;
     },
     0,
     Head({"    ", "    ", "    ", "    ", "    ", "", "总分：9007199254740992金币", "---------------", "",
           "", "", "最终分: 18446744073709551616金币"},
          "房间底金：-5金币"),
     "  18446744073709551616金币", "18446744073709551616", "18446744073709551616", 18446744073709551616.0, 4,
     2, "18446744073709551616金币"},
};

// The name generator labels each instance with the case's name, for example
// Records/SettlementLines.RecordGivesTheListedLines/Draw.
INSTANTIATE_TEST_SUITE_P(Records, SettlementLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With doubling on, sign 0 prints the subtotal as a plain "0" whatever the amount, here 999.
TEST_F(ResultsTest, ZeroSubtotalSignReadsZero) {
  c().isWealthMutiple = 2;
  std::array<Result, 4> r = Records();
  r[2].subtotal = 999;
  r[2].subtotalSign = 0;
  ASSERT_FALSE(Settle(r).has_value());
  const Lines l = Items(2);
  EXPECT_NE(std::find(l.begin(), l.end(), "小计：0"), l.end());
}

// Position 1 plays +300 (win), -500 (loss), 0 (result 0) and +50 (win). The running total is -150.
// Wins go 3 + 2 = 5, losses 2 + 1 = 3, and gold 30000 - 150 = 29850. The result-0 game still adds
// a "0" grade row.
TEST_F(ResultsTest, RunningTotalsAddUpOverGames) {
  const struct {
    uint8_t result;
    uint64_t final;
  } games[] = {{1, 300}, {2, 500}, {0, 0}, {1, 50}};
  for (const auto& g : games) {
    std::array<Result, 4> r = Records();
    r[1].result = g.result;
    r[1].final = g.final;
    for (auto* l : c().Score.State) l->Clear();  // the dispatcher's part
    ASSERT_FALSE(Settle(r).has_value());
  }
  EXPECT_EQ(c().results.g_nGameCount, 4);
  EXPECT_EQ(c().results.g_TotalScore[1], -150);
  EXPECT_EQ(c().Hero.sunScore[1]->Caption(), "-150");
  EXPECT_EQ(c().Hero.Grade[1]->Items(), (Lines{"300", "-500", "0", "50"}));
  EXPECT_EQ(c().Hero.Grade[0]->Items(), (Lines{"0", "0", "0", "0"}));
  // Game numbers are right-aligned to twelve characters: eleven spaces and "1" here, ten spaces
  // and "16" for game sixteen.
  EXPECT_EQ(c().Hero.Num->Items(), (Lines{"           1", "           2", "           3", "           4"}));
  EXPECT_EQ(c().userinfo[1].winCount, 5);
  EXPECT_EQ(c().userinfo[1].loseCount, 3);
  EXPECT_EQ(c().userinfo[1].gold, 30000 + 300 - 500 + 50);
}

// LevelTitle maps 1 to 40 to their titles. Every other listed value, including 0, 41, 255 and -1,
// maps to the empty string.
TEST_F(ResultsTest, LevelTitlesForTheFortyLevels) {
  const std::pair<int, const char*> titles[] = {
      {1, "第一级"},      {2, "第二级"},    {9, "第九级"},    {10, "第十级"},
      {11, "第十一级"},   {19, "第十九级"}, {20, "第二十级"}, {21, "第二十一级"},
      {35, "第三十五级"}, {40, "第四十级"}, {0, ""},          {41, ""},
      {255, ""},          {-1, ""}};
  for (const auto& [level, title] : titles) EXPECT_EQ(results::LevelTitle(level), title) << level;

  // Levels 1-40 set the caption; any other value leaves it.
  c().MainForm.Level[2]->SetCaption("老手");
  // Positions 2 and 3 start with a preset caption, so the checks can show that levels 0 and 41
  // leave it untouched.
  c().MainForm.Level[3]->SetCaption("老手");
  std::array<Result, 4> r = Records();
  r[0].level = 40;
  r[1].level = 1;
  r[2].level = 0;
  r[3].level = 41;
  ASSERT_FALSE(Settle(r).has_value());
  EXPECT_EQ(c().MainForm.Level[0]->Caption(), "第四十级");
  EXPECT_EQ(c().MainForm.Level[1]->Caption(), "第一级");
  EXPECT_EQ(c().MainForm.Level[2]->Caption(), "老手");
  EXPECT_EQ(c().MainForm.Level[3]->Caption(), "老手");
}

// Other players' hands are sorted high to low: ranks 14, 10, 5 whatever their arrival order.
TEST_F(ResultsTest, OtherHandsAreShownFaceUpSortedAtTheirAnchors) {
  using rules::MakeCard;
  std::array<Result, 4> r = Records();
  // Position 1: 5 of diamonds, ace of spades, 10 of hearts (unsorted).
  r[1].cards = {static_cast<uint32_t>(MakeCard(5, 1)), static_cast<uint32_t>(MakeCard(14, 8)),
                static_cast<uint32_t>(MakeCard(10, 4))};
  // The local hand stays as it is.
  r[0].cards = {static_cast<uint32_t>(MakeCard(3, 1))};
  // The local slot starts empty so the check below can show that r[0].cards is never copied into
  // it.
  c().custom[0].cardNum = 0;
  ASSERT_FALSE(Settle(r).has_value());
  const state::CustomRecord& h = c().custom[1];
  ASSERT_EQ(h.cardNum, 3);
  EXPECT_EQ(h.card[0].code, static_cast<uint32_t>(MakeCard(14, 8)));
  EXPECT_EQ(h.card[1].code, static_cast<uint32_t>(MakeCard(10, 4)));
  EXPECT_EQ(h.card[2].code, static_cast<uint32_t>(MakeCard(5, 1)));
  EXPECT_EQ(c().custom[0].cardNum, 0);
  const media::ImageTables tables = media::BuildImageTables(1.0f);
  // Image index is rank + 16 * k, where k is 3 for suit value 8, 2 for 4 and 0 for 1. The ace at
  // suit 8 is 14 + 48 = 62.
  const int faces[3] = {14 + 16 * 3, 10 + 16 * 2, 5};
  int lastLeft = -1000;
  for (int j = 0; j < 3; ++j) {
    platform::ui::Image* img = c().MainForm.cardImage[1][h.card[j].pic];
    EXPECT_TRUE(img->Visible()) << j;
    EXPECT_EQ(img->PictureId(), tables.cardImage[faces[j]]) << j;
    EXPECT_EQ(img->Top(), h.handTop) << j;
    // Every revealed card image is 86 by 118, and left positions strictly increase from card to
    // card.
    EXPECT_EQ(img->Width(), 86);
    EXPECT_EQ(img->Height(), 118);
    EXPECT_GT(img->Left(), lastLeft) << j;
    lastLeft = img->Left();
  }
  // First card: anchor - (0.11 * 3 + 0.39) * 90 + 40.
  EXPECT_EQ(c().MainForm.cardImage[1][h.card[0].pic]->Left(), h.handLeft - 65 + 40);
  // Each card overlaps the one on its left.
  const auto& order = c().MainForm.Pic1->Children();
  // at(j) is the index of card j's image among Pic1's children. The two checks require the cards
  // to appear in that list from left to right.
  auto at = [&](int j) {
    return std::find(order.begin(), order.end(), c().MainForm.cardImage[1][h.card[j].pic]) - order.begin();
  };
  EXPECT_LT(at(0), at(1));
  EXPECT_LT(at(1), at(2));
}

// Positions 1 and 3 keep the defaults from the fixture because no record names their seats. Seat 3
// sets two bits and seat 0 sets none.
TEST_F(ResultsTest, RecordsThatCannotBeHeldChangeNothingTheyCannotHold) {
  std::array<Result, 4> r = Records();
  // Twelve cards announced: eleven fit in the record, eleven are revealed.
  for (int j = 0; j < 11; ++j) r[2].cards.push_back(static_cast<uint32_t>(rules::MakeCard(3 + j, 2)));
  // cardCount 200 is far beyond the eleven pushed codes. The checks below expect exactly eleven
  // revealed cards.
  r[2].cardCount = 200;
  // Seat masks that name no single seat describe nobody.
  r[3].seat = 3;
  r[3].result = 1;
  r[3].final = 999;
  Result none = r[1];
  none.seat = 0;
  none.result = 2;
  none.final = 777;
  std::array<Result, 4> withBad = {r[0], none, r[2], r[3]};
  ASSERT_FALSE(Settle(withBad).has_value());
  EXPECT_EQ(c().custom[2].cardNum, 11);
  // The eleven ranks are 3 to 13. Sorted high first, card[0] is rank 13.
  EXPECT_EQ(c().custom[2].card[0].code, static_cast<uint32_t>(rules::MakeCard(13, 2)));
  // Positions 1 and 3 got nothing but the stake line.
  for (int p : {1, 3}) {
    EXPECT_EQ(Items(p), Lines{"房间底金：100金币"}) << p;
    EXPECT_TRUE(Items(p + 4).empty()) << p;
    EXPECT_TRUE(c().Hero.Grade[p]->Items().empty()) << p;
    EXPECT_EQ(c().results.g_TotalScore[p], 0) << p;
  }
  // The two unnamed positions keep their starting gold of 30000 and 1000, yet the game count still
  // rises to 1.
  EXPECT_EQ(c().userinfo[1].gold, 30000);
  EXPECT_EQ(c().userinfo[3].gold, 1000);
  EXPECT_EQ(c().results.g_nGameCount, 1);
}

TEST_F(ResultsTest, ChestTextsColourTheListAndPadTheOthers) {
  std::array<Result, 4> r = Records();
  r[1].result = 1;
  r[1].final = 100;
  // The chest amount 20 is added to the winner's final of 100, giving the result line "  120金币" in
  // list 5.
  c().props.amounts[1] = 20;
  // A piece ending in an eight-character number, one shorter than eight
  // characters, and an empty last piece.
  c().props.resultTexts[1] = "宝箱奖励00000255|短|";
  c().props.resultTexts[2] = "短";
  c().props.resultTexts[3] = "y00065280";
  c().Score.State[0]->SetForeColor(platform::ui::Rgb(1, 2, 3));
  ASSERT_FALSE(Settle(r).has_value());
  // Returns the last n lines of a list, or the whole list when it is shorter than n.
  auto tail = [&](int list, size_t n) {
    const Lines l = Items(list);
    return n <= l.size() ? Lines(l.end() - n, l.end()) : l;
  };
  EXPECT_EQ(tail(1, 5), (Lines{"最终分: 100金币", "宝箱奖励", "短", "", ""}));
  // The eight trailing digits of the first piece are read as the colour 255 and stripped from the
  // text. The short piece "短" stays whole.
  EXPECT_EQ(c().Score.State[1]->ForeColor(), 255u);
  EXPECT_EQ(Items(5), Lines{"  120金币"});
  // A piece that is no number leaves the number read last in this
  // settlement as the colour, even from another position.
  EXPECT_EQ(tail(2, 5), (Lines{"最终分: 0金币", "短", "", "", ""}));
  EXPECT_EQ(c().Score.State[2]->ForeColor(), 255u);
  // "y00065280" ends in eight digits. The number 65280 becomes list 3's colour, and only "y" is
  // shown.
  EXPECT_EQ(tail(3, 5), (Lines{"最终分: 0金币", "y", "", "", ""}));
  EXPECT_EQ(c().Score.State[3]->ForeColor(), 65280u);
  // A list without chest lines turns black and is padded to the longest.
  EXPECT_EQ(c().Score.State[0]->ForeColor(), platform::ui::kBlack);
  EXPECT_EQ(tail(0, 5), (Lines{"最终分: 0金币", "", "", "", ""}));
  // The texts and the amounts are used up; an empty text keeps its amount.
  EXPECT_TRUE(c().props.resultTexts[1].empty());
  EXPECT_EQ(c().props.amounts[1], 0);
  c().props.amounts[0] = 7;
  for (auto* l : c().Score.State) l->Clear();
  ASSERT_FALSE(Settle(Records()).has_value());
  EXPECT_EQ(c().props.amounts[0], 7);
  EXPECT_EQ(tail(0, 1), Lines{"最终分: 0金币"});
}

// The flags are set first so the checks can show that settling clears them, hides the sparkle
// image and resets button state 2.
TEST_F(ResultsTest, SettlementShowsTheWindowAndStartsTheReadyClock) {
  c().g_bInGame = true;
  c().g_bReady = true;
  c().g_bTableCleared = true;
  c().g_AnNiuState[2] = 1;
  c().MainForm.shanImage[1]->SetVisible(true);
  std::array<Result, 4> r = Records();
  r[0].result = 1;
  ASSERT_FALSE(Settle(r).has_value());
  const auto& score = c().Score.form;
  EXPECT_TRUE(score.Visible());
  const auto& table = c().MainForm.form;
  // The window is centred over the table form: left = table left + (table width - window width) /
  // 2, and the same rule applies vertically.
  EXPECT_EQ(score.Left(), table.Left() + (table.Width() - score.Width()) / 2);
  EXPECT_EQ(score.Top(), table.Top() + (table.Height() - score.Height()) / 2);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(c().Score.ID[p]->Caption(), Players()[p].nickname);
  EXPECT_EQ(c().Score.Tou[2]->PictureId(), 243);  // "m4": avatar 3
  EXPECT_FALSE(c().MainForm.shanImage[1]->Visible());
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), Lines{"请点击【继续】按钮继续游戏！"});
  EXPECT_EQ(c().MainForm.Sysmsg[1]->Items(), Lines{"游戏将在15秒内开始"});
  EXPECT_EQ(c().g_AnNiuState[2], 0);
  EXPECT_FALSE(c().g_bInGame);
  EXPECT_FALSE(c().g_bReady);
  EXPECT_FALSE(c().g_bTableCleared);
  EXPECT_TRUE(c().Ready_Flag);
  // The clock starts at 15. The number label sits at (518, 105) and the clock image at (470, 100).
  EXPECT_EQ(c().g_nClock, 15);
  EXPECT_EQ(c().MainForm.Number->Caption(), "15");
  EXPECT_EQ(c().MainForm.Number->ForeColor(), platform::ui::Rgb(0, 255, 0));
  EXPECT_TRUE(c().MainForm.Time_Img->Visible());
  EXPECT_EQ(c().MainForm.Time_Img->Left(), 470);
  EXPECT_EQ(c().MainForm.Time_Img->Top(), 100);
  EXPECT_EQ(c().MainForm.Number->Left(), 518);
  EXPECT_EQ(c().MainForm.Number->Top(), 105);
  EXPECT_FALSE(c().g_bSettling);
  EXPECT_TRUE(c().g_bNewGame);
  EXPECT_EQ(t.sound.LastPlayed(), SoundPath(results::kWinSound));
  EXPECT_EQ(c().Hero.Num->Items(), Lines{"           1"});

  // The ready clock runs down and sends the start message at 0.
  t.socket.TakeSent();
  // 16000 ms is more than the 15 s clock, so it must have reached 0 and sent its message.
  ASSERT_FALSE(t.Advance(16000).has_value());
  auto sent = t.socket.TakeSent();
  bool ready = false;
  // The sent bytes are scanned in steps of 272. A step counts as the start message when byte 3 is
  // 16 and byte 15 is 1.
  for (size_t i = 0; i + 272 <= sent.size(); i += 272) ready |= sent[i + 3] == 16 && sent[i + 15] == 1;
  EXPECT_TRUE(ready);
}

// The win sound plays only when position 0 wins. Another winner, or no winner, plays the end
// sound, and with g_bSound off nothing plays at all.
TEST_F(ResultsTest, EndSoundFollowsTheLocalResultAndTheSwitch) {
  const struct {
    int winner;  // position with byte 62 = 1, -1 for none
    bool sound;
    Lines effects;
  } cases[] = {{0, true, {results::kWinSound}},
               {2, true, {results::kEndSound}},
               {-1, true, {results::kEndSound}},
               {0, false, {}}};
  for (const auto& k : cases) {
    t.sound.calls.clear();
    c().g_bSound = k.sound;
    std::array<Result, 4> r = Records();
    if (k.winner >= 0) r[k.winner].result = 1;
    ASSERT_FALSE(Settle(r).has_value());
    Lines played;
    for (const std::string& rel : k.effects) played.push_back(SoundPath(rel));
    EXPECT_EQ(t.sound.Played(), played) << k.winner << " " << k.sound;
  }
}

// A won game sparkles over the local panel, once; other results do not.
TEST_F(ResultsTest, ALocalWinSparklesOverTheLocalPanelOnce) {
  platform::ui::AniGif* bomb = c().MainForm.bombPlayer;
  // A win at another position, or no win, must leave the sparkle hidden.
  for (int winner : {2, -1}) {
    std::array<Result, 4> r = Records();
    if (winner >= 0) r[winner].result = 1;
    ASSERT_FALSE(Settle(r).has_value());
    EXPECT_FALSE(bomb->Visible()) << winner;
  }
  std::array<Result, 4> r = Records();
  r[0].result = 1;
  ASSERT_FALSE(Settle(r).has_value());
  ASSERT_TRUE(bomb->Visible());
  // Ten frames centred on the local avatar. After ten steps of 80 ms the sparkle is hidden again.
  EXPECT_EQ(bomb->FrameCount(), 10);
  const auto* tou = c().MainForm.Tou[0];
  const platform::ui::Rect b = bomb->Bounds();
  EXPECT_TRUE(b.Contains(tou->Left() + tou->Width() / 2, tou->Top() + tou->Height() / 2));
  ASSERT_FALSE(t.Advance(10 * 80).has_value());
  EXPECT_FALSE(bomb->Visible());
}

// The window is loaded but not shown, and no ready clock is started. The lines and the game count
// are still written.
TEST_F(ResultsTest, BossKeyKeepsTheWindowHiddenAndSpectatorsGetNoClock) {
  c().g_bBossKey = true;
  c().g_bWatch = true;
  c().MainForm.Time_Img->SetVisible(false);
  ASSERT_FALSE(Settle(Records()).has_value());
  EXPECT_TRUE(c().Score.form.Loaded());
  EXPECT_FALSE(c().Score.form.Visible());
  EXPECT_FALSE(c().Ready_Flag);
  EXPECT_FALSE(c().MainForm.Time_Img->Visible());
  // The rest of the settlement still ran.
  EXPECT_EQ(c().results.g_nGameCount, 1);
  EXPECT_EQ(Items(0).front(), "房间底金：100金币");
}

// Records sent through the dispatcher settle once the fourth arrives, and g_bSettling is false
// afterwards.
TEST_F(ResultsTest, DispatchedRecordsSettleOnceAndSaveTheGame) {
  std::array<Result, 4> r = Records();
  r[1].result = 1;
  r[1].final = 400;
  SettleByDispatch(r);
  EXPECT_EQ(c().results.g_nGameCount, 1);
  EXPECT_EQ(Items(5), Lines{"  400金币"});
  EXPECT_FALSE(c().g_bSettling);
  // The game is in the records file under its number.
  platform::classIniFile ini;
  ini.INIFileName = results::RecordsFilePath(c());
  // The records file has a section per game number. Section "juNum:1" holds position 1's final as
  // "400金币" and position 2's nickname "卡罗".
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 5 )"), "1");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 5 )( 0 )"), "400金币");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "name( 2 )"), "卡罗");
  // A fifth record clears the eight lists and settles nothing again.
  ASSERT_FALSE(Dispatch(r[1].Build()).has_value());
  for (int j = 0; j < 8; ++j) EXPECT_TRUE(Items(j).empty()) << j;
  EXPECT_EQ(c().results.g_nGameCount, 1);
  EXPECT_EQ(c().results.g_TotalScore[1], 400);
}

// Settling clears endShowRunning on its own and, when it is set, deferredExit together with it.
TEST_F(ResultsTest, DeferredPluginExitHappensAtTheSettlement) {
  c().props.endShowRunning = true;
  ASSERT_FALSE(Settle(Records()).has_value());
  EXPECT_FALSE(c().props.endShowRunning);
  c().props.endShowRunning = true;
  c().props.deferredExit = true;
  ASSERT_FALSE(Settle(Records()).has_value());
  EXPECT_FALSE(c().props.deferredExit);
  EXPECT_FALSE(c().props.endShowRunning);
}

}  // namespace
}  // namespace testing_results
