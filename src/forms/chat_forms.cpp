#include "forms/chat_forms.h"

namespace chat {

namespace ui = platform::ui;

namespace {

// The dialog body and title strip of the window designs.
constexpr ui::Color kBody = ui::Rgb(247, 238, 218);
constexpr ui::Color kListBack = ui::Rgb(253, 250, 242);
constexpr ui::Color kTitleText = ui::Rgb(250, 236, 200);
constexpr int kTitleHeight = 28;

void Design(ui::Form& form, int width, int height) {
  form.SetBorderless(true);
  form.SetBackColor(kBody);
  form.Move(0, 0, width, height);
}

// A list filling the body below the title strip, 4 pixels from each edge.
ui::ListBox* BodyList(ui::Form& form, const char* name, int width, int height) {
  ui::ListBox* list = form.Create<ui::ListBox>(name);
  list->Move(4, kTitleHeight + 4, width - 8, height - kTitleHeight - 8);
  list->SetBackColor(kListBack);
  list->SetFontSize(9);
  return list;
}

// "×" at the right end of the title strip.
ui::Label* CloseLabel(ui::Form& form, int width) {
  ui::Label* l = form.Create<ui::Label>("Label1");
  l->Move(width - 26, 4, 22, 20);
  l->SetCaption("×");
  l->SetFontSize(12);
  l->SetFontBold(true);
  l->SetAlignment(ui::Alignment::Center);
  l->SetTransparent(true);
  l->SetForeColor(kTitleText);
  l->SetToolTipText("关闭");
  l->SetMousePointer(ui::MousePointer::Hand);
  return l;
}

}  // namespace

TalkForm::TalkForm() {
  form.SetCaption("Talk");
  Design(form, kTalkWidth, kTalkHeight);
  Text1 = BodyList(form, "Text1", kTalkWidth, kTalkHeight);
  Label1 = CloseLabel(form, kTalkWidth);
}

HuifuForm::HuifuForm() {
  form.SetCaption("huifu");
  Design(form, kHuifuWidth, kHuifuHeight);
  List1 = BodyList(form, "List1", kHuifuWidth, kHuifuHeight);
  Label1 = CloseLabel(form, kHuifuWidth);
}

}  // namespace chat
