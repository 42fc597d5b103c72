// Hover pictures of the table's general buttons and of the room strip's
// buttons, moved over with the mouse through the desktop at both layout
// scales, and the two looks of the start button around the first
// settlement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "protocol/dispatch.h"
#include "rules/card.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

// Picture ids of the general buttons AnNiu(0..8) at one scale; the start
// button AnNiu(2) in its first look (entries 4/5) and its second (6/7).
struct ScaleCase {
  ui::Size screen;
  std::array<int, 9> normal;  // entries 0, 2, 4, 8, 10 ... 18
  std::array<int, 9> hover;   // entries 1, 3, 5, 9, 11 ... 19
  int startNormal2, startHover2;
};

// Full scale: id 150 + entry. Reduced: 150 + entry for entries 0 and 1, else
// 281 + entry.
const ScaleCase kScales[] = {
    {{1024, 768},
     {150, 152, 154, 158, 160, 162, 164, 166, 168},
     {151, 153, 155, 159, 161, 163, 165, 167, 169},
     156,
     157},
    {{800, 600},
     {150, 283, 285, 289, 291, 293, 295, 297, 299},
     {151, 284, 286, 290, 292, 294, 296, 298, 300},
     287,
     288},
};

std::string Name(const ScaleCase& k) {
  return std::to_string(k.screen.w) + "x" + std::to_string(k.screen.h);
}

class Pointer {
 public:
  explicit Pointer(TestClient& t) : c_(t.c()), f_(t.c().MainForm) {}

  // Moves the mouse to a point of the canvas, first checking that the widget
  // expected there is the one the desktop delivers the move to.
  void MoveTo(ui::Widget* expected, int x, int y) {
    const int fx = f_.Pic1->Left() + x, fy = f_.Pic1->Top() + y;
    const ui::Widget* hit = ui::HitTest(f_.form, fx, fy);
    ASSERT_EQ(hit, expected) << x << "," << y << ": " << (hit ? hit->FullName() : "the form");
    c_.desktop.MouseMove(f_.form, fx, fy, 0, 0);
  }
  void Over(ui::Widget* w) { MoveTo(w, w->Left() + w->Width() / 2, w->Top() + w->Height() / 2); }
  // The bottom bar right of the local avatar, clear of every widget on it.
  void OverBottomBar() {
    MoveTo(f_.imgDilan, f_.Tou[0]->Left() + f_.Tou[0]->Width() + 5, f_.imgDilan->Top() + 3);
  }
  // The room strip at its right end, clear of the label and the buttons.
  void OverStrip() {
    MoveTo(f_.imgLocation, f_.imgLocation->Left() + f_.imgLocation->Width() - 5, f_.imgLocation->Top() + 3);
  }

 private:
  state::Client& c_;
  table::MainForm& f_;
};

TEST(TableHover, GeneralButtonsShowHoverPicturesUntilTheBottomBar) {
  for (const ScaleCase& k : kScales) {
    SCOPED_TRACE(Name(k));
    TestClient t(k.screen);
    ASSERT_FALSE(t.Start().has_value());
    state::Client& c = t.c();
    table::MainForm& f = c.MainForm;
    Pointer ptr(t);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(f.AnNiu[i]->PictureId(), k.normal[i]) << i;

    // Moving from one button to the next leaves both on their hover picture.
    for (int i = 0; i < 9; ++i) {
      ptr.Over(f.AnNiu[i]);
      EXPECT_TRUE(c.tableUi.g_AnNiuHover[i]) << i;
      EXPECT_EQ(f.AnNiu[i]->PictureId(), k.hover[i]) << i;
    }
    // Nowhere but the bar clears them: the open table keeps them.
    ptr.MoveTo(f.Pic1, 500, 400);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f.AnNiu[i]->PictureId(), k.hover[i]) << i;

    ptr.OverBottomBar();
    for (int i = 0; i < 9; ++i) {
      EXPECT_FALSE(c.tableUi.g_AnNiuHover[i]) << i;
      EXPECT_EQ(f.AnNiu[i]->PictureId(), k.normal[i]) << i;
    }
    // A cleared flag lets the button take its hover picture again.
    ptr.Over(f.AnNiu[7]);
    EXPECT_EQ(f.AnNiu[7]->PictureId(), k.hover[7]);
    EXPECT_EQ(f.AnNiu[6]->PictureId(), k.normal[6]);
  }
}

TEST(TableHover, BottomBarAlsoRestoresThePlayAndCallButtons) {
  TestClient t;
  ASSERT_FALSE(t.Start().has_value());
  state::Client& c = t.c();
  table::MainForm& f = c.MainForm;
  // The play and call buttons are hidden until a hand and a call exist; their
  // hover handlers are reached directly.
  f.Operation[1]->on_mouse_move(0, 0, 0, 0);
  f.Operation[4]->on_mouse_move(0, 0, 0, 0);
  f.jiaoPai[1]->on_mouse_move(0, 0, 0, 0);
  ASSERT_EQ(f.Operation[1]->PictureId(), 178 + 4);
  ASSERT_EQ(f.Operation[4]->PictureId(), 178 + 12);
  ASSERT_EQ(f.jiaoPai[1]->PictureId(), 510);
  Pointer ptr(t);
  ptr.Over(f.AnNiu[3]);
  ptr.OverBottomBar();
  EXPECT_EQ(f.AnNiu[3]->PictureId(), 158);
  EXPECT_EQ(f.Operation[1]->PictureId(), 178 + 3);
  EXPECT_EQ(f.Operation[4]->PictureId(), 178 + 11);
  EXPECT_EQ(f.jiaoPai[1]->PictureId(), 511);
  EXPECT_EQ(c.play.g_OperationHover, (std::array<bool, 6>{}));
  EXPECT_EQ(c.play.g_jiaoPaiHover, (std::array<bool, 2>{}));
}

// Four players at the table, the local one in seat 1.
void SeatFour(TestClient& t) {
  t.StartConnected();
  ASSERT_FALSE(t.Ticks(4).has_value());
  protocol::Dispatch(t.c(), LoginReply(1));
  for (uint8_t seat : {1, 2, 4, 8})
    protocol::Dispatch(t.c(),
                       Player{.ownSeat = 1, .seat = seat, .account = "p" + std::to_string(seat)}.Build());
}

TEST(TableHover, StripButtonsHoverAndTheStripRestoresThem) {
  for (const ScaleCase& k : kScales) {
    SCOPED_TRACE(Name(k));
    TestClient t(k.screen);
    ASSERT_NO_FATAL_FAILURE(SeatFour(t));
    state::Client& c = t.c();
    table::MainForm& f = c.MainForm;
    // The layout leaves the strip behind the bottom bar; the deal brings it
    // (and its buttons) in front, where the pointer reaches it.
    protocol::Dispatch(c, DealCard(rules::MakeCard(3, rules::kDiamonds, false, 1)));
    Pointer ptr(t);
    ptr.Over(f.imgword1);
    ptr.Over(f.imgword2);
    EXPECT_TRUE(c.tableUi.imgword1Hover);
    EXPECT_TRUE(c.tableUi.imgword2Hover);
    EXPECT_EQ(f.imgword1->PictureId(), 508);
    EXPECT_EQ(f.imgword2->PictureId(), 509);
    // The bank icon's hover belongs to the prop plug-in; here it is set as
    // that would leave it.
    c.props.bankHover = true;
    f.Bank->SetPicture(c.services.loadPicture(451));
    // The bottom bar is not their reset.
    ptr.OverBottomBar();
    EXPECT_EQ(f.imgword1->PictureId(), 508);

    ptr.OverStrip();
    EXPECT_FALSE(c.tableUi.imgword1Hover);
    EXPECT_FALSE(c.tableUi.imgword2Hover);
    EXPECT_FALSE(c.props.bankHover);
    EXPECT_EQ(f.imgword1->PictureId(), 506);
    EXPECT_EQ(f.imgword2->PictureId(), 507);
    EXPECT_EQ(f.Bank->PictureId(), 450);
    // Flags already clear: the strip leaves the pictures alone.
    f.Bank->SetPicture(c.services.loadPicture(451));
    ptr.OverStrip();
    EXPECT_EQ(f.Bank->PictureId(), 451);
  }
}

// At the local turn, with the whole hand dealt, the six card buttons show.
// Leaving one over the table gives it its normal picture back, as it does
// the call buttons; the bars are not needed for that. Most of the table is
// covered by cards (the hand under the buttons, the others' card backs), and
// a move over them is a move over the table.
TEST(TableHover, LeavingTheCardButtonsOverTheTableRestoresThem) {
  for (const ScaleCase& k : kScales) {
    TestClient t(k.screen);
    ASSERT_NO_FATAL_FAILURE(SeatFour(t));
    state::Client& c = t.c();
    table::MainForm& f = c.MainForm;
    for (int i = 0; i < rules::kFullHand; ++i)
      protocol::Dispatch(c, DealCard(rules::MakeCard(3 + i, rules::kClubs, false, i)));
    protocol::Dispatch(c, PlayBroadcast(8, 1, 2, {{9, S}}, 1));
    Pointer ptr(t);
    // Operation table entries: normal 0, 3, 6, 9, 11, 13; hover one above.
    const int normal[6] = {178 + 0, 178 + 3, 178 + 6, 178 + 9, 178 + 11, 178 + 13};
    // Whichever card of the hand lies under the middle of the hand's row.
    const int handX = f.Pic1->Width() / 2, handY = c.g_CardTop + 30;
    ui::Widget* hand = ui::HitTest(f.form, f.Pic1->Left() + handX, f.Pic1->Top() + handY);
    ASSERT_NE(std::find(f.cardImage[0].begin(), f.cardImage[0].end(), hand), f.cardImage[0].end());
    ui::Widget* fan = f.shanImage[1];
    const struct {
      const char* name;
      std::function<void()> leave;
    } ways[] = {
        {"onto a card of the hand", [&] { ptr.MoveTo(hand, handX, handY); }},
        {"onto the card backs opposite", [&] { ptr.Over(fan); }},
        {"onto the bare table", [&] { ptr.MoveTo(f.Pic1, 5, f.Pic1->Height() / 2); }},
    };
    for (const auto& way : ways) {
      for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(Name(k) + " Operation(" + std::to_string(j) + ") " + way.name);
        ASSERT_TRUE(f.Operation[j]->Visible());
        ptr.Over(f.Operation[j]);
        ASSERT_EQ(f.Operation[j]->PictureId(), normal[j] + 1);
        way.leave();
        EXPECT_FALSE(c.play.g_OperationHover[j]);
        EXPECT_EQ(f.Operation[j]->PictureId(), normal[j]);
      }
    }
  }
}

void SettleOneGame(TestClient& t) {
  for (uint8_t seat : {1, 2, 4, 8}) {
    Result r;
    r.seat = seat;
    r.result = seat == 1 ? 1 : 2;
    ASSERT_FALSE(t.Catch([&] { protocol::Dispatch(t.c(), r.Build()); }).has_value());
  }
}

TEST(TableHover, StartButtonFollowsItsLookWhileHovered) {
  for (const ScaleCase& k : kScales) {
    SCOPED_TRACE(Name(k));
    TestClient t(k.screen);
    ASSERT_NO_FATAL_FAILURE(SeatFour(t));
    state::Client& c = t.c();
    table::MainForm& f = c.MainForm;
    ui::Image* start = f.AnNiu[2];
    Pointer ptr(t);
    // First look, never pressed, no game settled.
    ASSERT_EQ(start->PictureId(), k.normal[2]);
    ptr.Over(start);
    EXPECT_EQ(start->PictureId(), k.hover[2]);

    // The first settlement arrives under the pointer: the hover picture of
    // the second look, and the second look's normal picture after the bar.
    ASSERT_NO_FATAL_FAILURE(SettleOneGame(t));
    ASSERT_EQ(c.results.g_nGameCount, 1);
    EXPECT_TRUE(c.tableUi.g_AnNiuHover[2]);
    EXPECT_EQ(start->PictureId(), k.startHover2);
    ptr.OverBottomBar();
    EXPECT_EQ(start->PictureId(), k.startNormal2);
    ptr.Over(start);
    EXPECT_EQ(start->PictureId(), k.startHover2);
  }
}

TEST(TableHover, PressingStartGivesTheSecondLookHoveredOrNot) {
  for (const ScaleCase& k : kScales) {
    for (bool hovered : {false, true}) {
      SCOPED_TRACE(Name(k) + (hovered ? " hovered" : " not hovered"));
      TestClient t(k.screen);
      ASSERT_NO_FATAL_FAILURE(SeatFour(t));
      state::Client& c = t.c();
      table::MainForm& f = c.MainForm;
      ui::Image* start = f.AnNiu[2];
      Pointer ptr(t);
      if (hovered) ptr.Over(start);
      // A click without a move in between, as the button is pressed where
      // the pointer already is.
      const int x = f.Pic1->Left() + start->Left() + 5, y = f.Pic1->Top() + start->Top() + 5;
      c.desktop.MouseDown(f.form, x, y, ui::button::kLeft, 0);
      c.desktop.MouseUp(f.form, x, y, ui::button::kLeft, 0);
      ASSERT_TRUE(c.g_bReady);
      EXPECT_FALSE(c.tableUi.g_bFirstStart);
      EXPECT_EQ(c.tableUi.g_AnNiuHover[2], hovered);
      EXPECT_EQ(start->PictureId(), hovered ? k.startHover2 : k.startNormal2);
      ptr.OverBottomBar();
      EXPECT_EQ(start->PictureId(), k.startNormal2);
      ptr.Over(start);
      EXPECT_EQ(start->PictureId(), k.startHover2);
    }
  }
}

}  // namespace
