#include "dialogs/exit_dialogs.h"

#include "dialogs/window_services.h"
#include "platform/end_program.h"
#include "props/prop_gate.h"
#include "protocol/table_state.h"
#include "session/hall.h"
#include "session/rings.h"
#include "table/leave.h"
#include "table/pictures.h"

namespace dialogs {

using state::Client;
namespace ui = platform::ui;

namespace {

// Dialog-button table entries: leave (back to the lobby) and stay, each
// normal then hover.
constexpr int kLeave = 0;
constexpr int kStay = 2;

void SetButton(Client& c, ui::Image* b, int entry, bool hover) {
  b->SetTag(hover ? "1" : "0");
  table::LoadPic(c, b, table::DialogButtonId(entry + (hover ? 1 : 0)));
}

// A button whose Tag is "0" takes its hover picture; the window's
// background gives every hovered button its normal picture back. Moving
// from one button straight onto the other leaves both hovered until then.
void WireHover(Client& c, ui::Form& form, ui::Image* leave, ui::Image* stay) {
  leave->on_mouse_move = [&c, leave](int, int, int, int) {
    if (leave->Tag() == "0") SetButton(c, leave, kLeave, true);
  };
  stay->on_mouse_move = [&c, stay](int, int, int, int) {
    if (stay->Tag() == "0") SetButton(c, stay, kStay, true);
  };
  form.on_mouse_move = [&c, leave, stay](int, int, int, int) {
    if (leave->Tag() == "1") SetButton(c, leave, kLeave, false);
    if (stay->Tag() == "1") SetButton(c, stay, kStay, false);
  };
}

ui::PicturePtr Design(Client& c, const char* name) {
  return c.services.loadDesignPicture ? c.services.loadDesignPicture(name) : nullptr;
}

bool PluginAtLeastOne(const Client& c) {
  return c.Prop_GameDllState >= 1 && c.props.plugin;
}

// InitExit(0), as leaving the table shuts the plug-in down.
void ShutPluginDown(Client& c) {
  if (!PluginAtLeastOne(c)) return;
  c.props.plugin->InitExit(0);
  c.props.g_bPropReady = false;
  c.Prop_GameDllState = 0;
}

void frmExit_Load(Client& c) {
  FrmExitForm& d = c.frmExit;
  d.pbCloseMe->Move(d.pbCloseMe->Left(), d.pbCloseMe->Top(), 65, 30);
  d.pbCancel->Move(d.pbCancel->Left(), d.pbCancel->Top(), 65, 30);
  SetButton(c, d.pbCloseMe, kLeave, false);
  SetButton(c, d.pbCancel, kStay, false);
  frmExit_ChoosePictures(c);
}

void frmOtherExit_Load(Client& c) {
  FrmOtherExitForm& d = c.frmOtherExit;
  SetConstantOpacity(d.form);
  d.imgOK->Move(d.imgOK->Left(), d.imgOK->Top(), 70, 30);
  d.imgCancel->Move(d.imgCancel->Left(), d.imgCancel->Top(), 70, 30);
  SetButton(c, d.imgOK, kLeave, false);
  SetButton(c, d.imgCancel, kStay, false);
}

}  // namespace

void WireExitDialogs(Client& c) {
  FrmExitForm& e = c.frmExit;
  if (auto pic = Design(c, "Image_exit1")) e.Image_exit1->SetPicture(pic);
  if (auto pic = Design(c, "Image_exit2")) e.Image_exit2->SetPicture(pic);
  e.form.on_load = [&c] { frmExit_Load(c); };
  WireHover(c, e.form, e.pbCloseMe, e.pbCancel);
  e.pbCancel->on_click = [&c] { c.frmExit.form.Unload(); };
  e.pbCloseMe->on_click = [&c] { LeaveTheTable(c); };

  FrmOtherExitForm& o = c.frmOtherExit;
  if (auto pic = Design(c, "frmOtherExit")) o.form.SetPicture(pic);
  o.form.on_load = [&c] { frmOtherExit_Load(c); };
  WireHover(c, o.form, o.imgOK, o.imgCancel);
  o.imgOK->on_click = [&c] { frmOtherExit_OK(c); };
  o.imgCancel->on_click = [&c] { frmOtherExit_Cancel(c); };
}

void frmExit_ChoosePictures(Client& c) {
  FrmExitForm& d = c.frmExit;
  const bool warning = c.g_bInGame && !c.g_bWatch;
  d.Image_exit2->SetVisible(warning);
  d.Image_exit1->SetVisible(!warning);
  // The seat-change page shows through a window without its background.
  d.form.SetPicture(c.g_bShuffleAnim ? nullptr : Design(c, "frmExit"));
}

void ToggleExitDialog(Client& c) {
  if (c.Prop_GameDllState > 0 && c.props.plugin) c.props.plugin->setbankstate(2);
  ui::Form& form = c.frmExit.form;
  if (form.Visible()) {
    form.Hide();
    return;
  }
  CentreOverTable(c, form);
  form.Load();
  frmExit_ChoosePictures(c);
  form.Show(&c.MainForm.form);
}

void HandBackToLobby(Client& c) {
  if (!session::HallExists(c)) platform::EndProgram(0);
  c.MainForm.form.SetWindowState(ui::WindowState::Minimized);
  session::RestoreHall(c);
}

void LeaveTheTable(Client& c) {
  // 1. The plug-in takes its props back from the table first.
  if (PluginAtLeastOne(c)) {
    c.props.plugin->UpdataMyProp(false);
    c.loop.PumpFor(250);
  }
  // 2.
  c.g_bInGame = false;
  // 3.
  if (c.Winsock1.State() == platform::kSockConnected) {
    c.Disconnect_Flag = false;
    c.tickCount[5] = 0;
    SendLeave(c);
  }
  // 4.
  c.g_bTableCleared = false;
  table::LeaveTable(c);
  session::ResetTable(c);
  protocol::ClearTable(c);
  // 5. and 6.
  HandBackToLobby(c);
  c.frmExit.form.Unload();
}

void ShowOtherExit(Client& c, const std::string& text) {
  c.frmOtherExit.Label1->SetCaption(text);
  c.frmOtherExit.form.Load();
  CentreAndFloat(c, c.frmOtherExit.form);
  c.frmOtherExit.form.Show();
}

void frmOtherExit_OK(Client& c) {
  c.g_bTableCleared = false;
  table::LeaveTable(c);
  session::ResetTable(c);
  protocol::ClearTable(c);
  ShutPluginDown(c);
  c.frmOtherExit.form.Unload();
  HandBackToLobby(c);
}

void frmOtherExit_Cancel(Client& c) {
  // The player stays at the table: the plug-in goes the one shut-down way,
  // which ends a chest show still running and settles the game it held.
  if (PluginAtLeastOne(c)) props::ShutDown(c, 0);
  c.g_bQuit = true;
  c.frmOtherExit.form.Unload();
}

}  // namespace dialogs
