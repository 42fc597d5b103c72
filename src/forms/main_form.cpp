/*
 * Builds the table window, borderless at 1024 x 768: a hidden canvas Pic2, the table canvas Pic1
 * covering the window, element 0 of each control array and the single table widgets on Pic1, then
 * the frame widgets as direct children of the window. Create takes a name, an index (-1 for a
 * widget outside any array) and an optional parent canvas. Only designed properties are set here,
 * so most Pic1 widgets keep their default or origin positions.
 */
#include "forms/main_form.h"

#include <string>

namespace table {

// Members are constructed in declaration order, so the timers, declared last, exist before the
// body runs; each starts with an empty handler and only its interval.
MainForm::MainForm(platform::Loop& loop)
    : TimerBong(loop, {}, 50),
      TimerKeepAlive(loop, {}, 5000),
      TimerChat(loop, {}, 800),
      TimerMusic(loop, {}, 500),
      TimerProp(loop, {}, 50),
      Timerformer(loop, {}, 3000),
      TimerShuffle(loop, {}, 300) {
  form.SetCaption("Tarnel");
  form.SetBorderless(true);
  form.SetKeyPreview(true);
  form.Move(0, 0, 1024, 768);

  Pic2 = form.Create<ui::Canvas>("Pic2");
  Pic2->SetVisible(false);
  // Pic1 is created after Pic2, fills the whole window and carries the green table colour.
  Pic1 = form.Create<ui::Canvas>("Pic1");
  Pic1->Move(0, 0, 1024, 768);
  Pic1->SetBackColor(ui::Rgb(0, 96, 48));
  // p is the parent canvas for every widget from here to the frame loop, making them children of
  // Pic1 rather than of the window.
  ui::Canvas* p = Pic1;

  imgDinglan = form.Create<ui::Image>("imgDinglan", -1, p);
  imgDilan = form.Create<ui::Image>("imgDilan", -1, p);

  // Element 0 of each control array is part of the design; the layout pass
  // loads the others.
  Tou[0] = form.Create<ui::Image>("Tou", 0, p);
  Tou[0]->SetStretch(true);
  Nid[0] = form.Create<ui::Label>("Nid", 0, p);
  Cash[0] = form.Create<ui::Label>("Cash", 0, p);
  Level[0] = form.Create<ui::Label>("Level", 0, p);
  // The three panel labels share a 160 x 20 size at the origin; their seat positions are not set
  // here.
  for (ui::Label* l : {Nid[0], Cash[0], Level[0]}) {
    l->Move(0, 0, 160, 20);
    l->SetTransparent(true);
  }
  imgQmkuang[0] = form.Create<ui::Image>("imgQmkuang", 0, p);
  OK[0] = form.Create<ui::Image>("OK", 0, p);
  OK[0]->SetStretch(true);
  OK[0]->Move(0, 0, 70, 29);
  ImagA[0] = form.Create<ui::Image>("ImagA", 0, p);
  ImagA[0]->SetStretch(true);
  Speak[0] = form.Create<ui::Image>("Speak", 0, p);
  Speak[0]->SetStretch(true);
  Speak[0]->Move(0, 0, 135, 81);
  shanImage[0] = form.Create<ui::Image>("shanImage", 0, p);
  shanImage[0]->SetStretch(true);
  // The four hands are four separate control arrays, cardImage0 to cardImage3, whose names are
  // built from k; only element 0 of each is created here.
  for (int k = 0; k < 4; ++k) {
    cardImage[k][0] = form.Create<ui::Image>("cardImage" + std::to_string(k), 0, p);
    cardImage[k][0]->SetStretch(true);
  }
  AnNiu[0] = form.Create<ui::Image>("AnNiu", 0, p);
  AnNiu[0]->SetStretch(true);
  Operation[0] = form.Create<ui::Image>("Operation", 0, p);
  Operation[0]->SetStretch(true);
  jiaoPai[0] = form.Create<ui::Image>("jiaoPai", 0, p);
  jiaoPai[0]->SetStretch(true);

  Time_Img = form.Create<ui::Image>("Time_Img", -1, p);
  Time_Img->SetStretch(true);
  Number = form.Create<ui::Label>("Number", -1, p);
  Number->SetTransparent(true);
  Number->SetAlignment(ui::Alignment::Center);
  Number->SetFontSize(14);
  Sysmsg[0] = form.Create<ui::ListBox>("Sysmsg", 0, p);
  Sysmsg[0]->SetFontSize(9);
  // One 13-pixel line each: a framed list would leave 9 pixels for the text.
  Sysmsg[0]->SetBorder(false);
  Chat = form.Create<ui::TextBox>("Chat", -1, p);
  // The chat entry accepts at most 100 characters.
  Chat->SetMaxLength(100);
  Lbchat = form.Create<ui::Image>("Lbchat", -1, p);

  imgLocation = form.Create<ui::Image>("imgLocation", -1, p);
  imgLocation->SetStretch(true);
  Location = form.Create<ui::Label>("Location", -1, p);
  Location->Move(0, 0, 240, 20);
  Location->SetTransparent(true);
  Location->SetFontSize(12);
  imgword1 = form.Create<ui::Image>("imgword1", -1, p);
  imgword2 = form.Create<ui::Image>("imgword2", -1, p);
  imgword1->SetStretch(true);
  imgword2->SetStretch(true);
  Lbchat->SetStretch(true);
  Bank = form.Create<ui::Image>("Bank", -1, p);
  Bank->SetStretch(true);
  Bank->Move(0, 0, 55, 31);
  Bird = form.Create<ui::Image>("Bird", -1, p);
  Bird->SetStretch(true);
  // Both web views are created without a page; NavigateView opens only http and https pages in
  // them and hides the view otherwise.
  WebBrowser1 = form.Create<ui::WebView>("WebBrowser1", -1, p);
  WebBrowser2 = form.Create<ui::WebView>("WebBrowser2", -1, p);

  Imgwealth = form.Create<ui::Image>("Imgwealth", -1, p);
  Imgwealth->SetStretch(true);
  Imgwealth->Move(0, 0, 44, 40);
  lbwealth = form.Create<ui::Label>("lbwealth", -1, p);
  lbwealth->Move(0, 0, 48, 24);
  lbwealth->SetTransparent(true);
  lbwealth->SetForeColor(ui::Rgb(255, 255, 0));
  lbwealth->SetFontSize(14);
  lbfont[0] = form.Create<ui::Label>("lbfont", 0, p);
  lbfont[0]->Move(0, 0, 200, 24);
  lbfont[0]->SetTransparent(true);
  imgAllCards = form.Create<ui::Image>("imgAllCards", -1, p);
  lblBeishu = form.Create<ui::Label>("lblBeishu", -1, p);
  lblBeishu->SetTransparent(true);
  imgBeishu = form.Create<ui::Image>("imgBeishu", -1, p);
  ImgShuffle = form.Create<ui::Image>("ImgShuffle", -1, p);
  ImgShuffle->Move(0, 0, 160, 30);
  LblShuffle = form.Create<ui::Label>("LblShuffle", -1, p);
  LblShuffle->Move(0, 0, 160, 20);
  LblShuffle->SetTransparent(true);
  bombPlayer = form.Create<ui::AniGif>("bombPlayer", -1, p);
  // The GIF view gets the same loop as the window's timers.
  bombPlayer->SetLoop(&loop);
  bombPlayer->SetVisible(false);
  // It plays over the cards and the panels: clicks go to what lies below.
  bombPlayer->SetPassesMouse(true);

  LbProp = form.Create<ui::Label>("LbProp", -1, p);
  // A dark box keeps the caption readable over the cards of the last trick.
  LbProp->SetBackColor(ui::Rgb(14, 52, 30));
  LbProp->SetWordWrap(true);
  LbProp->SetVisible(false);
  // Element 0 starts hidden and disabled, so it neither shows nor reacts to input until it is
  // changed elsewhere.
  ImgProp[0] = form.Create<ui::Image>("ImgProp", 0, p);
  ImgProp[0]->SetStretch(true);
  ImgProp[0]->SetVisible(false);
  ImgProp[0]->SetEnabled(false);

  // Window frame: children of the window.
  for (int i = 0; i < 4; ++i) {
    // Four close and four minimise pictures, all hidden at creation; they have no parent argument,
    // so they sit on the window, not on Pic1.
    ImgClose[i] = form.Create<ui::Image>("ImgClose", i);
    ImgMin[i] = form.Create<ui::Image>("ImgMin", i);
    ImgClose[i]->SetVisible(false);
    ImgMin[i]->SetVisible(false);
  }
  // The icon, the move strip and the caption label are also hidden at creation.
  ImgIcon = form.Create<ui::Image>("ImgIcon");
  ImgIcon->SetStretch(true);
  ImgIcon->SetVisible(false);
  LbMove = form.Create<ui::Label>("LbMove");
  LbMove->SetTransparent(true);
  LbMove->SetVisible(false);
  lcaption = form.Create<ui::Label>("lcaption");
  lcaption->SetTransparent(true);
  lcaption->SetVisible(false);
}

}  // namespace table
