// Window and canvas size, layout scale, seat mapping and the layout pass at
// both scales.
#include "table/layout.h"

#include <gtest/gtest.h>

#include "support/test_client.h"
#include "table/seats.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

TEST(Layout, WindowCanvasAndScaleFollowTheScreen) {
  struct Case {
    ui::Size screen;
    float scale;
    ui::Rect window;
    ui::Rect canvas;
    bool frame;
  };
  const Case cases[] = {
      {{1024, 768}, 1.0f, {0, 0, 1024, 768}, {0, 0, 1024, 768}, false},
      {{1023, 768}, 0.78125f, {0, 0, 1023, 768}, {0, 0, 1023, 768}, false},
      {{1024, 767}, 0.78125f, {0, 0, 1024, 767}, {0, 0, 1024, 767}, false},
      {{800, 600}, 0.78125f, {0, 0, 800, 600}, {0, 0, 800, 600}, false},
      {{1025, 768}, 1.0f, {0, 0, 1040, 768}, {8, 0, 1024, 768}, true},
      {{1024, 769}, 1.0f, {0, 0, 1024, 796}, {0, 20, 1024, 768}, true},
      {{1920, 1080}, 1.0f, {0, 0, 1040, 796}, {8, 20, 1024, 768}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.screen.w) + "x" + std::to_string(k.screen.h));
    TestClient t(k.screen);
    ASSERT_FALSE(t.Start().has_value());
    state::Client& c = t.c();
    EXPECT_EQ(c.g_ScaleX, k.scale);
    EXPECT_EQ(c.g_ScaleY, k.scale);
    const ui::Form& f = c.MainForm.form;
    EXPECT_EQ((ui::Rect{f.Left(), f.Top(), f.Width(), f.Height()}), k.window);
    EXPECT_EQ(c.MainForm.Pic1->Bounds(), k.canvas);
    EXPECT_EQ(c.MainForm.ImgClose[0]->Visible(), k.frame);
    EXPECT_EQ(!c.MainForm.form.Paintings().empty(), k.frame);
  }
}

TEST(Layout, FrameButtonsAndDragAreaInTwips) {
  TestClient t({1280, 1024});
  ASSERT_FALSE(t.Start().has_value());
  const table::MainForm& f = t.c().MainForm;
  // W = 15600 twips; the close button (26 px = 390 twips) at W - 390 - 70.
  EXPECT_EQ(f.ImgClose[0]->Left(), (15600 - 390 - 70) / 15);
  EXPECT_EQ(f.ImgClose[0]->Top(), 1);
  EXPECT_EQ(f.ImgMin[0]->Left(), (15600 - 390 - 70 - 390 - 30) / 15);
  EXPECT_EQ(f.LbMove->Left(), 290 / 15);
  EXPECT_EQ(f.LbMove->Width(), (15600 - 390 - 70 - 390 - 30 - 290) / 15);
  EXPECT_EQ(f.form.Paintings().size(), 8u);
  // The canvas stays 1024 wide on a wider screen; the right-hand play buttons
  // follow its edge rather than the screen's, so they stay on the table.
  for (int j = 3; j <= 5; ++j) EXPECT_EQ(f.Operation[j]->Left(), 1024 - 62 - 10) << j;
}

TEST(Layout, SeatPositionsRelativeToTheLocalSeat) {
  TestClient t;
  state::Client& c = t.c();
  c.custom[0].seat = 4;
  EXPECT_EQ(table::Position(c, 8), 1);
  EXPECT_EQ(table::Position(c, 1), 2);
  EXPECT_EQ(table::Position(c, 2), 3);
  EXPECT_EQ(table::Position(c, 4), 0);
  for (int bad : {0, 3, 5, 16, 255}) EXPECT_EQ(table::Position(c, bad), -1) << bad;
  c.custom[0].seat = 0;  // not known yet
  EXPECT_EQ(table::Position(c, 4), -1);
}

TEST(Layout, WidgetFamiliesAtFullScale) {
  TestClient t;
  ASSERT_FALSE(t.Start().has_value());
  const table::MainForm& f = t.c().MainForm;
  EXPECT_EQ(f.Tou[0]->Bounds(), (ui::Rect{10, 668, 85, 90}));
  EXPECT_EQ(f.Tou[3]->Bounds(), (ui::Rect{693, 15, 70, 62}));
  EXPECT_EQ(f.Nid[2]->Left(), 509);
  EXPECT_EQ(f.Cash[0]->Top(), 724);
  EXPECT_EQ(f.Level[3]->Left(), 852);
  const int lefts[4] = {648, 718, 788, 858};
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(f.AnNiu[i]->Left(), lefts[(i - 1) % 4]) << i;
    EXPECT_EQ(f.AnNiu[i]->Top(), i <= 4 ? 699 : 731) << i;
  }
  EXPECT_EQ(f.AnNiu[0]->Bounds(), (ui::Rect{573, 730, 48, 30}));
  // Normal pictures: AnNiu(3) entry 8, AnNiu(4) entry 10, AnNiu(2) first look.
  EXPECT_EQ(f.AnNiu[3]->PictureId(), 158);
  EXPECT_EQ(f.AnNiu[4]->PictureId(), 160);
  EXPECT_EQ(f.AnNiu[2]->PictureId(), 154);
  EXPECT_EQ(f.Operation[1]->Left(), 400 + 86);  // 1.3 x 66 = 85.8
  EXPECT_EQ(f.Operation[2]->Left(), 400 + 2 * 86);
  EXPECT_EQ(f.Operation[4]->PictureId(), 189);  // entry 2j + 3
  // Right-hand column at the canvas's right edge, stacked up from the room strip.
  EXPECT_EQ(f.Operation[3]->Left(), 1024 - 62 - 10);
  EXPECT_EQ(f.Operation[3]->Top(), 654 - 25);
  EXPECT_EQ(f.Operation[5]->Top(), 654 - 3 * 25);
  EXPECT_EQ(f.ImagA[7]->Bounds(), (ui::Rect{895, 400, 60, 80}));
  EXPECT_EQ(f.shanImage[1]->Top(), 15 + 62 + 35);
  EXPECT_EQ(f.Speak[2]->Left(), 350 + 56 + 30);
  EXPECT_EQ(f.Speak[2]->Top(), 15 + 62 + 160);
  EXPECT_EQ(f.Sysmsg[0]->Bounds(), (ui::Rect{312, 696, 281, 13}));
  EXPECT_EQ(f.Sysmsg[1]->Top(), 709);
  EXPECT_EQ(f.Chat->Bounds(), (ui::Rect{312, 732, 250, 26}));
  EXPECT_EQ(f.WebBrowser1->Left(), 938);
  EXPECT_EQ(f.Imgwealth->Top(), 500);
  EXPECT_EQ(f.lbwealth->Left(), 60);
  EXPECT_EQ(f.lbwealth->Top(), 504);
  EXPECT_EQ(f.imgDilan->Top(), 768 - 117);
  for (int k = 0; k < 4; ++k)
    for (auto* card : f.cardImage[k]) {
      ASSERT_NE(card, nullptr);
      EXPECT_FALSE(card->Visible());
    }
  for (auto* ok : f.OK) EXPECT_FALSE(ok->Visible());
  EXPECT_EQ(t.c().g_AnNiuState[2], 1);
}

TEST(Layout, WidgetFamiliesAtReducedScale) {
  TestClient t({800, 600});
  ASSERT_FALSE(t.Start().has_value());
  const table::MainForm& f = t.c().MainForm;
  EXPECT_EQ(f.Tou[0]->Bounds(), (ui::Rect{8, 522, 66, 70}));
  // Grid offsets are scaled and added to the previous button: 506 + 3 x 55.
  EXPECT_EQ(f.AnNiu[8]->Left(), 671);
  EXPECT_EQ(f.AnNiu[3]->PictureId(), 289);  // reduced set: 281 + entry 8
  EXPECT_EQ(f.AnNiu[0]->PictureId(), 150);  // the send button keeps its picture
  EXPECT_EQ(f.Cash[1]->FontSize(), 8);
  EXPECT_EQ(f.Cash[0]->FontSize(), 9);
  EXPECT_EQ(f.Level[0]->FontSize(), 8);
  EXPECT_EQ(f.Sysmsg[0]->FontSize(), 8);
  // Message lines: (26 x s + 4) / 2 high, line 0 at 696 x s - 2.
  EXPECT_EQ(f.Sysmsg[0]->Height(), 12);
  EXPECT_EQ(f.Sysmsg[0]->Top(), 542);
  EXPECT_EQ(f.Sysmsg[1]->Top(), 554);
  EXPECT_EQ(f.Time_Img->Left(), 719);
  EXPECT_EQ(f.Number->FontSize(), 12);
  EXPECT_EQ(f.imgDilan->Bounds(), (ui::Rect{0, 600 - 91, 800, 91}));
  EXPECT_EQ(f.imgDinglan->Bounds(), (ui::Rect{0, 0, 800, 75}));
  EXPECT_EQ(f.Imgwealth->Top(), 383);  // 490 x s
  EXPECT_EQ(f.Operation[3]->Left(), 800 - 48 - 10);
  // The background is painted stretched over the canvas.
  ASSERT_EQ(f.Pic1->Paintings().size(), 1u);
  EXPECT_EQ(f.Pic1->Paintings()[0].dst, (ui::Rect{0, 0, 800, 600}));
}

}  // namespace
