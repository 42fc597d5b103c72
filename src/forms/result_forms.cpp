#include "forms/result_forms.h"

namespace results {

namespace {

// The dialog body of the window designs, below their 28-pixel title strip.
constexpr ui::Color kBody = ui::Rgb(247, 238, 218);
constexpr ui::Color kListBack = ui::Rgb(253, 250, 242);
constexpr ui::Color kCaptionText = ui::Rgb(110, 40, 20);
constexpr int kTitleHeight = 28;
// The close button pictures are 26 x 16.
constexpr int kCloseWidth = 26;
constexpr int kCloseHeight = 16;

void MakeCloseButton(ui::Form& form, std::array<ui::Image*, 2>& image1, int formWidth) {
  for (int i = 0; i < 2; ++i) {
    image1[i] = form.Create<ui::Image>("Image1", i);
    image1[i]->Move(formWidth - kCloseWidth - 8, 6, kCloseWidth, kCloseHeight);
  }
  // The hover picture lies over the normal one and shows only under the mouse.
  image1[0]->ZOrder(0);
  image1[0]->SetVisible(false);
}

ui::Label* MakeLabel(ui::Form& form, const std::string& name, int index, int left, int top, int width,
                     int height) {
  ui::Label* l = form.Create<ui::Label>(name, index);
  l->Move(left, top, width, height);
  l->SetTransparent(true);
  l->SetBackColor(kBody);
  return l;
}

ui::ListBox* MakeList(ui::Form& form, const std::string& name, int index, int left, int top, int width,
                      int height) {
  ui::ListBox* l = form.Create<ui::ListBox>(name, index);
  l->Move(left, top, width, height);
  l->SetBackColor(kListBack);
  return l;
}

}  // namespace

// Four columns of 114 pixels: avatar and name, the detailed lines (a small
// font, so that a whole settlement with its multipliers fits without
// scrolling), and the one-line result at the bottom.
ScoreForm::ScoreForm() {
  form.SetCaption("Score");
  form.SetBorderless(true);
  form.SetBackColor(kBody);
  form.Move(0, 0, kScoreWidth, kScoreHeight);
  for (int p = 0; p < 4; ++p) {
    const int x = 6 + 117 * p;
    Tou[p] = form.Create<ui::Image>("Tou", p);
    Tou[p]->Move(x, kTitleHeight + 3, 26, 28);
    Tou[p]->SetStretch(true);
    ID[p] = MakeLabel(form, "ID", p, x + 30, kTitleHeight + 9, 84, 16);
    ID[p]->SetFontBold(true);
    ID[p]->SetForeColor(kCaptionText);
  }
  for (int p = 0; p < 4; ++p) {
    State[p] = MakeList(form, "State", p, 6 + 117 * p, 61, 114, 268);
    State[p]->SetFontSize(8);
  }
  for (int p = 0; p < 4; ++p) State[p + 4] = MakeList(form, "State", p + 4, 6 + 117 * p, 332, 114, 22);
  MakeCloseButton(form, Image1, kScoreWidth);
}

// The game numbers on the left, one column of scores per position, the
// running totals under them.
HeroForm::HeroForm() {
  form.SetCaption("Hero");
  form.SetBorderless(true);
  form.SetBackColor(kBody);
  form.Move(0, 0, kHeroWidth, kHeroHeight);
  lblNum = MakeLabel(form, "lblNum", -1, 6, 68, 72, 16);
  lblNum->SetCaption("局 数");
  lblNum->SetAlignment(ui::Alignment::Center);
  lblNum->SetFontBold(true);
  lblNum->SetForeColor(kCaptionText);
  Num = MakeList(form, "Num", -1, 6, 88, 72, 206);
  for (int p = 0; p < 4; ++p) {
    const int x = 82 + 83 * p;
    Tou[p] = form.Create<ui::Image>("Tou", p);
    Tou[p]->Move(x + 24, kTitleHeight + 4, 32, 34);
    Tou[p]->SetStretch(true);
    ID[p] = MakeLabel(form, "ID", p, x, 68, 80, 16);
    ID[p]->SetAlignment(ui::Alignment::Center);
    ID[p]->SetFontBold(true);
    ID[p]->SetForeColor(kCaptionText);
    Grade[p] = MakeList(form, "Grade", p, x, 88, 80, 206);
    sunScore[p] = MakeLabel(form, "sunScore", p, x, 302, 80, 16);
    sunScore[p]->SetAlignment(ui::Alignment::Center);
    sunScore[p]->SetFontBold(true);
    sunScore[p]->SetVisible(false);
  }
  lblTotal = MakeLabel(form, "lblTotal", -1, 6, 302, 76, 16);
  lblTotal->SetCaption("输赢总分：");
  lblTotal->SetForeColor(kCaptionText);
  lblHint = MakeLabel(form, "lblHint", -1, 6, 330, kHeroWidth - 12, 16);
  lblHint->SetCaption("点击查看详细战绩");
  lblHint->SetAlignment(ui::Alignment::Center);
  lblHint->SetForeColor(ui::Rgb(140, 100, 60));
  MakeCloseButton(form, Image1, kHeroWidth);
}

}  // namespace results
