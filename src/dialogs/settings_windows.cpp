#include "dialogs/settings_windows.h"

#include <fstream>
#include <iterator>

#include "dialogs/window_services.h"
#include "media/table_sounds.h"
#include "platform/text.h"
#include "props/prop_gate.h"
#include "table/pictures.h"
#include "wire/message.h"

namespace dialogs {

using state::Client;
namespace ui = platform::ui;

namespace {

// Dialog-button table entries of the settings window.
constexpr int kConfirm = 0;
constexpr int kCancel = 2;
constexpr int kTurnOff = 4;  // shown while a switch is on
constexpr int kTurnOn = 5;   // shown while it is off
constexpr int kBackOff = 6;
constexpr int kBackOn = 7;

// The rules window's close button asks for these; neither is a resource, so
// the design picture stays.
constexpr int kRuleCloseNormal = 455;
constexpr int kRuleCloseHover = 456;

// The rules file is text for one window; a larger file is not one.
constexpr std::streamsize kMaxRuleBytes = 64 * 1024;

ui::PicturePtr Design(Client& c, const char* name) {
  return c.services.loadDesignPicture ? c.services.loadDesignPicture(name) : nullptr;
}

void Picture(Client& c, int i, int entry) {
  table::LoadPic(c, c.VosSet.Command2[i], table::DialogButtonId(entry));
}

bool FullScale(const Client& c) {
  return c.g_ScaleX == 1.0f;
}

// Switch 3: the canvas gets the other background at its own size.
void RepaintBackground(Client& c) {
  ui::Canvas* canvas = c.MainForm.Pic1;
  canvas->SetPicture(nullptr);
  canvas->Cls();
  if (ui::PicturePtr pic = Design(c, c.g_bBackPic ? "pic4" : "pic3")) canvas->PaintPicture(pic, 0, 0);
  canvas->ZOrder(1);
}

// The switch's effect and picture, without the pending flag.
void ApplySwitch(Client& c, int i) {
  switch (i) {
    case 0:
      c.g_bMusic = !c.g_bMusic;
      media::MusicSwitched(c);
      Picture(c, 0, c.g_bMusic ? kTurnOff : kTurnOn);
      break;
    case 1:
      c.g_bSound = !c.g_bSound;
      Picture(c, 1, c.g_bSound ? kTurnOff : kTurnOn);
      break;
    case 2:
      c.g_bVoice = !c.g_bVoice;
      Picture(c, 2, c.g_bVoice ? kTurnOff : kTurnOn);
      // The plug-in's kind 1 follows the effects switch.
      props::rec_state(c, 1, c.g_bSound);
      break;
    case 3:
      if (!FullScale(c)) return;
      c.g_bBackPic = !c.g_bBackPic;
      RepaintBackground(c);
      Picture(c, 3, c.g_bBackPic ? kBackOn : kBackOff);
      break;
    default:
      break;
  }
}

std::string ReadRuleFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = static_cast<bool>(in);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(kMaxRuleBytes), '\0');
  in.read(bytes.data(), kMaxRuleBytes);
  bytes.resize(static_cast<size_t>(in.gcount()));
  std::string text = platform::GbkToUtf8(bytes);
  // Lines end with CR LF in a file written on the original desktop.
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (ch != '\r') out += ch;
  return out;
}

}  // namespace

void VosSet_Load(Client& c) {
  VosSetForm& v = c.VosSet;
  table::LoadPic(c, v.Command1[0], table::DialogButtonId(kConfirm));
  table::LoadPic(c, v.Command1[1], table::DialogButtonId(kCancel));
  for (int i = 1; i < 4; ++i) {
    v.Command2[i] = v.form.LoadElement<ui::Image>("Command2", i);
    v.Command2[i]->SetVisible(true);
  }
  for (int i = 0; i < 4; ++i) {
    v.pending[i] = false;
    v.Command2[i]->Move(128, 57 + 42 * i, 65, 30);
    v.Command2[i]->SetTag("0");
  }
  // Each switch shows the state it is in: a window loaded again after the
  // boss key unloaded it must not offer to switch off what is already off.
  Picture(c, 0, c.g_bMusic ? kTurnOff : kTurnOn);
  Picture(c, 1, c.g_bSound ? kTurnOff : kTurnOn);
  Picture(c, 2, c.g_bVoice ? kTurnOff : kTurnOn);
  Picture(c, 3, c.userinfo[0].voice1 != "00" ? kBackOn : kBackOff);
}

void Command2_Click(Client& c, int i) {
  if (i < 0 || i > 3) return;
  c.VosSet.pending[i] = !c.VosSet.pending[i];
  ApplySwitch(c, i);
}

void Command1_Click(Client& c, int i) {
  VosSetForm& v = c.VosSet;
  v.form.Hide();
  if (i == 1)
    for (int k = 0; k < 4; ++k)
      if (v.pending[k]) ApplySwitch(c, k);
  v.pending = {false, false, false, false};
}

void rule_Load(Client& c) {
  RuleForm& r = c.rule;
  r.form.SetWindowState(ui::WindowState::Normal);
  CentreOverTable(c, r.form);
  r.Image_close->SetTag("0");
  bool found = false;
  std::string text = ReadRuleFile(c.services.files.shipped + "/rule.ini", &found);
  if (found) r.Label2->SetCaption(std::move(text));
}

void ShowInformation(Client& c, int p) {
  if (p < 0 || p > 3) return;
  InformationForm& inf = c.Information;
  const state::UserInfo& u = c.userinfo[p];
  if (inf.form.Visible() || u.nickname.empty()) return;
  const ui::Form& t = c.MainForm.form;
  const ui::Canvas& pic = *c.MainForm.Pic1;
  const int l = t.Left() + pic.Left(), top = t.Top() + pic.Top();
  const double h = pic.Height();
  if (p != 0) {
    inf.form.Move(l + static_cast<int>((p - 1) * pic.Width()) / 3, top + static_cast<int>(0.11 * h));
  } else {
    inf.form.Move(l, top + static_cast<int>((FullScale(c) ? 0.42 : 0.3) * h));
  }
  inf.Inf[0]->SetCaption(u.nickname);
  inf.Inf[1]->SetCaption(u.sex != 0 ? "男" : "女");
  inf.Inf[2]->SetCaption(u.title);
  inf.Inf[3]->SetCaption(protocol::FormatAmount(u.valueA));
  inf.Inf[4]->SetCaption(protocol::FormatAmount(u.valueB));
  inf.Inf[5]->SetCaption(std::to_string(u.info1));
  inf.Inf[6]->SetCaption(std::to_string(u.info2));
  inf.Inf[7]->SetCaption(std::to_string(u.winCount));
  inf.Inf[8]->SetCaption(std::to_string(u.loseCount));
  inf.form.Show(&c.MainForm.form);
}

void WireSettingsWindows(Client& c) {
  VosSetForm& v = c.VosSet;
  if (auto pic = Design(c, "VosSet")) v.form.SetPicture(pic);
  // Element 0 exists from the design; 1-3 are copies made on load, which
  // carry no handlers, so every element's click is installed there.
  auto wireSwitches = [&c] {
    for (int i = 0; i < 4; ++i)
      if (ui::Image* b = c.VosSet.Command2[i]) b->on_click = [&c, i] { Command2_Click(c, i); };
  };
  v.form.on_load = [&c, wireSwitches] {
    VosSet_Load(c);
    wireSwitches();
  };
  for (int i = 0; i < 2; ++i) v.Command1[i]->on_click = [&c, i] { Command1_Click(c, i); };

  RuleForm& r = c.rule;
  if (auto pic = Design(c, "rule")) r.form.SetPicture(pic);
  if (auto pic = Design(c, "DialogClose1")) r.Image_close->SetPicture(pic);
  r.form.on_load = [&c] { rule_Load(c); };
  // The body drags the borderless window; the text covers most of it.
  auto drag = [&r](int button, int, int, int) {
    if (button == ui::button::kLeft) r.form.BeginMoveDrag();
  };
  r.form.on_mouse_down = drag;
  r.Label2->on_mouse_down = drag;
  auto bodyMove = [&c, &r](int, int, int, int) {
    r.Image_close->SetTag("0");
    table::LoadPic(c, r.Image_close, kRuleCloseNormal);
  };
  r.form.on_mouse_move = bodyMove;
  r.Label2->on_mouse_move = bodyMove;
  r.Image_close->on_mouse_move = [&c, &r](int, int, int, int) {
    r.Image_close->SetTag("1");
    table::LoadPic(c, r.Image_close, kRuleCloseHover);
  };
  r.Image_close->on_click = [&r] { r.form.Hide(); };

  if (auto pic = Design(c, "Information")) c.Information.form.SetPicture(pic);
}

}  // namespace dialogs
