/*
 * Runs the reading choice. OpenSelect loads and lays out frmSelect, captions one line per reading
 * in c.play.readings, shows page 1 (up to four lines) and disables the table window until
 * CloseSelect enables it again. lbNext's own caption records which page is shown. A line click
 * first closes the dialog, then plays the reading if rules::IsAllowed accepts it against the
 * table; otherwise it shows the ChuPai notice, which a click on its label hides.
 */
#include "dialogs/select.h"

#include <algorithm>

#include "dialogs/window_services.h"
#include "rules/combination.h"
#include "rules/legality.h"
#include "table/play.h"

namespace dialogs {

using state::Client;

namespace {

// These captions double as the page state: lbNext_Click compares lbNext's caption with kNextPage
// to decide which way to turn.
constexpr const char* kNextPage = "下一页";
constexpr const char* kPrevPage = "上一页";

// Readings the dialog can list: nine labels (a tenth reading makes the
// classification fail, so it never gets here).
int Listed(const Client& c) {
  // A negative count gives 0, so no line is captioned or shown.
  return std::clamp<int>(c.play.readings.num, 0, 9);
}

// Lines 1-8 exist once the dialog has been loaded.
void ShowRange(Client& c, int from, int to, bool show) {
  // Bounds are clipped to 0..8 and missing elements are skipped, so the function is harmless
  // before load. For example, ShowRange(c, 4, 6, true) shows elements 4 and 5 only.
  for (int k = std::max(from, 0); k < to && k < 9; ++k) {
    ui::Label* l = c.frmSelect.lbSelect[k];
    if (!l) continue;
    l->SetVisible(show);
    l->SetEnabled(show);
  }
}

void LoadDesign(Client& c, ui::Form& form, const char* name) {
  // The design picture is fetched only while the form has none.
  if (!form.GetPicture() && c.services.loadDesignPicture)
    if (auto pic = c.services.loadDesignPicture(name)) form.SetPicture(pic);
}

}  // namespace

void frmSelect_Load(Client& c) {
  FrmSelectForm& d = c.frmSelect;
  CentreAndFloat(c, d.form);
  LoadDesign(c, d.form, "frmSelect");
  // Only missing elements are loaded. The handler captures its own copy k, so each line reports
  // its own index.
  for (int i = 1; i < 9; ++i) {
    if (!d.lbSelect[i]) {
      d.lbSelect[i] = d.form.LoadElement<ui::Label>("lbSelect", i);
      const int k = i;
      d.lbSelect[i]->on_click = [&c, k] { lbSelect_Click(c, k); };
    }
  }
  // All nine start hidden and disabled; OpenSelect then shows page 1.
  for (ui::Label* l : d.lbSelect) {
    l->SetVisible(false);
    l->SetEnabled(false);
  }
  // With the design height of 22, each step is static_cast<int>(26.4) = 26 pixels.
  const int h = d.lbSelect[0]->Height();
  for (int i = 1; i < 9; ++i) {
    ui::Label* l = d.lbSelect[i];
    if (i == 4) {
      // Page 2 starts at the place of page 1; with nine readings its five
      // lines start one row higher.
      l->Move(d.lbSelect[0]->Left(), d.lbSelect[0]->Top());
      if (c.play.readings.num == 9) l->SetTop(l->Top() - static_cast<int>(1.2 * h));
    } else {
      l->Move(d.lbSelect[i - 1]->Left(), d.lbSelect[i - 1]->Top() + static_cast<int>(1.2 * h));
    }
  }
  // The page switch is visible only when there are more than four readings; OpenSelect enables it
  // under the same condition.
  d.lbNext->SetVisible(c.play.readings.num > 4);
}

void OpenSelect(Client& c) {
  FrmSelectForm& d = c.frmSelect;
  frmSelect_Load(c);
  const int n = Listed(c);
  for (int k = 0; k < n; ++k) d.lbSelect[k]->SetCaption(rules::ReadingText(c.play.readings, k));
  ShowRange(c, 0, std::min(n, 4), true);
  d.lbNext->SetCaption(kNextPage);
  d.lbNext->SetEnabled(n > 4);
  // The table window stays disabled while the choice is open, and every close path goes through
  // CloseSelect, which enables it again.
  c.MainForm.form.SetEnabled(false);
  d.form.Show(&c.MainForm.form);
}

void lbNext_Click(Client& c) {
  FrmSelectForm& d = c.frmSelect;
  const int n = Listed(c);
  // Page 2 shows elements 4 up to the listed count; turning back shows 0-3, or fewer when there
  // are fewer readings.
  if (d.lbNext->Caption() == kNextPage) {
    d.lbNext->SetCaption(kPrevPage);
    ShowRange(c, 0, 4, false);
    ShowRange(c, 4, n, true);
  } else {
    d.lbNext->SetCaption(kNextPage);
    ShowRange(c, 4, n, false);
    ShowRange(c, 0, std::min(n, 4), true);
  }
}

void CloseSelect(Client& c) {
  // The table window is enabled before the unload, and the unload happens only while the dialog is
  // visible, so calling this twice does no harm.
  if (!c.MainForm.form.Enabled()) c.MainForm.form.SetEnabled(true);
  if (c.frmSelect.form.Visible()) c.frmSelect.form.Unload();
}

void lbCancel_Click(Client& c) {
  CloseSelect(c);
}

void lbSelect_Click(Client& c, int k) {
  // The dialog closes even for an index outside the listed readings, which is then ignored.
  CloseSelect(c);
  if (k < 0 || k >= Listed(c)) return;
  if (rules::IsAllowed(c.play.readings, k, c.play.table))
    table::PlayReading(c, k);
  else
    ShowChuPai(c);
}

void ShowChuPai(Client& c) {
  ChuPaiForm& d = c.ChuPai;
  // The notice picture is fetched only while Image1 has none.
  if (!d.Image1->GetPicture() && c.services.loadDesignPicture)
    if (auto pic = c.services.loadDesignPicture("ChuPai")) d.Image1->SetPicture(pic);
  d.form.Show(&c.MainForm.form);
  CentreAndFloat(c, d.form);
  // Brings Label1 back above the picture so it keeps receiving the closing click.
  d.Label1->ZOrder(0);
}

void HideChuPai(Client& c) {
  c.ChuPai.form.Hide();
}

void WireSelect(Client& c) {
  FrmSelectForm& d = c.frmSelect;
  // Only element 0 is wired here; frmSelect_Load wires elements 1-8 as it creates them.
  d.lbSelect[0]->on_click = [&c] { lbSelect_Click(c, 0); };
  d.lbNext->on_click = [&c] { lbNext_Click(c); };
  d.lbCancel->on_click = [&c] { lbCancel_Click(c); };
  c.ChuPai.Label1->on_click = [&c] { HideChuPai(c); };
}

}  // namespace dialogs
