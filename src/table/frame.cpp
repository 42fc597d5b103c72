/*
 * Draws and wires the table window's own frame: skin pieces painted onto the form, an icon, close
 * and minimise buttons, a drag strip and a caption, plus the window's resize and key handlers.
 * DrawWindowFrame reckons in twips and converts each figure through Px. WireFrame swaps pictures
 * between the shown button (index 0) and its normal, hover and pressed copies (1-3); the
 * frameHover flag, shared with FrameButtonsNormal, lets a hover swap happen once until the pointer
 * moves onto the form or drag strip.
 */
#include "table/frame.h"

#include "chat/chat.h"
#include "dialogs/exit_dialogs.h"
#include "dialogs/window_services.h"
#include "platform/end_program.h"
#include "platform/ui/types.h"
#include "session/hall.h"
#include "table/keyboard.h"

namespace table {

using state::Client;
namespace ui = platform::ui;

namespace {
int Px(int twips) {
  return ui::TwipsToPixels(twips);
}

ui::PicturePtr Design(Client& c, const char* name) {
  return c.services.loadDesignPicture ? c.services.loadDesignPicture(name) : nullptr;
}

void FrameButtonsNormal(Client& c) {
  MainForm& f = c.MainForm;
  f.ImgClose[0]->SetPicture(f.ImgClose[1]->GetPicture());
  f.ImgMin[0]->SetPicture(f.ImgMin[1]->GetPicture());
  // Clearing the flag lets the next hover over a button swap its picture again.
  c.tableUi.frameHover = false;
}
}  // namespace

void DrawWindowFrame(Client& c) {
  MainForm& f = c.MainForm;
  ui::Form& form = f.form;
  // Form size in twips, so the piece figures below stay in one unit until Px.
  const int W = ui::PixelsToTwips(form.Width());
  const int H = ui::PixelsToTwips(form.Height());
  // 1. The nine pieces of Skin (46 x 220 pixels).
  ui::PicturePtr skin = Design(c, "Skin");
  if (!skin) skin = ui::Picture::Solid(46, 220, 0xFF203040, "Skin");
  form.Cls();
  auto piece = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    form.PaintPicture(skin, Px(dx), Px(dy), Px(dw), Px(dh), Px(sx), Px(sy), Px(sw), Px(sh));
  };
  piece(0, 0, 120, 300, 0, 0, 120, 300);
  // Middle pieces stretch a fixed source strip over W - 240 (or H - 420) twips between the fixed
  // corners.
  piece(120, 0, W - 240, 300, 120, 0, 120, 300);
  piece(W - 120, 0, 120, 300, 570, 0, 120, 300);
  piece(0, 300, 120, H - 420, 0, 300, 120, 2880);
  piece(W - 120, 300, 120, H - 420, 570, 300, 120, 2880);
  piece(0, H - 120, 120, 120, 0, 3180, 120, 120);
  piece(120, H - 120, W - 240, 120, 120, 3180, 120, 120);
  piece(W - 120, H - 120, 120, 120, 570, 3180, 120, 120);
  // 2. The icon.
  if (ui::PicturePtr icon = Design(c, "Icon")) {
    f.ImgIcon->SetPicture(icon);
    f.ImgIcon->Move(Px(50), Px(50), Px(240), Px(240));
    f.ImgIcon->SetVisible(true);
  }
  // 3. Close and minimise: index 0 shows, 1-3 hold normal, hover, pressed.
  static const char* const kClose[3] = {"ImgClose1", "ImgClose2", "ImgClose3"};
  static const char* const kMin[3] = {"ImgMin1", "ImgMin2", "ImgMin3"};
  static const uint32_t kShade[3] = {0xFF405060, 0xFF6080A0, 0xFF203040};
  // Each slot gets a design picture or a solid colour of its own shade, so hover and pressed
  // states still differ without design files.
  for (int i = 1; i <= 3; ++i) {
    ui::PicturePtr pc = Design(c, kClose[i - 1]);
    ui::PicturePtr pm = Design(c, kMin[i - 1]);
    f.ImgClose[i]->SetPicture(pc ? pc : ui::Picture::Solid(26, 16, kShade[i - 1], kClose[i - 1]));
    f.ImgMin[i]->SetPicture(pm ? pm : ui::Picture::Solid(26, 16, kShade[i - 1], kMin[i - 1]));
  }
  f.ImgClose[0]->SetPicture(f.ImgClose[1]->GetPicture());
  f.ImgMin[0]->SetPicture(f.ImgMin[1]->GetPicture());
  const int closeW = ui::PixelsToTwips(f.ImgClose[0]->Width());
  const int minW = ui::PixelsToTwips(f.ImgMin[0]->Width());
  // Example: W 15360, closeW and minW 390: close at 14900, minimise at 14480 twips.
  const int closeLeft = W - closeW - 70;
  const int minLeft = closeLeft - minW - 30;
  f.ImgClose[0]->Move(Px(closeLeft), Px(25));
  f.ImgMin[0]->Move(Px(minLeft), Px(25));
  for (ui::Image* b : {f.ImgClose[0], f.ImgMin[0]}) {
    b->SetVisible(true);
    b->ZOrder(0);
  }
  // 4. The drag area.
  f.LbMove->Move(Px(290), 0, Px(minLeft - 290), Px(ui::PixelsToTwips(f.ImgClose[0]->Height()) + 50));
  f.LbMove->SetVisible(true);
  // 5. The caption label.
  f.lcaption->Move(Px(300), Px(25));
  f.lcaption->SetForeColor(ui::kWhite);
  f.lcaption->SetCaption(form.Caption());
  f.lcaption->SetVisible(true);
  // frameDrawn records that the pieces and buttons are now in place.
  c.tableUi.frameDrawn = true;
}

void WireFrame(Client& c) {
  MainForm& f = c.MainForm;
  // Hover copies index 2 into the shown button only while frameHover is clear.
  auto hoverButton = [&c](ui::Image* shown, ui::Image* hover) {
    if (c.tableUi.frameHover) return;
    shown->SetPicture(hover->GetPicture());
    c.tableUi.frameHover = true;
  };
  // The handlers capture references to c and its form, so c must outlive these widgets.
  f.ImgClose[0]->on_mouse_move = [&f, hoverButton](int, int, int, int) {
    hoverButton(f.ImgClose[0], f.ImgClose[2]);
  };
  f.ImgMin[0]->on_mouse_move = [&f, hoverButton](int, int, int, int) {
    hoverButton(f.ImgMin[0], f.ImgMin[2]);
  };
  f.ImgClose[0]->on_mouse_down = [&f](int, int, int, int) {
    f.ImgClose[0]->SetPicture(f.ImgClose[3]->GetPicture());
  };
  f.ImgClose[0]->on_mouse_up = [&f](int, int, int, int) {
    // Release shows the hover picture, since the pointer is still over the button.
    f.ImgClose[0]->SetPicture(f.ImgClose[2]->GetPicture());
  };
  f.ImgMin[0]->on_mouse_down = [&f](int, int, int, int) {
    f.ImgMin[0]->SetPicture(f.ImgMin[3]->GetPicture());
  };
  f.ImgMin[0]->on_mouse_up = [&f](int, int, int, int) { f.ImgMin[0]->SetPicture(f.ImgMin[2]->GetPicture()); };
  f.ImgClose[0]->on_click = [&c] { dialogs::ToggleExitDialog(c); };
  f.ImgMin[0]->on_click = [&f] { f.form.SetWindowState(ui::WindowState::Minimized); };
  f.form.on_mouse_move = [&c](int, int, int, int) {
    if (c.tableUi.frameHover) FrameButtonsNormal(c);
  };
  f.LbMove->on_mouse_move = [&c, &f](int, int, int, int) {
    if (c.tableUi.frameHover) FrameButtonsNormal(c);
    f.LbMove->SetMousePointer(ui::MousePointer::Arrow);
  };
  f.LbMove->on_mouse_down = [&c, &f](int button, int, int, int) {
    // Only the left button starts a drag; the chat and reply windows are hidden first so they are
    // not left behind.
    if (button != ui::button::kLeft) return;
    c.Talk.form.Hide();
    c.huifu.form.Hide();
    f.LbMove->SetMousePointer(ui::MousePointer::SizeAll);
    f.form.BeginMoveDrag();
  };
  f.form.on_resize = [&c] { Form_Resize(c); };
  f.Pic1->on_key_down = [&c](int& key, int shift) { Pic1_KeyDown(c, key, shift); };
  f.Pic2->on_key_down = [&c](int& key, int) {
    // Pic2 forwards only F1, and without the shift state.
    if (key == ui::key::kF1) Pic1_KeyDown(c, key);
  };
  WireKeyboard(c);
}

void Form_Resize(Client& c) {
  // Minimising also fires resize; only a restore runs the resets below.
  if (c.MainForm.form.Minimized()) return;
  dialogs::BringToFrontOnRestore(c.MainForm.form);
  session::MinimizeHall(c);
  c.g_bAway = false;
  // Back at the table: away and boss-key state end, with play time 10 and the timeout count
  // cleared.
  c.g_nPlayTime = 10;
  c.g_bBossKey = false;
  if (c.Prop_GameDllState > 0 && c.props.plugin) c.props.plugin->FixBuffPos();
  c.g_nTimeouts = 0;
  c.g_bAwayByKey = false;
}

void Pic1_KeyDown(Client& c, int keyCode, int shift) {
  // Alt-C for chat is handled on every key, before the game keys.
  chat::Pic1_AltC(c, keyCode);
  // A key PlayKey accepts goes no further.
  if (PlayKey(c, keyCode, shift)) return;
  if (keyCode == ui::key::kEscape) {
    dialogs::ToggleExitDialog(c);
    return;
  }
  if (keyCode != ui::key::kF1) return;
  using platform::ResumeStep;
  // F1 runs in this order, each step through ResumeStep: mark away-by-key, unload or hide the side
  // windows, set away, tell the plug-in, set the boss key, then minimise the table and the hall.
  ResumeStep([&] { c.g_bAwayByKey = true; });
  for (ui::Form* w : {&c.Information.form, &c.VosSet.form, &c.frmExit.form, &c.ChuPai.form})
    ResumeStep([w] { w->Unload(); });
  for (ui::Form* w : {&c.Talk.form, &c.huifu.form, &c.Hero.form, &c.Score.form})
    ResumeStep([w] { w->Hide(); });
  ResumeStep([&] {
    c.g_bAway = true;
    c.g_nPlayTime = 0;
  });
  // Only F1 reaches the plug-in from the canvases.
  ResumeStep([&] {
    if (c.Prop_GameDllState > 0 && c.props.plugin) c.props.plugin->SetKeyDown(ui::key::kF1);
  });
  ResumeStep([&] { c.g_bBossKey = true; });
  ResumeStep([&] { c.MainForm.form.SetWindowState(ui::WindowState::Minimized); });
  ResumeStep([&] { session::MinimizeHall(c); });
}

}  // namespace table
