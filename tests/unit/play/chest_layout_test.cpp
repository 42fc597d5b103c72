// Where the project's prop plug-in puts the chest show, measured in the
// widget tree at the end of a game with the real plug-in: the caption and
// the chests never lie under the table's own elements (the clock, the ready
// marks, the played cards, the settlement window once it opens), at both
// layout scales and the usual screen sizes; the final caption stands two
// seconds on the virtual clock before the settlement opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_of_game_table.h"
#include "table/card_view.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

struct Rect {
  std::string name;
  int l, t, w, h;
  bool Meets(const Rect& o) const { return l < o.l + o.w && o.l < l + w && t < o.t + o.h && o.t < t + h; }
};

std::string Describe(const Rect& r) {
  return r.name + " (" + std::to_string(r.l) + "," + std::to_string(r.t) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + ")";
}

Rect Of(const std::string& name, const ui::Widget& w) {
  return {name, w.Left(), w.Top(), w.Width(), w.Height()};
}

class ChestLayoutTest : public ::testing::TestWithParam<ui::Size> {
 protected:
  // The show's own rectangles: the caption when it shows and every visible
  // chest, in canvas pixels.
  static std::vector<Rect> Show(EndOfGameTable& tb) {
    std::vector<Rect> out;
    if (tb.f().LbProp->Visible()) out.push_back(Of("caption '" + tb.f().LbProp->Caption() + "'", *tb.f().LbProp));
    for (int i = 0; i < 15; ++i)
      if (tb.f().ImgProp[i] && tb.f().ImgProp[i]->Visible())
        out.push_back(Of("chest " + std::to_string(i), *tb.f().ImgProp[i]));
    return out;
  }
  // The chests of every group where the layout places them, shown or not.
  static std::vector<Rect> AllChests(EndOfGameTable& tb) {
    std::vector<Rect> out;
    const auto& l = tb.c().props.layout;
    for (int i = 0; i < 15; ++i)
      out.push_back({"chest place " + std::to_string(i), l.chests[i][0], l.chests[i][1], l.closedSize[0],
                     l.closedSize[1]});
    return out;
  }
  // The table's elements the show must leave in view: the clock where it
  // stands, every ready mark (a player may mark himself ready at any time),
  // and the cards played in the last trick.
  static std::vector<Rect> TableElements(EndOfGameTable& tb) {
    std::vector<Rect> out;
    table::MainForm& f = tb.f();
    if (f.Time_Img->Visible()) {
      out.push_back(Of("clock", *f.Time_Img));
      out.push_back(Of("clock digits", *f.Number));
    }
    for (int p = 0; p < 4; ++p) out.push_back(Of("ready mark " + std::to_string(p), *f.OK[p]));
    for (int p = 0; p < 4; ++p) {
      const auto& list = tb.c().play.TablePic[p];
      for (int k = 0; k < list[table::kPicListCount] && k < table::kPicListCount; ++k) {
        const ui::Image* card = f.cardImage[p][list[k]];
        if (card->Visible()) out.push_back(Of("played card " + std::to_string(p) + "/" + std::to_string(k), *card));
      }
    }
    return out;
  }
  // The settlement window where it opens, in canvas pixels.
  static Rect Settlement(EndOfGameTable& tb) {
    const ui::Form& s = tb.c().Score.form;
    const int dx = tb.f().form.Left() + tb.f().Pic1->Left(), dy = tb.f().form.Top() + tb.f().Pic1->Top();
    return {"settlement window", s.Left() - dx, s.Top() - dy, s.Width(), s.Height()};
  }
  static void ExpectApart(const std::vector<Rect>& ours, const std::vector<Rect>& theirs, const std::string& when) {
    for (const Rect& a : ours)
      for (const Rect& b : theirs) EXPECT_FALSE(a.Meets(b)) << when << ": " << Describe(a) << " meets " << Describe(b);
  }
  // The full table leaves room beside the settlement window; the reduced one
  // (800 x 600) does not: the window (480 x 360, not scaled) leaves 160
  // pixels either side, narrower than the narrowest caption the table makes.
  bool FullTable() const { return GetParam().w >= 1024; }
};

TEST_P(ChestLayoutTest, TheShowLeavesTheTableInViewAndTheCaptionStandsTwoSecondsBeforeTheSettlement) {
  for (bool localWins : {true, false})
    for (uint8_t next : {1, 2, 4, 8}) {
      SCOPED_TRACE(std::string(localWins ? "local side won" : "local side lost") + ", clock at seat " +
                   std::to_string(next));
      EndOfGameTable tb(GetParam());
      ASSERT_TRUE(tb.Seat(PROP_DLL));
      tb.LastTrick(next);
      tb.EndGame(localWins);
      tb.OthersReady();
      ASSERT_TRUE(tb.c().props.countdownRunning);
      const std::vector<Rect> table = TableElements(tb);
      ASSERT_GE(table.size(), 4u + 10u);  // ready marks, two straights at least
      ExpectApart(Show(tb), table, "countdown");
      ExpectApart(AllChests(tb), table, "countdown");

      // The countdown ends (the local chest opens by itself, or the others'
      // at two seconds left), the count-up runs a second.
      for (int i = 0; i < 200 && !tb.c().props.settlementHeld; ++i) tb.t.Ticks(1);
      ASSERT_TRUE(tb.c().props.settlementHeld);
      ASSERT_TRUE(tb.f().LbProp->Visible());
      const std::string caption = tb.f().LbProp->Caption();
      EXPECT_NE(caption.find("金币"), std::string::npos) << caption;
      std::vector<Rect> final = Show(tb);
      ExpectApart(final, TableElements(tb), "final caption");

      // Two seconds to read it; the settlement then opens beside it.
      tb.t.Advance(1950);
      EXPECT_FALSE(tb.c().Score.form.Visible());
      EXPECT_EQ(tb.f().LbProp->Caption(), caption);
      tb.t.Advance(100);
      ASSERT_TRUE(tb.c().Score.form.Visible());
      EXPECT_FALSE(tb.c().props.settlementHeld);
      EXPECT_TRUE(tb.f().LbProp->Visible());
      std::vector<Rect> after = TableElements(tb);  // the clock now counts the ready time
      if (FullTable()) after.push_back(Settlement(tb));
      ExpectApart(Show(tb), after, "settlement open");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ChestLayoutTest,
                         ::testing::Values(ui::Size{800, 600}, ui::Size{1024, 768}, ui::Size{1366, 768},
                                           ui::Size{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
