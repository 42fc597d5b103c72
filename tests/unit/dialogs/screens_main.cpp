// dialog_screens <folder>: draws the table with each of its small windows
// with the SDL software renderer, at 1024 x 768 and at 800 x 600, into PNG
// files for a person to look at: the exit dialog between games and during a
// game, the notice dialog (semi-transparent), the settings window at the
// canvas's corner, the rules window with the shipped rule.ini, the player
// card over the right and the local player, and the second table
// background. The windows are drawn into the table's picture where they
// would stand. Built on request only (not a test).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogs/exit_dialogs.h"
#include "dialogs/settings_windows.h"
#include "platform/sdl/backend.h"
#include "platform/ui/png.h"
#include "protocol/dispatch.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/test_client.h"
#include "table/buttons.h"

using namespace testing_client;
namespace ui = platform::ui;

namespace {

class Table {
 public:
  explicit Table(ui::Size screen) : t(screen), backend(*t.loop, t.c().desktop) {
    std::string error;
    started = backend.Start(&error);
    if (!started) {
      std::fprintf(stderr, "SDL: %s\n", error.c_str());
      return;
    }
    std::filesystem::copy_file(TARNEL_RULE_INI, t.folder.Path() + "/rule.ini");
    t.Start();
    t.Advance(0);
    t.Ticks(4);
    protocol::Dispatch(c(), LoginReply(1, 15));
    const Player players[4] = {
        {.ownSeat = 1, .seat = 1, .account = "p1", .nickname = "Alice", .face = "m2", .gold = 5000},
        {.ownSeat = 1, .seat = 2, .account = "p2", .nickname = "小明同学", .face = "w3", .gold = 30000},
        {.ownSeat = 1, .seat = 4, .account = "p4", .nickname = "卡罗", .face = "m4", .gold = 70000},
        {.ownSeat = 1, .seat = 8, .account = "p8", .nickname = "Dave", .face = "m", .gold = 1000}};
    for (const Player& p : players) protocol::Dispatch(c(), p.Build());
    while (session::SendHeld(c()) > 0) session::SendPump(c());
    t.socket.TakeSent();
  }

  state::Client& c() { return t.c(); }

  bool Shot(const std::string& path) {
    backend.Sync();
    auto img = backend.Screenshot(c().MainForm.form);
    bool ok = img.has_value();
    for (ui::Form* d : {&c().frmExit.form, &c().frmOtherExit.form, &c().VosSet.form, &c().rule.form,
                        &c().Information.form}) {
      if (!ok || !d->Visible()) continue;
      auto over = backend.Screenshot(*d);
      if (!over) {
        ok = false;
        break;
      }
      Paste(*img, *over, d->Left() - c().MainForm.form.Left(), d->Top() - c().MainForm.form.Top(),
            d->Opacity());
    }
    std::string error = "no picture";
    if (!ok || !ui::WritePng(path, *img, &error)) {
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
  // A layered window of opacity `alpha` shows the table through it.
  static void Paste(ui::RgbaImage& into, const ui::RgbaImage& img, int left, int top, int alpha) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const int tx = left + x, ty = top + y;
        if (tx < 0 || ty < 0 || tx >= into.width || ty >= into.height) continue;
        for (int k = 0; k < 3; ++k) {
          uint8_t& d = into.pixels[(static_cast<size_t>(ty) * into.width + tx) * 4 + k];
          const int s = img.pixels[(static_cast<size_t>(y) * img.width + x) * 4 + k];
          d = static_cast<uint8_t>((s * alpha + d * (255 - alpha)) / 255);
        }
      }
  }
};

bool Screens(ui::Size screen, const std::string& dir) {
  const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h);
  setenv("TARNEL_SCREEN", size.c_str(), 1);
  const std::string at = dir + "/" + size + "_";
  bool ok = true;
  {
    Table tb(screen);
    if (!tb.started) return false;
    tb.c().MainForm.AnNiu[8]->on_click();
    ok &= tb.Shot(at + "a_exit_between_games.png");
    tb.c().MainForm.AnNiu[8]->on_click();
    tb.c().g_bInGame = true;
    tb.c().MainForm.AnNiu[8]->on_click();
    tb.c().frmExit.pbCancel->on_mouse_move(0, 0, 0, 0);
    ok &= tb.Shot(at + "b_exit_in_game_stay_hovered.png");
  }
  {
    Table tb(screen);
    dialogs::ShowOtherExit(tb.c(), "您的金币不够，请领取低保或充值后继续游戏！");
    ok &= tb.Shot(at + "c_notice.png");
  }
  {
    Table tb(screen);
    tb.c().MainForm.AnNiu[3]->on_click();
    dialogs::Command2_Click(tb.c(), 0);
    ok &= tb.Shot(at + "d_settings_music_off.png");
    dialogs::Command2_Click(tb.c(), 3);
    dialogs::Command1_Click(tb.c(), 0);
    ok &= tb.Shot(at + "e_second_background.png");
  }
  {
    Table tb(screen);
    tb.c().MainForm.AnNiu[7]->on_click();
    ok &= tb.Shot(at + "f_rules.png");
  }
  {
    Table tb(screen);
    dialogs::ShowInformation(tb.c(), 3);
    ok &= tb.Shot(at + "g_card_right.png");
    tb.c().Information.form.Hide();
    dialogs::ShowInformation(tb.c(), 0);
    ok &= tb.Shot(at + "h_card_own.png");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_screens FOLDER\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  bool ok = Screens({1024, 768}, argv[1]);
  ok &= Screens({800, 600}, argv[1]);
  return ok ? 0 : 1;
}
