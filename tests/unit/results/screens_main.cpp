// results_screens <folder>: draws the settlement window after a win, a loss
// and a game with every multiplier, and the record window after five games,
// with the SDL software renderer, into PNG files for a person to look at.
// Built on request only (not a test).
#include <cstdio>
#include <string>

#include "platform/sdl/backend.h"
#include "platform/ui/png.h"
#include "protocol/dispatch.h"
#include "results/settlement.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

using namespace testing_client;

namespace {

constexpr uint8_t kSeatOf[4] = {4, 8, 1, 2};

void Seat(TestClient& t) {
  t.Start();
  t.Advance(0);
  t.Ticks(4);
  protocol::Dispatch(t.c(), LoginReply(1, 20));
  const Player players[4] = {
      {.ownSeat = 4, .seat = 4, .account = "alice", .nickname = "Alice", .face = "m2", .gold = 5000},
      {.ownSeat = 4, .seat = 8, .account = "bob", .nickname = "小明同学", .face = "w3", .gold = 30000},
      {.ownSeat = 4, .seat = 1, .account = "carol", .nickname = "卡罗", .face = "m4", .gold = 70000},
      {.ownSeat = 4, .seat = 2, .account = "dave", .nickname = "Dave", .face = "m", .gold = 1000}};
  for (const Player& p : players) protocol::Dispatch(t.c(), p.Build());
}

std::array<Result, 4> Records() {
  std::array<Result, 4> r;
  for (int p = 0; p < 4; ++p) r[p].seat = kSeatOf[p];
  r[0].banner = "恭喜发财";
  return r;
}

// One game's four records (the game start before them resets the count).
void Play(TestClient& t, const std::array<Result, 4>& r) {
  t.c().results.count = 0;
  for (const Result& rec : r) protocol::Dispatch(t.c(), rec.Build());
}

bool Shot(platform::sdl::Backend& b, const platform::ui::Form& form, const std::string& path) {
  b.Sync();
  auto img = b.Screenshot(form);
  std::string error;
  if (!img || !platform::ui::WritePng(path, *img, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  TestClient t;
  Seat(t);
  platform::sdl::Backend backend(*t.loop, t.c().desktop);
  std::string error;
  if (!backend.Start(&error)) {
    std::fprintf(stderr, "SDL: %s\n", error.c_str());
    return 1;
  }
  bool ok = true;

  // A win of the local player: first place, both black aces, 亮牌, capped.
  std::array<Result, 4> win = Records();
  win[0] = {.seat = 4,
            .rank = 1,
            .showCards = 2,
            .result = 1,
            .total = 1500,
            .final = 1200,
            .level = 12,
            .ace1 = 4,
            .ace2 = 4,
            .banner = "恭喜发财",
            .capped = 1};
  win[1] = {.seat = 8, .rank = 2, .result = 2, .total = 400, .final = 400, .level = 3};
  win[2] = {.seat = 1, .rank = 3, .result = 2, .total = 400, .final = 400, .level = 40};
  win[3] = {.seat = 2, .rank = 4, .result = 2, .total = 400, .final = 400, .level = 1};
  Play(t, win);
  ok &= Shot(backend, t.c().Score.form, dir + "/settlement_win.png");

  // A loss: one against three failed.
  std::array<Result, 4> loss = Records();
  loss[0] = {
      .seat = 4, .rank = 4, .result = 2, .total = 1800, .final = 1800, .oneAgainstThree = 3, .ace1 = 4};
  loss[1] = {.seat = 8, .rank = 1, .result = 1, .total = 600, .final = 600};
  loss[2] = {.seat = 1, .rank = 2, .result = 1, .total = 600, .final = 600};
  loss[3] = {.seat = 2, .rank = 3, .result = 1, .total = 600, .final = 600, .ace2 = 2};
  Play(t, loss);
  ok &= Shot(backend, t.c().Score.form, dir + "/settlement_loss.png");

  // Every multiplier, wealth doubling and a chest result.
  t.c().isWealthMutiple = 2;
  t.c().g_strWealthText = "2";
  t.c().props.amounts[1] = 350;
  t.c().props.resultTexts[1] = "宝箱：金币35000000255|道具卡00032768";
  std::array<Result, 4> multi = Records();
  multi[0] = {
      .seat = 4, .rank = 3, .result = 2, .total = 2400, .final = 4800, .subtotal = 4800, .subtotalSign = 2};
  multi[1] = {.seat = 8,
              .rank = 1,
              .showCards = 2,
              .result = 1,
              .total = 7200,
              .final = 14400,
              .oneAgainstThree = 3,
              .catchTwo = 2,
              .ace1 = 8,
              .ace2 = 8,
              .draw = 0,
              .subtotal = 14400,
              .subtotalSign = 1,
              .capped = 1};
  multi[2] = {
      .seat = 1, .rank = 2, .result = 2, .total = 2400, .final = 4800, .subtotal = 4800, .subtotalSign = 2};
  multi[3] = {
      .seat = 2, .rank = 4, .result = 2, .total = 2400, .final = 4800, .subtotal = 4800, .subtotalSign = 2};
  multi[1].cards = {};
  multi[2].cards = {0x0E08, 0x0E02, 0x0D04, 0x0501};
  Play(t, multi);
  ok &= Shot(backend, t.c().Score.form, dir + "/settlement_multipliers.png");
  ok &= Shot(backend, t.c().MainForm.form, dir + "/table_after_settlement.png");

  // Two more games, then the record window.
  t.c().isWealthMutiple = 0;
  Play(t, win);
  Play(t, loss);
  t.c().Score.form.Hide();
  t.c().Hero.form.Show();
  ok &= Shot(backend, t.c().Hero.form, dir + "/records.png");
  return ok ? 0 : 1;
}
