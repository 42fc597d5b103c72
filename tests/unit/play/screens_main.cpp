// play_screens <folder>: draws the table window during the card play with
// the SDL software renderer, at 1024 x 768 and at 800 x 600, into PNG files
// for a person to look at: the dealt hand, an opponent's play with a wild
// card, the local turn with raised cards, the reading choice (two readings,
// nine readings on two pages), the illegal-play notice, and a finished trick
// with the previous-trick view; the animations over a four, a special play
// and a won game, and the four with the animations switched off. The dialogs are separate windows centred on
// the table; they are drawn into the table's picture where they would stand.
// Built on request only (not a test).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/select.h"
#include "platform/sdl/backend.h"
#include "platform/ui/png.h"
#include "protocol/dispatch.h"
#include "rules/card.h"
#include "rules/combination.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/test_client.h"
#include "table/card_view.h"
#include "table/play.h"

using namespace testing_client;
using rules::CardCode;
using rules::MakeCard;

namespace {

// A seated table of one screen size, local seat mask 1: seat 2 shows at
// position 1 (left), 4 at 2 (top), 8 at 3 (right).
class Table {
 public:
  explicit Table(platform::ui::Size screen) : t(screen), backend(*t.loop, t.c().desktop) {
    std::string error;
    started = backend.Start(&error);
    if (!started) {
      std::fprintf(stderr, "SDL: %s\n", error.c_str());
      return;
    }
    t.Start();
    t.Advance(0);
    t.Ticks(4);
    Dispatch(LoginReply(1, 15));
    const Player players[4] = {
        {.ownSeat = 1, .seat = 1, .account = "p1", .nickname = "Alice", .face = "m2", .gold = 5000},
        {.ownSeat = 1, .seat = 2, .account = "p2", .nickname = "小明同学", .face = "w3", .gold = 30000},
        {.ownSeat = 1, .seat = 4, .account = "p4", .nickname = "卡罗", .face = "m4", .gold = 70000},
        {.ownSeat = 1, .seat = 8, .account = "p8", .nickname = "Dave", .face = "m", .gold = 1000}};
    for (const Player& p : players) Dispatch(p.Build());
    Drain();
  }

  state::Client& c() { return t.c(); }
  table::MainForm& f() { return t.c().MainForm; }
  void Dispatch(const Msg& m) { protocol::Dispatch(c(), m); }
  // The client's own messages are not looked at here.
  void Drain() {
    while (session::SendHeld(c()) > 0) session::SendPump(c());
    t.socket.TakeSent();
  }

  void Deal(const std::vector<CardCode>& cards) {
    for (CardCode code : cards) Dispatch(DealCard(code));
  }
  void Raise(CardCode code) {
    for (int j = 0; j < c().custom[0].cardNum; ++j)
      if (static_cast<CardCode>(c().custom[0].card[j].code) == code) {
        f().cardImage[0][c().custom[0].card[j].pic]->on_mouse_down(platform::ui::button::kLeft, 0, 0, 0);
        return;
      }
    std::fprintf(stderr, "card %08x is not in the hand\n", static_cast<unsigned>(code));
  }
  void Press(int op) {
    f().Operation[op]->on_click();
    Drain();
  }

  // The table window with the shown dialogs drawn where they stand on it.
  bool Shot(const std::string& path) {
    backend.Sync();
    auto img = backend.Screenshot(f().form);
    bool ok = img.has_value();
    for (platform::ui::Form* d : {&c().frmSelect.form, &c().ChuPai.form, &c().Score.form}) {
      if (!ok || !d->Visible()) continue;
      auto over = backend.Screenshot(*d);
      if (!over) {
        ok = false;
        break;
      }
      Paste(*img, *over, d->Left() - f().form.Left(), d->Top() - f().form.Top());
    }
    std::string error = "no picture";
    if (!ok || !platform::ui::WritePng(path, *img, &error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  }

  TestClient t;
  platform::sdl::Backend backend;
  bool started = false;

 private:
  static void Paste(platform::ui::RgbaImage& into, const platform::ui::RgbaImage& img, int left, int top) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const int tx = left + x, ty = top + y;
        if (tx < 0 || ty < 0 || tx >= into.width || ty >= into.height) continue;
        for (int k = 0; k < 4; ++k)
          into.pixels[(static_cast<size_t>(ty) * into.width + tx) * 4 + k] =
              img.pixels[(static_cast<size_t>(y) * img.width + x) * 4 + k];
      }
  }
};

bool Screens(platform::ui::Size screen, const std::string& dir) {
  // The backend takes the screen size for the desktop from the environment.
  const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h);
  setenv("TARNEL_SCREEN", size.c_str(), 1);
  const std::string at = dir + "/" + size + "_";
  bool ok = true;

  {  // (a) The ten cards dealt: the sorted hand, the three fans, the room strip.
    Table tb(screen);
    if (!tb.started) return false;
    tb.Deal(kHand);
    ok &= tb.Shot(at + "a_dealt.png");
  }
  {  // (b) The left player's triple of sevens completed by a wild 9, multiple 16;
     // then the top and right players' plays with wild cards too (four frames).
    Table tb(screen);
    tb.Deal(kHand);
    tb.Dispatch(PlayBroadcast(8, 2, 1));
    tb.Dispatch(PlayBroadcast(2, 4, 2, {{7, C, false, 0, 3}, {7, D, false, 0, 4}, {9, S, true, 7, 0x21}},
                              rules::kTriple, 16));
    ok &= tb.Shot(at + "b_opponent_wild.png");
    tb.Dispatch(PlayBroadcast(4, 8, 2, {{8, C, false, 0, 5}, {14, H, true, 8, 0x22}, {8, D, false, 0, 6}},
                              rules::kTriple, 1024));
    tb.Dispatch(PlayBroadcast(8, 1, 2,
                              {{13, C, true, 10, 0x23}, {10, H, false, 0, 7}, {6, S, true, 10, 0x24}},
                              rules::kTriple, 32768));
    ok &= tb.Shot(at + "b_three_wild_plays.png");
  }
  {  // (c) The local turn after the left player's single king: 出牌 提示 过,
     // the clock, and three raised cards.
    Table tb(screen);
    tb.Deal(kHand);
    tb.Dispatch(PlayBroadcast(2, 1, 2, {{13, S, false, 0, 20}}, rules::kSingle, 2));
    for (CardCode code : {MakeCard(7, S, false, 5), MakeCard(7, H, false, 6), MakeCard(15, D, false, 10)})
      tb.Raise(code);
    ok &= tb.Shot(at + "c_my_turn.png");
  }
  {  // (d) Two readings of 6, 7 and a wild Q: 567 or 678.
    Table tb(screen);
    const CardCode six = MakeCard(6, C, false, 2), seven = MakeCard(7, D, false, 3),
                   wild = MakeCard(12, S, true, 0x44);
    tb.Deal({six, seven, wild, MakeCard(3, D, false, 1), MakeCard(9, H, false, 5), MakeCard(10, H, false, 6),
             MakeCard(11, C, false, 7), MakeCard(13, H, false, 8), MakeCard(14, D, false, 9),
             MakeCard(15, C, false, 10)});
    tb.Dispatch(PlayBroadcast(8, 1, 1));
    for (CardCode code : {six, seven, wild}) tb.Raise(code);
    tb.Press(0);
    ok &= tb.Shot(at + "d_select_two.png");
  }
  {  // (d) Eight wild cards after a pair run of eight: nine readings, two pages.
    Table tb(screen);
    std::vector<CardCode> hand;
    for (int k = 0; k < 8; ++k) hand.push_back(MakeCard(5 + k, k % 2 ? H : S, true, 0x40 + k));
    hand.push_back(MakeCard(3, D, false, 1));
    hand.push_back(MakeCard(4, D, false, 2));
    tb.Deal(hand);
    std::vector<Played> run;
    for (int r = 3; r <= 6; ++r) {
      run.push_back({r, C, false, 0, 8 + 2 * r});
      run.push_back({r, H, false, 0, 9 + 2 * r});
    }
    tb.Dispatch(PlayBroadcast(2, 1, 2, run, rules::kPairRun, 4));
    for (int k = 0; k < 8; ++k) tb.Raise(hand[k]);
    tb.Press(0);
    ok &= tb.Shot(at + "d_select_nine_page1.png");
    tb.c().frmSelect.lbNext->on_click();
    ok &= tb.Shot(at + "d_select_nine_page2.png");
  }
  {  // (e) A five raised against the king: 出牌非法.
    Table tb(screen);
    tb.Deal(kHand);
    tb.Dispatch(PlayBroadcast(2, 1, 2, {{13, S, false, 0, 20}}, rules::kSingle));
    tb.Raise(MakeCard(5, D, false, 3));
    tb.Press(0);
    ok &= tb.Shot(at + "e_illegal.png");
  }
  {  // (f) A trick of pairs won by the right player: the trick on the table,
     // the table after the last pass, then the previous-trick view once the
     // winner has led again.
    Table tb(screen);
    tb.Deal(kHand);
    tb.c().g_bInGame = true;
    tb.Dispatch(PlayBroadcast(8, 1, 1));
    tb.Raise(MakeCard(7, S, false, 5));
    tb.Raise(MakeCard(7, H, false, 6));
    tb.Press(0);
    tb.Dispatch(PlayBroadcast(2, 4, 2, {{9, C, false, 0, 30}, {9, D, false, 0, 31}}, rules::kPair, 2));
    tb.Dispatch(PlayBroadcast(4, 8, 2, {{12, C, false, 0, 32}, {12, D, false, 0, 33}}, rules::kPair, 2));
    tb.Dispatch(PlayBroadcast(8, 1, 2, {{13, S, false, 0, 34}, {13, D, false, 0, 35}}, rules::kPair, 2));
    ok &= tb.Shot(at + "f_trick_on_table.png");
    tb.Press(2);
    tb.Dispatch(PlayBroadcast(2, 4, 2));
    tb.Dispatch(PlayBroadcast(4, 8, 9));
    ok &= tb.Shot(at + "f_trick_over.png");
    tb.Dispatch(PlayBroadcast(8, 1, 2, {{4, S, false, 0, 36}}, rules::kSingle, 2));
    tb.Press(4);
    ok &= tb.Shot(at + "f_previous_trick.png");
  }
  {  // (g) The animations, two frames each: the burst over the top player's
     // four, the larger burst over the right player's special play, the
     // sparkle over the local panel after a won game; then the same four
     // with [Table] Animations=0: no burst.
    Table tb(screen);
    if (!tb.started) return false;
    tb.Deal(kHand);
    tb.Dispatch(PlayBroadcast(4, 8, 2, {{8, D}, {8, C}, {8, H}, {8, S}}, 6, 2));
    tb.t.Advance(140);
    ok &= tb.Shot(at + "g_four_burst_frame3.png");
    tb.t.Advance(210);
    ok &= tb.Shot(at + "g_four_burst_frame6.png");
    tb.t.Advance(1000);
    tb.Dispatch(PlayBroadcast(8, 2, 2, {{14, D}, {14, C}, {14, H}, {14, S}}, 10, 8));
    tb.t.Advance(210);
    ok &= tb.Shot(at + "g_special_frame4.png");
    tb.t.Advance(350);
    ok &= tb.Shot(at + "g_special_frame9.png");
    tb.t.Advance(1000);
    Result r[4];
    const uint8_t seats[4] = {1, 2, 4, 8};
    for (int k = 0; k < 4; ++k) {
      r[k].seat = seats[k];
      r[k].rank = static_cast<uint8_t>(k + 1);
      r[k].result = k % 2 == 0 ? 1 : 2;
      r[k].total = r[k].final = 800;
      r[k].level = 3;
    }
    for (const Result& rec : r) tb.Dispatch(rec.Build());
    tb.t.Advance(160);
    ok &= tb.Shot(at + "g_win_sparkle_frame3.png");
    tb.t.Advance(320);
    ok &= tb.Shot(at + "g_win_sparkle_frame7.png");
  }
  {
    Table tb(screen);
    if (!tb.started) return false;
    std::ofstream(tb.c().services.files.SettingsFile()) << "[Table]\nAnimations=0\n";
    tb.Deal(kHand);
    tb.Dispatch(PlayBroadcast(4, 8, 2, {{8, D}, {8, C}, {8, H}, {8, S}}, 6, 2));
    tb.t.Advance(140);
    ok &= tb.Shot(at + "g_four_animations_off.png");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  bool ok = Screens({1024, 768}, dir);
  ok &= Screens({800, 600}, dir);
  return ok ? 0 : 1;
}
