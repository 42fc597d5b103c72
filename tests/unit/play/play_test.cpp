// The card play at a seated table: deal, ace call and play messages, the
// local player's card operations and their play messages byte for byte, the
// reading choice, the illegal-play notice, the start button and the limits
// of the widget arrays.
#include "table/play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "dialogs/select.h"
#include "media/table_animations.h"
#include "protocol/dispatch.h"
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

class PlayTest : public SeatedTable {
 protected:
  std::vector<CardCode> Hand() { return table::HandCodes(c()); }
  platform::ui::Image* HandPic(CardCode code) {
    for (int j = 0; j < c().custom[0].cardNum; ++j)
      if (static_cast<CardCode>(c().custom[0].card[j].code) == code)
        return f().cardImage[0][c().custom[0].card[j].pic];
    return nullptr;
  }
  int HandPicIndex(CardCode code) {
    for (int j = 0; j < c().custom[0].cardNum; ++j)
      if (static_cast<CardCode>(c().custom[0].card[j].code) == code) return c().custom[0].card[j].pic;
    return -1;
  }
  void LeftClick(CardCode code) {
    const int pic = HandPicIndex(code);
    ASSERT_GE(pic, 0);
    f().cardImage[0][pic]->on_mouse_down(platform::ui::button::kLeft, 0, 0, 0);
  }
  bool Raised(CardCode code) { return HandPic(code)->Top() < c().g_CardTop; }
  void Press(int op) { f().Operation[op]->on_click(); }
  // The local player's turn: leading after the trick-opening message, or
  // following a single played by the left player.
  void MyLead() { Dispatch(PlayBroadcast(8, 1, 1)); }
  void FollowSingle(int rank, int suit) { Dispatch(PlayBroadcast(2, 1, 2, {{rank, suit, false, 0, 20}}, 1)); }
  int VisibleFrames() {
    int n = 0;
    for (auto* fr : f().imgQmkuang) n += fr->Visible();
    return n;
  }
};

// The play message for the two examples: a triple of sevens completed by a
// wild 9, and a straight 9-10-J whose 10 is a wild 8.
struct PlayCase {
  std::vector<CardCode> hand;
  std::vector<CardCode> raise;
  std::map<int, int> bytes;  // every other byte is 0 (the token aside)
  int wildTablePos;          // which played card carries the frame
};

class PlayMessageTest : public PlayTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayMessageTest, BytesCardsMovedAndFrame) {
  const PlayCase& k = GetParam();
  Deal(k.hand);
  MyLead();
  for (CardCode code : k.raise) LeftClick(code);
  Press(0);
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  Msg expected{};
  for (auto [at, v] : k.bytes) expected[at] = static_cast<uint8_t>(v);
  expected[260] = sent[0][260];
  expected[261] = sent[0][261];
  EXPECT_EQ(Bytes(sent[0]), Bytes(expected));

  // The cards moved to the table, the hand closed up, a frame over the wild card.
  EXPECT_EQ(c().custom[0].cardNum, 7);
  for (CardCode code : k.raise) EXPECT_EQ(HandPicIndex(code), -1);
  const auto& list = c().play.TablePic[0];
  ASSERT_EQ(list[table::kPicListCount], 3);
  platform::ui::Image* wildCard = f().cardImage[0][list[k.wildTablePos]];
  EXPECT_TRUE(wildCard->Visible());
  EXPECT_EQ(wildCard->Top(), c().custom[0].handTop);
  EXPECT_EQ(VisibleFrames(), 1);
  EXPECT_EQ(f().imgQmkuang[0]->Left(), wildCard->Left());
  EXPECT_FALSE(f().Operation[0]->Visible());
  EXPECT_FALSE(c().play.g_bMyTurn);
  for (CardCode code : Hand()) EXPECT_FALSE(Raised(code));
}

const CardCode kWild8 = MakeCard(8, S, true, 0x33);
INSTANTIATE_TEST_SUITE_P(
    Examples, PlayMessageTest,
    ::testing::Values(
        PlayCase{kHand,
                 {MakeCard(7, S, false, 5), MakeCard(7, H, false, 6), MakeCard(9, H, true, 0x2A)},
                 {{3, 7},
                  {6, 1},
                  {15, 2},
                  {16, 1},
                  {17, 3},
                  {18, 5},
                  {20, 5},
                  {21, 6},
                  {22, 0x2A},
                  {40, 7 * 16 + H},
                  {41, 9},
                  {42, 1},
                  {43, 0x2A}},
                 2},
        PlayCase{{MakeCard(9, C, false, 3), MakeCard(11, D, false, 4), kWild8, MakeCard(3, D, false, 1),
                  MakeCard(4, C, false, 2), MakeCard(5, D, false, 6), MakeCard(6, H, false, 7),
                  MakeCard(12, H, false, 8), MakeCard(13, C, false, 9), MakeCard(15, D, false, 10)},
                 {MakeCard(9, C, false, 3), MakeCard(11, D, false, 4), kWild8},
                 {{3, 7},
                  {6, 1},
                  {15, 2},
                  {16, 1},
                  {17, 3},
                  {18, 3},
                  {20, 3},
                  {21, 0x33},
                  {22, 4},
                  {40, 10 * 16 + S},
                  {41, 8},
                  {42, 1},
                  {43, 0x33}},
                 1}));

TEST_F(PlayTest, RefusedPlayKeepsTheCardsRaisedAndShowsTheNotice) {
  Deal(kHand);
  FollowSingle(13, S);
  // Nothing raised: nothing is sent and no notice appears.
  Press(0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(c().ChuPai.form.Visible());

  const CardCode five = MakeCard(5, D, false, 3);
  LeftClick(five);
  Press(0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(c().ChuPai.form.Visible());
  EXPECT_EQ(c().ChuPai.form.Caption(), "出牌非法");
  EXPECT_TRUE(Raised(five));
  EXPECT_TRUE(c().play.g_bMyTurn);
  EXPECT_TRUE(f().Operation[0]->Visible());
  EXPECT_EQ(c().custom[0].cardNum, 10);

  // The next button press hides the notice; a legal single (the 2) goes out.
  LeftClick(five);
  LeftClick(MakeCard(15, D, false, 10));
  Press(0);
  EXPECT_FALSE(c().ChuPai.form.Visible());
  ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(PlayTest, PassSendsThePassMessageAndEndsTheTurn) {
  Deal(kHand);
  FollowSingle(13, S);
  LeftClick(MakeCard(3, D, false, 1));
  Press(2);
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  Msg expected{};
  expected[3] = 7;
  expected[6] = 1;
  expected[15] = 1;
  expected[260] = sent[0][260];
  expected[261] = sent[0][261];
  EXPECT_EQ(Bytes(sent[0]), Bytes(expected));
  for (int j = 0; j < 3; ++j) {
    EXPECT_FALSE(f().Operation[j]->Visible());
    EXPECT_FALSE(f().Operation[j]->Enabled());
  }
  EXPECT_FALSE(c().Clock_Flag);
  EXPECT_FALSE(c().play.g_bMyTurn);
  EXPECT_FALSE(f().Time_Img->Visible());
  EXPECT_FALSE(Raised(MakeCard(3, D, false, 1)));
}

TEST_F(PlayTest, TrickOverMakesTheLocalPlayerLeadWithoutPassButton) {
  Deal(kHand);
  FollowSingle(13, S);
  Press(2);
  Sent();
  Dispatch(PlayBroadcast(4, 8, 2));
  platform::ui::Image* king = f().cardImage[1][0];
  ASSERT_TRUE(king->Visible());
  ASSERT_EQ(c().play.table.type, 1);
  const int64_t before = c().loop.TickCount();
  Dispatch(PlayBroadcast(8, 1, 9));
  EXPECT_GE(c().loop.TickCount() - before, 500);  // the finished trick stayed half a second
  EXPECT_FALSE(king->Visible());
  EXPECT_EQ(c().play.table.type, 0);
  EXPECT_TRUE(c().g_bLeading);
  EXPECT_TRUE(c().g_bCanPlay);
  EXPECT_TRUE(c().play.g_bMyTurn);
  EXPECT_TRUE(f().Operation[0]->Visible());
  EXPECT_TRUE(f().Operation[1]->Visible());
  EXPECT_FALSE(f().Operation[2]->Visible());
  EXPECT_FALSE(f().Operation[2]->Enabled());
  // The clock sits at the local position with the message's seconds.
  EXPECT_EQ(f().Time_Img->Left(), 800);
  EXPECT_EQ(f().Number->Caption(), "15");
}

TEST_F(PlayTest, TenDealsGiveASortedHandAndFullFans) {
  std::vector<CardCode> dealt(kHand.begin(), kHand.begin() + 5);
  Deal(dealt);
  EXPECT_EQ(Hand(), dealt);  // deal order until the tenth card
  EXPECT_EQ(f().shanImage[0]->PictureId(), 264);
  Deal({kHand.begin() + 5, kHand.end()});
  std::vector<CardCode> sorted = kHand;
  std::sort(sorted.begin(), sorted.end(),
            [](CardCode a, CardCode b) { return rules::SortKeyOf(a) > rules::SortKeyOf(b); });
  EXPECT_EQ(Hand(), sorted);
  int lastLeft = -1;
  for (int j = 0; j < 10; ++j) {
    const auto& e = c().custom[0].card[j];
    platform::ui::Image* img = f().cardImage[0][e.pic];
    EXPECT_EQ(img->PictureId(), rules::FaceOf(static_cast<CardCode>(e.code)));  // full-size ids are faces
    EXPECT_EQ(img->Top(), c().g_CardTop);
    EXPECT_GT(img->Left(), lastLeft);
    lastLeft = img->Left();
  }
  for (int q = 1; q <= 3; ++q) {
    EXPECT_EQ(c().custom[q].cardNum, 10);
    EXPECT_EQ(f().shanImage[q - 1]->PictureId(), 269);
    EXPECT_TRUE(f().shanImage[q - 1]->Visible());
  }
  EXPECT_EQ(c().play.g_LastDealt, static_cast<uint32_t>(kHand.back()));
  // The arrange, previous-trick and reset buttons are there for the game.
  for (int j = 3; j <= 5; ++j) EXPECT_TRUE(f().Operation[j]->Visible());
}

TEST_F(PlayTest, FullHandLiesAboveTheRoomStripWhichStaysAboveTheBar) {
  namespace ui = platform::ui;
  Deal(kHand);
  const auto& hand = c().custom[0];
  ui::Image* rightmost = f().cardImage[0][hand.card[9].pic];
  ASSERT_EQ(rightmost->Bounds(), (ui::Rect{570, 566, 86, 118}));
  ASSERT_EQ(f().imgLocation->Bounds(), (ui::Rect{632, 654, 394, 39}));
  // The corner where the two overlap belongs to the card, drawn above the
  // strip and hit first; the hand keeps its left-to-right order.
  EXPECT_GT(rightmost->Z(), f().imgLocation->Z());
  EXPECT_EQ(ui::HitTest(f().form, 645, 670), rightmost);
  for (int j = 1; j < 10; ++j)
    EXPECT_GT(f().cardImage[0][hand.card[j].pic]->Z(), f().cardImage[0][hand.card[j - 1].pic]->Z()) << j;
  // Beside the card the strip and its buttons are still in front of the bar.
  EXPECT_EQ(ui::HitTest(f().form, 680, 665), f().imgword1);
  EXPECT_EQ(ui::HitTest(f().form, 1010, 660), f().imgLocation);
  // A click on the corner raises the card.
  c().desktop.MouseDown(f().form, 645, 670, ui::button::kLeft, 0);
  c().desktop.MouseUp(f().form, 645, 670, ui::button::kLeft, 0);
  EXPECT_TRUE(Raised(static_cast<CardCode>(hand.card[9].code)));
}

TEST_F(PlayTest, OpponentFanShrinksOnlyAtFiveCardsAndGoesWithTheLast) {
  Deal(kHand);
  struct Step {
    int cards;
    int fanId;  // -1: hidden
  };
  // Position 1 plays 2, then 3 (five left), then 4, then its last card.
  const Step steps[] = {{2, 269}, {3, 264}, {4, 260}, {1, -1}};
  int rank = 3;
  for (const Step& s : steps) {
    std::vector<Played> cards;
    for (int k = 0; k < s.cards; ++k) cards.push_back({rank++, C, false, 0, 30 + rank});
    Dispatch(PlayBroadcast(2, 4, 2, cards, s.cards == 1 ? 1 : 3));
    if (s.fanId < 0) {
      EXPECT_FALSE(f().shanImage[0]->Visible());
    } else {
      EXPECT_TRUE(f().shanImage[0]->Visible());
      EXPECT_EQ(f().shanImage[0]->PictureId(), s.fanId);
    }
  }
  EXPECT_EQ(c().custom[1].cardNum, 0);
  EXPECT_EQ(c().play.g_PlayBase[1], 10);
}

TEST_F(PlayTest, MultipleLabelFontFollowsTheDigits) {
  Deal(kHand);
  const struct {
    uint32_t multiple;
    double font;
  } cases[] = {{8, 18}, {1024, 12}, {10000, 9}, {100000, 7}, {999, 18}, {12345678, 18}};
  for (const auto& k : cases) {
    Dispatch(PlayBroadcast(2, 4, 2, {{9, C, false, 0, 3}}, 1, k.multiple));
    EXPECT_EQ(f().lblBeishu->Caption(), std::to_string(k.multiple));
    EXPECT_EQ(f().lblBeishu->FontSize(), k.font) << k.multiple;
    EXPECT_EQ(c().play.g_nMultiple, static_cast<int>(k.multiple));
  }
  // A repeated multiple changes nothing.
  f().lblBeishu->SetFontSize(5);
  Dispatch(PlayBroadcast(4, 8, 2, {{10, C, false, 0, 4}}, 1, 12345678));
  EXPECT_EQ(f().lblBeishu->FontSize(), 5);
}

TEST_F(PlayTest, TwoReadingsOfferTheChoiceAndTheChosenOneIsSent) {
  const CardCode six = MakeCard(6, C, false, 2), seven = MakeCard(7, D, false, 3),
                 wild = MakeCard(12, S, true, 0x44);
  Deal({six, seven, wild, MakeCard(3, D, false, 1), MakeCard(9, H, false, 5), MakeCard(10, H, false, 6),
        MakeCard(11, C, false, 7), MakeCard(13, H, false, 8), MakeCard(14, D, false, 9),
        MakeCard(15, C, false, 10)});
  MyLead();
  for (CardCode code : {six, seven, wild}) LeftClick(code);
  Press(0);
  EXPECT_TRUE(Sent().empty());
  ASSERT_TRUE(c().frmSelect.form.Visible());
  EXPECT_FALSE(f().form.Enabled());
  auto& d = c().frmSelect;
  EXPECT_EQ(d.lbSelect[0]->Caption(), "567");
  EXPECT_EQ(d.lbSelect[1]->Caption(), "678");
  EXPECT_TRUE(d.lbSelect[0]->Visible());
  EXPECT_TRUE(d.lbSelect[1]->Visible());
  EXPECT_FALSE(d.lbSelect[2]->Visible());
  EXPECT_FALSE(d.lbNext->Visible());

  // Cancel: nothing sent, the cards stay raised, the table is enabled.
  d.lbCancel->on_click();
  EXPECT_FALSE(d.form.Visible());
  EXPECT_TRUE(f().form.Enabled());
  EXPECT_TRUE(Raised(wild));
  EXPECT_TRUE(Sent().empty());

  Press(0);
  d.lbSelect[1]->on_click();
  EXPECT_FALSE(d.form.Visible());
  EXPECT_TRUE(f().form.Enabled());
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][18], 3);
  EXPECT_EQ(sent[0][20], 2);     // 6
  EXPECT_EQ(sent[0][21], 3);     // 7
  EXPECT_EQ(sent[0][22], 0x44);  // the wild card as 8
  EXPECT_EQ(sent[0][40], 8 * 16 + S);
  EXPECT_EQ(sent[0][41], 12);
}

// Eight wild cards following a pair run of eight read nine ways (starts 3
// to J): two pages, the second holding five lines one row higher.
class NineReadingsTest : public PlayTest {
 protected:
  // Deals the eight wild cards and the 3 and 4, lets the left player lay
  // the pair run 3-3 … 6-6, raises the wild cards and presses play.
  std::vector<CardCode> RaiseEightWild() {
    const std::vector<CardCode> hand = EightWildAgainstAPairRun();
    for (int k = 0; k < 8; ++k) LeftClick(hand[k]);
    Press(0);
    return hand;
  }
};

TEST_F(NineReadingsTest, PageAndAReadingThatCannotBeatIsRefused) {
  const std::vector<CardCode> hand = RaiseEightWild();
  ASSERT_EQ(c().play.readings.num, 9);
  auto& d = c().frmSelect;
  ASSERT_TRUE(d.form.Visible());
  EXPECT_EQ(d.lbSelect[0]->Caption(), "33445566");
  EXPECT_EQ(d.lbSelect[8]->Caption(), "JJQQKKAA");
  const int h = d.lbSelect[0]->Height();
  EXPECT_EQ(d.lbSelect[4]->Top(), d.lbSelect[0]->Top() - static_cast<int>(1.2 * h));
  EXPECT_EQ(d.lbSelect[4]->Left(), d.lbSelect[0]->Left());
  auto visible = [&] {
    std::vector<int> v;
    for (int k = 0; k < 9; ++k)
      if (d.lbSelect[k]->Visible() && d.lbSelect[k]->Enabled()) v.push_back(k);
    return v;
  };
  EXPECT_EQ(visible(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(d.lbNext->Visible());
  EXPECT_TRUE(d.lbNext->Enabled());
  EXPECT_EQ(d.lbNext->Caption(), "下一页");
  d.lbNext->on_click();
  EXPECT_EQ(visible(), (std::vector<int>{4, 5, 6, 7, 8}));
  EXPECT_EQ(d.lbNext->Caption(), "上一页");
  d.lbNext->on_click();
  EXPECT_EQ(visible(), (std::vector<int>{0, 1, 2, 3}));

  // 3-3-4-4-5-5-6-6 does not beat the same run: the notice, nothing sent.
  d.lbSelect[0]->on_click();
  EXPECT_TRUE(c().ChuPai.form.Visible());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Raised(hand[0]));
  // J-J-Q-Q-K-K-A-A does: eight wild entries.
  Press(0);
  d.lbNext->on_click();
  d.lbSelect[8]->on_click();
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][16], 8);
  EXPECT_EQ(sent[0][18], 4);
  // The wild J fills the first J as itself; the wild Q, first in hand order,
  // is already taken for the second J when the Qs come: seven wild entries.
  EXPECT_EQ(sent[0][20], 6);  // the wild J as an ordinary card: its identifier nibble
  EXPECT_EQ(sent[0][40] >> 4, 11);
  EXPECT_EQ(sent[0][41], 12);  // the wild Q stands for the second J
  EXPECT_EQ(sent[0][64] >> 4, 14);
  EXPECT_EQ(sent[0][68], 0);
  EXPECT_EQ(c().custom[0].cardNum, 2);
}

// Page 2 starts a row higher than page 1; on both pages every line must lie
// on the dialog's body (below its title strip) and clear of the page and
// cancel labels and of the other lines, or the player cannot read it.
TEST_F(NineReadingsTest, EveryLineOfBothPagesSitsOnTheDialogBody) {
  RaiseEightWild();
  auto& d = c().frmSelect;
  ASSERT_TRUE(d.form.Visible());
  const platform::ui::PicturePtr pic = d.form.GetPicture();
  ASSERT_TRUE(pic);
  const uint32_t body = pic->Pixel(0, pic->width / 2, pic->height / 2);
  auto overlap = [](const platform::ui::Widget* a, const platform::ui::Widget* b) {
    return a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width() &&
           a->Top() < b->Top() + b->Height() && b->Top() < a->Top() + a->Height();
  };
  for (int page = 0; page < 2; ++page) {
    std::vector<platform::ui::Label*> shown;
    for (auto* l : d.lbSelect)
      if (l->Visible()) shown.push_back(l);
    ASSERT_EQ(shown.size(), page == 0 ? 4u : 5u);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto* l = shown[i];
      for (int x : {l->Left(), l->Left() + l->Width() - 1})
        for (int y : {l->Top(), l->Top() + l->Height() - 1})
          EXPECT_EQ(pic->Pixel(0, x, y), body)
              << "page " << page + 1 << " line " << i << " at " << x << "," << y;
      EXPECT_FALSE(overlap(l, d.lbNext)) << "page " << page + 1 << " line " << i;
      EXPECT_FALSE(overlap(l, d.lbCancel)) << "page " << page + 1 << " line " << i;
      for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(overlap(l, shown[j]));
    }
    d.lbNext->on_click();
  }
}

TEST_F(PlayTest, FivePlayedWildCardsUseTheFourFramesAndNoMore) {
  Deal(kHand);
  const Played w1{9, C, true, 9, 0x21}, w2{10, C, true, 10, 0x22};
  Dispatch(PlayBroadcast(2, 4, 2, {{8, C, false, 0, 3}, w1, w2}, 3));
  Dispatch(
      PlayBroadcast(4, 8, 2, {{9, H, false, 0, 4}, {10, H, true, 10, 0x23}, {11, H, true, 11, 0x24}}, 3));
  EXPECT_EQ(VisibleFrames(), 4);
  Dispatch(PlayBroadcast(8, 1, 2, {{10, S, false, 0, 5}, {11, S, true, 11, 0x25}, {12, S, false, 0, 6}}, 3));
  EXPECT_EQ(VisibleFrames(), 4);
  // Position 1 plays again: its two frames come back and the next one
  // handed out does not take a frame still lying over position 2's cards.
  const int pos2Left = f().imgQmkuang[2]->Left();
  Dispatch(PlayBroadcast(2, 8, 2, {{12, C, true, 12, 0x26}, {13, C, false, 0, 7}, {14, C, false, 0, 8}}, 3));
  std::vector<int> used;
  for (const auto& list : c().play.WildFrame)
    for (int i = 0; i < list[table::kFrameListCount]; ++i) used.push_back(list[i]);
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(VisibleFrames(), 3);
  EXPECT_EQ(f().imgQmkuang[2]->Left(), pos2Left);
  // The next player's cards leave the table with their frames.
  Dispatch(PlayBroadcast(8, 4, 2));
  EXPECT_EQ(VisibleFrames(), 1);
  EXPECT_FALSE(f().imgQmkuang[2]->Visible());
}

TEST_F(PlayTest, ArraysHoldTheirBoundsAgainstMessagesOutsideTheProtocol) {
  // A fifteenth and sixteenth card: the hand record holds fourteen.
  std::vector<CardCode> many;
  for (int k = 0; k < 16; ++k) many.push_back(MakeCard(3 + k % 13, 1 << (k % 4), false, k));
  Deal(many);
  EXPECT_EQ(c().custom[0].cardNum, 14);
  // A code with byte 19 from 128 up is no card.
  Msg bad = Make(1, 1);
  PutU32LE(bad, 16, 0x80000305u);
  Dispatch(bad);
  EXPECT_EQ(c().custom[0].cardNum, 14);

  // Twelve cards from one position: eleven pictures at most.
  std::vector<Played> twelve;
  for (int k = 0; k < 12; ++k) twelve.push_back({3 + k, D, false, 0, 40 + k});
  Dispatch(PlayBroadcast(2, 4, 2, twelve, 3));
  int shown = 0;
  for (auto* img : f().cardImage[1]) shown += img->Visible();
  EXPECT_EQ(shown, 11);
  // More: nothing more is drawn.
  Dispatch(PlayBroadcast(2, 4, 2, {{9, S, false, 0, 1}}, 1));
  shown = 0;
  for (auto* img : f().cardImage[1]) shown += img->Visible();
  EXPECT_LE(shown, 11);

  // A third call result in one game has no marker.
  for (uint8_t seat : {2, 4, 8}) {
    Msg r = Make(3, seat);
    r[12] = 14;
    r[13] = 8;
    Dispatch(r);
  }
  int markers = 0;
  for (auto* a : f().ImagA) markers += a->Visible();
  EXPECT_EQ(markers, 2);
  EXPECT_TRUE(f().ImagA[2]->Visible());  // position 1, first result
  EXPECT_TRUE(f().ImagA[5]->Visible());  // position 2, second result
}

TEST_F(PlayTest, AceCallButtonsAnswerAndTimeOutDeclines) {
  Deal(kHand);
  c().play.g_LastDealt = static_cast<uint32_t>(MakeCard(14, S, false, 12));
  Dispatch(Make(2, 2));  // another seat's call: nothing shows
  EXPECT_FALSE(f().jiaoPai[0]->Visible());
  Dispatch(Make(2, 1));
  EXPECT_TRUE(f().jiaoPai[0]->Visible());
  EXPECT_TRUE(f().jiaoPai[1]->Enabled());
  EXPECT_TRUE(c().g_bCallClock);
  EXPECT_EQ(f().Number->Caption(), "5");
  // Hover pictures, restored over the table area.
  f().jiaoPai[0]->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().jiaoPai[0]->PictureId(), 513);
  f().Pic1->on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(f().jiaoPai[0]->PictureId(), 514);

  f().jiaoPai[0]->on_click();
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 3);
  EXPECT_EQ(sent[0][6], 1);
  EXPECT_EQ(sent[0][11], 1);
  EXPECT_EQ(sent[0][12], 14);
  EXPECT_EQ(sent[0][13], S);
  EXPECT_FALSE(f().jiaoPai[0]->Visible());
  EXPECT_FALSE(c().g_bCallClock);

  // Left alone, the countdown declines by itself.
  Dispatch(Make(2, 1));
  ASSERT_FALSE(t.Advance(7000).has_value());
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 3);
  EXPECT_EQ(sent[0][11], 2);
  EXPECT_EQ(sent[0][12], 0);
  EXPECT_FALSE(f().jiaoPai[1]->Visible());

  // The broadcast answer of position 3 showing the ace of clubs.
  Msg r = Make(3, 8);
  r[11] = 1;
  r[12] = 14;
  r[13] = 2;
  Dispatch(r);
  EXPECT_TRUE(f().ImagA[6]->Visible());
  EXPECT_EQ(f().ImagA[6]->PictureId(), 70);
}

TEST_F(PlayTest, TurnTimeOutPlaysTheLeadHintOrPasses) {
  Deal(kHand);
  Dispatch(PlayBroadcast(8, 1, 1, {}, 0, 1, 2));
  ASSERT_FALSE(t.Advance(4000).has_value());
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  // The lowest group of 5..A: the single 5.
  EXPECT_EQ(sent[0][15], 2);
  EXPECT_EQ(sent[0][17], 1);
  EXPECT_EQ(sent[0][20], 3);
  EXPECT_EQ(c().custom[0].cardNum, 9);
  EXPECT_FALSE(c().g_bCanPlay);

  // Following: the time-out passes.
  Dispatch(PlayBroadcast(2, 1, 2, {{14, S, false, 0, 30}}, 1, 1, 2));
  ASSERT_FALSE(t.Advance(4000).has_value());
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][15], 1);
  EXPECT_EQ(c().custom[0].cardNum, 9);
}

TEST_F(PlayTest, LeadingTimeOutWithoutAnyCardOfFiveToAcePlaysTheLowestCard) {
  Deal({MakeCard(3, D, false, 1), MakeCard(4, C, false, 2), MakeCard(15, D, false, 3),
        MakeCard(16, D, false, 4), MakeCard(15, S, false, 5), MakeCard(3, S, false, 6),
        MakeCard(4, H, false, 7), MakeCard(17, D, false, 8), MakeCard(15, H, false, 9),
        MakeCard(4, S, false, 10)});
  Dispatch(PlayBroadcast(8, 1, 1, {}, 0, 1, 2));
  ASSERT_FALSE(t.Advance(4000).has_value());
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][17], 1);
  EXPECT_EQ(sent[0][20], 1);  // the 3 of diamonds
}

TEST_F(PlayTest, CardMouseRaisesLowersAndRightClickPlaysOnlyOnTurn) {
  Deal(kHand);
  const CardCode two = MakeCard(15, D, false, 10);
  const int pic = HandPicIndex(two);
  LeftClick(two);
  EXPECT_TRUE(Raised(two));
  EXPECT_EQ(HandPic(two)->Top(), c().g_CardTop - HandPic(two)->Height() / 5);
  // Not the local turn: the right button does nothing.
  f().cardImage[0][pic]->on_mouse_down(platform::ui::button::kRight, 0, 0, 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Raised(two));
  LeftClick(two);
  EXPECT_FALSE(Raised(two));

  MyLead();
  LeftClick(two);
  f().cardImage[0][pic]->on_mouse_down(platform::ui::button::kRight, 0, 0, 0);
  ASSERT_EQ(Sent().size(), 1u);
  // A table picture of the local position is no hand card any more.
  f().cardImage[0][pic]->on_mouse_down(platform::ui::button::kLeft, 0, 0, 0);
  EXPECT_EQ(f().cardImage[0][pic]->Top(), c().custom[0].handTop);
}

TEST_F(PlayTest, ArrangeButtonTogglesRankAndGroupOrder) {
  const CardCode wild9 = MakeCard(9, H, true, 0x2A), wildK = MakeCard(13, C, true, 0x2B);
  std::vector<CardCode> hand = kHand;
  hand[8] = wildK;
  Deal(hand);
  c().g_bInGame = true;
  Press(3);  // rank order: the wild king loses its wild flag, the 9 stays at its rank
  std::vector<CardCode> h = Hand();
  EXPECT_EQ(h[0], MakeCard(15, D, false, 10));
  EXPECT_EQ(h[1], rules::ClearWild(wildK));
  Press(3);  // grouped: wild cards first
  h = Hand();
  EXPECT_EQ(h[0], wild9);
  Press(3);
  EXPECT_EQ(Hand()[0], MakeCard(15, D, false, 10));
}

TEST_F(PlayTest, PreviousTrickIsAvailableOnceATrickWasPlayed) {
  Deal(kHand);
  c().g_bInGame = true;
  Press(4);  // no previous trick yet: nothing happens
  EXPECT_FALSE(f().Timerformer.Enabled());

  MyLead();
  LeftClick(MakeCard(5, D, false, 3));
  Press(0);
  Dispatch(PlayBroadcast(2, 4, 2, {{6, C, false, 0, 30}}, 1));
  Dispatch(PlayBroadcast(4, 8, 2, {{8, C, false, 0, 31}}, 1));
  Dispatch(PlayBroadcast(8, 1, 2, {{10, C, false, 0, 32}}, 1));
  const int oldPic = c().play.TablePicOld[0][0];
  platform::ui::Image* mine = f().cardImage[0][oldPic];
  platform::ui::Image* left = f().cardImage[1][0];
  ASSERT_FALSE(mine->Visible());
  ASSERT_TRUE(left->Visible());
  Press(4);
  EXPECT_TRUE(mine->Visible());
  EXPECT_FALSE(left->Visible());
  EXPECT_FALSE(c().play.g_bPrevTrickReady);
  ASSERT_FALSE(t.Advance(3000).has_value());
  EXPECT_FALSE(mine->Visible());
  EXPECT_TRUE(left->Visible());
  EXPECT_TRUE(c().play.g_bPrevTrickReady);
  EXPECT_FALSE(f().Timerformer.Enabled());
}

TEST_F(PlayTest, StartButtonSendsReadyOnceAndOnlyOutsideAGame) {
  ASSERT_EQ(c().g_AnNiuState[2], 0);
  EXPECT_EQ(f().AnNiu[2]->PictureId(), 154);  // first look before any settlement
  f().AnNiu[2]->on_click();
  std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][3], 16);
  EXPECT_EQ(sent[0][6], 1);
  EXPECT_EQ(sent[0][15], 1);
  EXPECT_FALSE(c().tableUi.g_bFirstStart);
  EXPECT_EQ(f().AnNiu[2]->PictureId(), 156);
  EXPECT_TRUE(f().OK[0]->Visible());
  EXPECT_TRUE(c().g_bReady);
  f().AnNiu[2]->on_click();
  EXPECT_TRUE(Sent().empty());

  // During a game the press only marks the player ready.
  c().g_AnNiuState[2] = 0;
  c().g_bInGame = true;
  c().g_bReady = false;
  f().OK[0]->SetVisible(false);
  f().AnNiu[2]->on_click();
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(c().g_bReady);
  EXPECT_TRUE(f().OK[0]->Visible());
}

TEST_F(PlayTest, StartAfterAnnouncedSeatChangeRunsTheShuffleAnimation) {
  c().g_bShuffle = true;
  c().g_bShuffling = true;
  f().AnNiu[2]->on_click();
  EXPECT_TRUE(f().TimerShuffle.Enabled());
  EXPECT_TRUE(f().LblShuffle->Visible());
  EXPECT_TRUE(f().ImgShuffle->Visible());
  EXPECT_TRUE(c().g_bShuffleAnim);
  EXPECT_FALSE(c().g_bShuffling);
  std::vector<std::string> captions;
  for (int k = 0; k < 5; ++k) {
    ASSERT_FALSE(t.Advance(300).has_value());
    captions.push_back(f().LblShuffle->Caption());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"正在随机换座中..", "正在随机换座中...", "正在随机换座中....",
                                                "正在随机换座中.....", "正在随机换座中.."}));
}

}  // namespace

namespace {

TEST_F(PlayTest, CardSoundsFollowTheSoundSwitch) {
  const std::string common = t.folder.Path() + "/../common/";
  auto& sound = t.sound;
  sound.calls.clear();
  c().g_bSound = false;
  Deal({kHand.begin(), kHand.begin() + 1});
  FollowSingle(9, S);
  LeftClick(MakeCard(3, D, false, 1));
  EXPECT_TRUE(sound.Played().empty());
  LeftClick(MakeCard(3, D, false, 1));
  c().g_bSound = true;
  Deal({kHand.begin() + 1, kHand.end()});
  EXPECT_EQ(sound.LastPlayed(), common + "voices/sys010.wav");
  FollowSingle(9, S);
  EXPECT_EQ(sound.LastPlayed(), common + "qevra/sys070.wav");
  LeftClick(MakeCard(3, D, false, 1));
  EXPECT_EQ(sound.LastPlayed(), common + "pk/sys020.wav");
  LeftClick(MakeCard(3, D, false, 1));
  EXPECT_EQ(sound.LastPlayed(), common + "pk/sys030.wav");
  const size_t before = sound.Played().size();
  Press(1);
  ASSERT_GT(sound.Played().size(), before);
  EXPECT_EQ(sound.Played()[before], common + "pk/sys110.wav");
  Press(2);
  EXPECT_EQ(sound.LastPlayed(), common + "pk/sys080.wav");
  // Every play is followed by full volume, and none of these loops.
  for (size_t k = 0; k < sound.calls.size(); ++k) {
    if (sound.calls[k].op != "play") continue;
    EXPECT_FALSE(sound.calls[k].loop);
    ASSERT_LT(k + 1, sound.calls.size());
    EXPECT_EQ(sound.calls[k + 1], (platform::RecordingSound::Call{"volume", "", false, 0, sound.calls[k].at}));
  }
}

}  // namespace

namespace {

// A choice made after the turn was over (g_bCanPlay cleared by the clock)
// sends nothing and leaves the cards in the hand instead of dropping them.
TEST_F(PlayTest, ChoiceAfterTheTurnEndedKeepsTheHand) {
  const CardCode six = MakeCard(6, C, false, 2), seven = MakeCard(7, D, false, 3),
                 wild = MakeCard(16, D, true, 0x44);
  Deal({six, seven, wild, MakeCard(3, D, false, 1), MakeCard(9, H, false, 5), MakeCard(10, H, false, 6),
        MakeCard(11, C, false, 7), MakeCard(13, H, false, 8), MakeCard(14, D, false, 9),
        MakeCard(15, C, false, 10)});
  MyLead();
  for (CardCode code : {six, seven, wild}) LeftClick(code);
  Press(0);
  ASSERT_TRUE(c().frmSelect.form.Visible());
  c().g_bCanPlay = false;
  c().frmSelect.lbSelect[0]->on_click();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(c().custom[0].cardNum, 10);
  for (CardCode code : {six, seven, wild}) EXPECT_NE(HandPicIndex(code), -1);
  EXPECT_EQ(c().play.TablePic[0][table::kPicListCount], 0);
  EXPECT_TRUE(f().form.Enabled());
}

}  // namespace

namespace {

// Back after a lost connection: the server played a pair of sevens (and
// later a wild 9 as a single) for the local seat while it was away. The
// broadcasts take those cards out of the hand and show them as the local
// play; the echo of a play the client sent itself changes nothing.
TEST_F(PlayTest, ServerPlaysForTheLocalSeatLeaveTheHandOncePlaysSentByTheClientNever) {
  Deal(kHand);
  ASSERT_EQ(c().custom[0].cardNum, 10);
  const CardCode seven1 = MakeCard(7, S, false, 5), seven2 = MakeCard(7, H, false, 6);
  const int pic1 = HandPicIndex(seven1);
  Dispatch(PlayBroadcast(8, 1, 1));
  Dispatch(PlayBroadcast(1, 2, 2, {{7, S, false, 0, 5}, {7, H, false, 0, 6}}, 2));
  EXPECT_EQ(c().custom[0].cardNum, 8);
  EXPECT_EQ(HandPicIndex(seven1), -1);
  EXPECT_EQ(HandPicIndex(seven2), -1);
  const auto& list = c().play.TablePic[0];
  ASSERT_EQ(list[table::kPicListCount], 2);
  EXPECT_EQ(list[0], pic1);
  EXPECT_TRUE(f().cardImage[0][pic1]->Visible());
  EXPECT_EQ(f().cardImage[0][pic1]->Top(), c().custom[0].handTop);
  EXPECT_EQ(c().play.table.type, 2);
  // The remaining hand closes up: every card still lies at the hand's top.
  for (CardCode code : Hand()) EXPECT_EQ(HandPic(code)->Top(), c().g_CardTop);

  // The same broadcast again (cards no longer held), and a card the hand
  // never had: nothing changes.
  Dispatch(PlayBroadcast(1, 2, 2, {{7, S, false, 0, 5}, {7, H, false, 0, 6}}, 2));
  Dispatch(PlayBroadcast(1, 2, 2, {{14, S, false, 0, 0x3F}}, 1));
  EXPECT_EQ(c().custom[0].cardNum, 8);

  // A wild card played by the server gets its frame.
  Dispatch(PlayBroadcast(1, 2, 2, {{9, H, true, 9, 0x2A}}, 1));
  EXPECT_EQ(c().custom[0].cardNum, 7);
  EXPECT_EQ(VisibleFrames(), 1);

  // The client's own play: drawn when sent, the echo leaves the hand alone.
  Dispatch(PlayBroadcast(8, 1, 1));
  LeftClick(MakeCard(3, D, false, 1));
  Press(0);
  ASSERT_EQ(c().custom[0].cardNum, 6);
  Dispatch(PlayBroadcast(1, 2, 2, {{3, D, false, 0, 1}}, 1));
  EXPECT_EQ(c().custom[0].cardNum, 6);
}

// Fours and special plays get a short animation over the cards on the
// table; it plays once and hides, and the settings file can switch it off.
TEST_F(PlayTest, FoursAndSpecialPlaysBurstOverTheCardsOnceAndTheSwitchTurnsThemOff) {
  Deal(kHand);
  platform::ui::AniGif* bomb = f().bombPlayer;
  ASSERT_NE(bomb, nullptr);
  EXPECT_FALSE(bomb->Visible());
  // A triple: nothing.
  Dispatch(PlayBroadcast(2, 4, 2, {{4, D}, {4, C}, {4, H}}, 5));
  EXPECT_FALSE(bomb->Visible());
  // A four by the opposite player: the burst, centred over his cards.
  Dispatch(PlayBroadcast(4, 8, 2, {{8, D}, {8, C}, {8, H}, {8, S}}, 6));
  ASSERT_TRUE(bomb->Visible());
  EXPECT_EQ(bomb->Action(), 1);
  EXPECT_EQ(bomb->FrameCount(), 8);
  EXPECT_EQ(bomb->ActualWidth(), 200);
  std::vector<std::vector<uint8_t>> firstShown;
  for (const auto& frame : bomb->Frames()->frames) firstShown.push_back(frame.rgba);
  EXPECT_EQ(bomb->Bounds().w, 200);
  const auto* first = f().cardImage[2][c().play.TablePic[2][0]];
  const auto* last = f().cardImage[2][c().play.TablePic[2][3]];
  const int cx = bomb->Left() + bomb->Width() / 2, cy = bomb->Top() + bomb->Height() / 2;
  EXPECT_NEAR(cx, (first->Left() + last->Left() + last->Width()) / 2, 1);
  EXPECT_NEAR(cy, first->Top() + first->Height() / 2, 1);
  EXPECT_EQ(bomb->Z(), static_cast<int>(f().Pic1->Children().size()) - 1);  // over everything on the table
  int pass = 0;
  for (int n = 1; n <= bomb->FrameCount(); ++n) pass += bomb->FrameTime(n);
  EXPECT_EQ(pass, 8 * 70);
  ASSERT_FALSE(t.Advance(pass - 1).has_value());
  EXPECT_TRUE(bomb->Visible());
  EXPECT_EQ(bomb->CurrentFrame(), 8);
  ASSERT_FALSE(t.Advance(1).has_value());
  EXPECT_FALSE(bomb->Visible());
  EXPECT_EQ(bomb->Action(), 0);
  EXPECT_EQ(bomb->Frames(), nullptr) << "a played burst keeps no frames";

  // A special play: the larger burst.
  Dispatch(PlayBroadcast(8, 2, 2, {{14, D}, {14, C}, {14, H}, {14, S}}, 10));
  ASSERT_TRUE(bomb->Visible());
  EXPECT_EQ(bomb->FrameCount(), 11);
  EXPECT_EQ(bomb->ActualWidth(), 320);
  ASSERT_FALSE(t.Advance(11 * 70).has_value());
  EXPECT_FALSE(bomb->Visible());
  EXPECT_EQ(bomb->Frames(), nullptr);

  // The first burst again, from what the view kept: the same frames.
  Dispatch(PlayBroadcast(2, 4, 2, {{10, D}, {10, C}, {10, H}, {10, S}}, 6));
  ASSERT_TRUE(bomb->Visible());
  ASSERT_NE(bomb->Frames(), nullptr);
  EXPECT_EQ(bomb->FrameCount(), 8);
  for (int f = 0; f < 8; ++f) EXPECT_EQ(bomb->Frames()->frames[f].rgba, firstShown[f]) << f;
  ASSERT_FALSE(t.Advance(8 * 70).has_value());
  EXPECT_FALSE(bomb->Visible());

  // [Table] Animations=0 beside the program: no animation at all.
  std::ofstream(c().services.files.SettingsFile()) << "[Table]\nAnimations=0\n";
  EXPECT_FALSE(media::AnimationsOn(c()));
  Dispatch(PlayBroadcast(2, 4, 2, {{9, D}, {9, C}, {9, H}, {9, S}}, 6));
  EXPECT_FALSE(bomb->Visible());
  EXPECT_EQ(bomb->Action(), 0);
}

}  // namespace
