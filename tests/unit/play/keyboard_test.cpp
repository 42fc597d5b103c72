// Playing from the keyboard on Pic1 and in the reading choice: each key
// against a seated Client on the virtual clock, delivered through the
// desktop's key routing as a real key press, and checked by what the mouse
// path would have done (cards raised, messages sent, dialogs shown).
#include "table/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/dispatch.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "seated_table.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"
#include "table/card_view.h"

namespace {

using namespace testing_client;
using rules::CardCode;
using rules::MakeCard;
namespace key = platform::ui::key;
namespace shift = platform::ui::shift;

class KeyboardTest : public SeatedTable {
 protected:
  // A key on the table canvas, routed as the backend routes a real one.
  void Key(int code, int mods = 0) {
    f().Pic1->SetFocus();
    c().desktop.KeyDown(f().form, code, mods);
    c().desktop.KeyUp(f().form, code, mods);
  }
  void SelectKey(int code) { c().desktop.KeyDown(c().frmSelect.form, code, 0); }
  // Hand entries standing raised.
  std::vector<int> RaisedEntries() {
    std::vector<int> out;
    const rules::HandMask m = table::RaisedCards(c());
    for (int j = 0; j < c().custom[0].cardNum; ++j)
      if (rules::Has(m, j)) out.push_back(j);
    return out;
  }
  platform::ui::Image* Entry(int j) { return f().cardImage[0][c().custom[0].card[j].pic]; }
  platform::ui::Label* Mark() { return c().tableUi.keyFocusMark; }
  int EntryOf(CardCode code) {
    for (int j = 0; j < c().custom[0].cardNum; ++j)
      if (static_cast<CardCode>(c().custom[0].card[j].code) == code) return j;
    return -1;
  }
  void FocusEntry(int j) {
    Key(key::kRight);
    while (c().tableUi.keyFocus != j) Key(key::kRight);
  }
};

TEST_F(KeyboardTest, ArrowsMoveAWrappingMarkAndUpOrSpaceRaiseAndLowerTheMarkedCard) {
  Key(key::kRight);  // no hand yet: nothing to mark
  EXPECT_TRUE(!Mark() || !Mark()->Visible());
  Deal(kHand);
  ASSERT_TRUE(f().form.Visible());
  const int n = c().custom[0].cardNum;
  ASSERT_EQ(n, 10);

  struct Step {
    int key;
    int focus;
  };
  for (Step s :
       {Step{key::kRight, 0}, {key::kLeft, n - 1}, {key::kRight, 0}, {key::kRight, 1}, {key::kLeft, 0}}) {
    Key(s.key);
    EXPECT_EQ(c().tableUi.keyFocus, s.focus);
    ASSERT_TRUE(Mark()->Visible());
    // Over the strip of the card that stays in sight, just above it.
    EXPECT_GT(Mark()->Left(), Entry(s.focus)->Left());
    EXPECT_LT(Mark()->Left() + Mark()->Width(), s.focus + 1 < n
                                                    ? Entry(s.focus + 1)->Left() + 1
                                                    : Entry(s.focus)->Left() + Entry(s.focus)->Width());
    EXPECT_LT(Mark()->Top() + Mark()->Height(), Entry(s.focus)->Top());
  }

  Key(key::kSpace);
  EXPECT_EQ(RaisedEntries(), std::vector<int>{0});
  EXPECT_LT(Mark()->Top() + Mark()->Height(), Entry(0)->Top()) << "the mark follows the card up";
  Key(key::kRight);
  Key(key::kUp);
  EXPECT_EQ(RaisedEntries(), (std::vector<int>{0, 1}));
  Key(key::kUp);
  EXPECT_EQ(RaisedEntries(), std::vector<int>{0});
  EXPECT_TRUE(Sent().empty()) << "raising is local";

  // Ctrl and Alt keep their own meanings: Alt+Right moves nothing.
  Key(key::kRight, shift::kAlt);
  EXPECT_EQ(c().tableUi.keyFocus, 1);
}

TEST_F(KeyboardTest, EnterPlaysLikeThePlayButtonAndRefusesAnIllegalSelection) {
  Deal(kHand);
  const CardCode five = MakeCard(5, D, false, 3), two = MakeCard(15, D, false, 10);
  FocusEntry(EntryOf(five));
  Key(key::kSpace);
  Key(key::kReturn);  // not the local turn: the play button is not there
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(c().ChuPai.form.Visible());

  Dispatch(PlayBroadcast(2, 1, 2, {{13, S, false, 0, 20}}, 1));  // a king to beat
  Key(key::kReturn);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(c().ChuPai.form.Visible()) << "出牌非法, as the button shows it";
  EXPECT_EQ(RaisedEntries(), std::vector<int>{EntryOf(five)});

  Key(key::kSpace);  // lower the five, raise the two
  const int at = EntryOf(two);
  FocusEntry(at);
  Key(key::kSpace);
  Key(key::kReturn);
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 7);
  EXPECT_EQ(sent[0][17], 1);
  EXPECT_EQ(sent[0][20], 10);  // the two's card id
  EXPECT_FALSE(c().ChuPai.form.Visible());
  EXPECT_EQ(c().custom[0].cardNum, 9);
  // The mark stays on the hand, on the entry now in the played card's place.
  ASSERT_TRUE(Mark()->Visible());
  const int now = std::min(at, 8);
  EXPECT_EQ(c().tableUi.keyFocus, now);
  EXPECT_GT(Mark()->Left(), Entry(now)->Left());
  EXPECT_LT(Mark()->Top(), Entry(now)->Top());
}

TEST_F(KeyboardTest, BackspacePassesOnlyWhenPassingIsAllowed) {
  Deal(kHand);
  Dispatch(PlayBroadcast(8, 1, 1));  // the local player leads: no pass button
  Key(key::kBack);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(c().play.g_bMyTurn);

  Dispatch(PlayBroadcast(2, 1, 2, {{13, S, false, 0, 20}}, 1));
  Key(key::kBack);
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 7);
  EXPECT_EQ(sent[0][15], 1);
  EXPECT_FALSE(c().play.g_bMyTurn);
  Key(key::kBack);
  EXPECT_TRUE(Sent().empty()) << "the turn is over";
}

TEST_F(KeyboardTest, HintCyclesThroughTheCardsThatBeatAndRArranges) {
  Deal(kHand);
  Dispatch(PlayBroadcast(2, 1, 2, {{7, C, false, 0, 20}}, 1));  // a seven to beat
  std::vector<std::vector<int>> seen;
  for (int i = 0; i < 3; ++i) {
    Key('H');
    seen.push_back(RaisedEntries());
    ASSERT_EQ(seen.back().size(), 1u);
  }
  EXPECT_NE(seen[0], seen[1]) << "a second H shows the next suggestion";
  EXPECT_TRUE(Sent().empty());

  c().g_bInGame = true;
  const bool before = c().play.g_bSortToggle;
  Key('R');
  EXPECT_NE(c().play.g_bSortToggle, before);
  Key('R', shift::kCtrl);
  EXPECT_NE(c().play.g_bSortToggle, before) << "Ctrl+R is not the arrangement";
}

TEST_F(KeyboardTest, DigitsPickAReadingInTheChoice) {
  const CardCode six = MakeCard(6, C, false, 2), seven = MakeCard(7, D, false, 3),
                 wild = MakeCard(12, S, true, 0x44);
  Deal({six, seven, wild, MakeCard(3, D, false, 1), MakeCard(9, H, false, 5), MakeCard(10, H, false, 6),
        MakeCard(11, C, false, 7), MakeCard(13, H, false, 8), MakeCard(14, D, false, 9),
        MakeCard(15, C, false, 10)});
  Dispatch(PlayBroadcast(8, 1, 1));
  for (CardCode code : {six, seven, wild}) {
    FocusEntry(EntryOf(code));
    Key(key::kSpace);
  }
  Key(key::kReturn);
  ASSERT_TRUE(c().frmSelect.form.Visible());
  Key('H');  // the table window is disabled under the choice
  EXPECT_EQ(RaisedEntries().size(), 3u);
  SelectKey('3');  // only two readings
  EXPECT_TRUE(c().frmSelect.form.Visible());
  EXPECT_TRUE(Sent().empty());
  SelectKey('2');
  EXPECT_FALSE(c().frmSelect.form.Visible());
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][22], 0x44);
  EXPECT_EQ(sent[0][41], 12);  // the wild queen read as an eight: 678
}

TEST_F(KeyboardTest, DigitsReachTheSecondPageOfNineReadings) {
  const std::vector<CardCode> hand = EightWildAgainstAPairRun();
  for (int k = 0; k < 8; ++k) {
    FocusEntry(EntryOf(hand[k]));
    Key(key::kSpace);
  }
  Key(key::kReturn);
  ASSERT_EQ(c().play.readings.num, 9);
  SelectKey('9');  // JJQQKKAA on page 2: beats the run, so it is played
  EXPECT_FALSE(c().frmSelect.form.Visible());
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 7);
  EXPECT_EQ(sent[0][17], 8);
}

TEST_F(KeyboardTest, YAndNAnswerTheAceCallOnlyWhileItIsOpen) {
  Deal(kHand);
  c().play.g_LastDealt = static_cast<uint32_t>(MakeCard(14, S, false, 12));
  Key('Y');
  EXPECT_TRUE(Sent().empty()) << "no call open";

  struct Case {
    int key;
    int answer;
  };
  for (Case k : {Case{'Y', 1}, Case{'N', 2}}) {
    Dispatch(Make(2, 1));
    Key(k.key);
    std::vector<Msg> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << static_cast<char>(k.key);
    EXPECT_EQ(sent[0][3], 3);
    EXPECT_EQ(sent[0][11], k.answer);
    EXPECT_FALSE(f().jiaoPai[0]->Visible());
    Key(k.key);
    EXPECT_TRUE(Sent().empty()) << "answered once";
  }
}

TEST_F(KeyboardTest, TheMarkLeavesWithTheClearedTable) {
  Deal(kHand);
  Key(key::kLeft);
  ASSERT_TRUE(Mark()->Visible());
  protocol::ClearTable(c());
  EXPECT_FALSE(Mark()->Visible());
}

}  // namespace
