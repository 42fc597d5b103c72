/*
 * Sizes the window and its two canvases from the screen, then lays out every table widget once, at
 * design coordinates passed through ScaleX and ScaleY. ChooseWindowSize sets the scale that
 * Reduced and the helpers read, so it must run before the layout pass. LayoutTable runs
 * LayoutPanels before LayoutPlayArea because the play area places widgets relative to the avatars
 * and the room strip that the panels set up. Element 0 of each widget array is already on the
 * form, and LoadArray creates the rest, so a loop over a whole array must come after its LoadArray
 * call.
 */
#include "table/layout.h"

#include "table/buttons.h"
#include "table/frame.h"
#include "table/pictures.h"
#include "table/play.h"

namespace table {

using state::Client;
using state::ScaleX;
using state::ScaleY;
namespace ui = platform::ui;

namespace {

// Places a widget at design coordinates.
void Place(Client& c, ui::Widget* w, double left, double top) {
  // Only the position is scaled; the size stays as it is.
  w->Move(ScaleX(c, left), ScaleY(c, top));
}
// Width and height are scaled on their own axes, so a widget keeps its design proportions only
// when both scales are equal, which ChooseWindowSize ensures.
void Size(Client& c, ui::Widget* w, double width, double height) {
  w->SetWidth(ScaleX(c, width));
  w->SetHeight(ScaleY(c, height));
}
// Only the horizontal scale is tested. It is enough because ChooseWindowSize gives both scales the
// same value from ScaleFor.
bool Reduced(const Client& c) {
  return c.g_ScaleX < 1.0f;
}

// Creates elements from..N-1 by name and index. Element 0 is not loaded by default, because it
// already exists on the form and may have been placed before this call.
template <typename T, size_t N>
void LoadArray(ui::Form& form, std::array<T*, N>& arr, const std::string& name, size_t from = 1) {
  for (size_t i = from; i < N; ++i) arr[i] = form.LoadElement<T>(name, static_cast<int>(i));
}

// Maps button j to its normal-look table entry: 0, 3, 6 for the row of three, then 9, 11, 13 for
// the column (j = 3 gives 2*3+3 = 9).
int OperationNormal(int j) {
  return j <= 2 ? 3 * j : 2 * j + 3;
}

}  // namespace

float ScaleFor(ui::Size screen) {
  // A 1024 x 768 screen gets 1.0. One pixel less in either direction gives 0.78125, which turns a
  // 1024-wide design into 800 pixels.
  return screen.w >= 1024 && screen.h >= 768 ? 1.0f : 0.78125f;
}

void ChooseWindowSize(Client& c) {
  MainForm& f = c.MainForm;
  const ui::Size screen = c.services.screen;
  c.g_ScaleX = c.g_ScaleY = ScaleFor(screen);
  int winW, winH, canvasL, canvasT, canvasW, canvasH;
  // Up to 768 pixels high, the window and canvas take the whole screen height with no frame strip
  // above the canvas.
  if (screen.h < 769) {
    winH = screen.h;
    canvasT = 0;
    canvasH = winH;
  } else {
    winH = ui::TwipsToPixels(11940);          // 796
    canvasT = ui::TwipsToPixels(300);         // 20
    canvasH = winH - ui::TwipsToPixels(420);  // 768
  }
  // The same rule across: up to 1024 wide, the canvas fills the screen width. A 1280 x 720 screen
  // therefore gets a 1040-wide framed window with a 720-high unframed canvas.
  if (screen.w < 1025) {
    winW = screen.w;
    canvasL = 0;
    canvasW = winW;
  } else {
    winW = ui::TwipsToPixels(15600);          // 1040
    canvasL = ui::TwipsToPixels(120);         // 8
    canvasW = winW - ui::TwipsToPixels(240);  // 1024
  }
  // Both canvases get identical rectangles, so Pic1 lies exactly over the background canvas Pic2.
  f.form.Move(0, 0, winW, winH);
  f.Pic1->Move(canvasL, canvasT, canvasW, canvasH);
  f.Pic2->Move(canvasL, canvasT, canvasW, canvasH);
  // The frame is painted only when the window is bigger than the canvas in at least one direction.
  // A 1024 x 768 screen gets none.
  if (screen.h >= 769 || screen.w >= 1025) DrawWindowFrame(c);
}

void LayoutPanels(Client& c) {
  MainForm& f = c.MainForm;
  ui::Form& form = f.form;
  const bool reduced = Reduced(c);

  // Background and the two bars.
  if (c.services.loadDesignPicture) {
    if (auto bg = c.services.loadDesignPicture("Pic2")) {
      f.Pic2->SetPicture(bg);
      // At the reduced scale, the background is drawn onto Pic1 stretched to the canvas size. Set
      // as Pic1's picture, it would keep the design size.
      if (reduced) {
        f.Pic1->Cls();
        f.Pic1->PaintPicture(bg, 0, 0, f.Pic1->Width(), f.Pic1->Height());
      } else {
        f.Pic1->SetPicture(bg);
      }
    }
    if (auto pic = c.services.loadDesignPicture("imgDilan")) f.imgDilan->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("imgDinglan")) f.imgDinglan->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("imgLocation")) f.imgLocation->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("imgQmkuang")) f.imgQmkuang[0]->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("Time_Img")) f.Time_Img->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("Imgwealth")) f.Imgwealth->SetPicture(pic);
    if (auto pic = c.services.loadDesignPicture("Bird")) f.Bird->SetPicture(pic);
  }
  // The bars are sized before being anchored below, because the bottom bar's top is computed from
  // its own height.
  if (reduced) {
    f.imgDilan->SetStretch(true);
    f.imgDilan->Move(0, 0, 800, ScaleY(c, 117));
    f.imgDinglan->SetStretch(true);
    f.imgDinglan->Move(0, 0, 800, ScaleY(c, 96));
    f.Sysmsg[0]->SetFontSize(8);
  } else {
    f.imgDilan->Move(0, 0, 1024, 117);
    f.imgDinglan->Move(0, 0, 1024, 96);
  }
  // The bottom bar sits flush with the canvas bottom, whatever its scaled height.
  f.imgDilan->Move(0, f.Pic1->Height() - f.imgDilan->Height());
  f.imgDinglan->Move(0, 0);
  f.imgDilan->ZOrder(1);
  f.imgDinglan->ZOrder(1);

  // 1. Wild-card frames.
  LoadArray(form, f.imgQmkuang, "imgQmkuang");
  for (auto* w : f.imgQmkuang) w->SetVisible(false);

  // 2. Avatars.
  Place(c, f.Tou[0], 10, 668);
  Size(c, f.Tou[0], 85, 90);
  f.Tou[0]->ZOrder(0);
  LoadArray(form, f.Tou, "Tou");
  static constexpr int kTou[4][2] = {{10, 668}, {7, 15}, {350, 15}, {693, 15}};
  for (int i = 1; i < 4; ++i) {
    Size(c, f.Tou[i], 70, 62);
    f.Tou[i]->SetVisible(true);
    f.Tou[i]->ZOrder(0);
    Place(c, f.Tou[i], kTou[i][0], kTou[i][1]);
  }

  // 3. General buttons.
  LoadArray(form, f.AnNiu, "AnNiu");
  // Clears every button's hover flag and state, and gives each the picture of its normal look.
  // AnNiu[0] is the only one with a different design size.
  for (int i = 0; i < 9; ++i) {
    c.tableUi.g_AnNiuHover[i] = false;
    c.g_AnNiuState[i] = 0;
    if (i == 0)
      Size(c, f.AnNiu[i], 48, 30);
    else
      Size(c, f.AnNiu[i], 55, 31);
    LoadPic(c, f.AnNiu[i], AnNiuId(c, AnNiuNormal(c, i)));
  }
  // The start button's state is set after the reset loop; inside the loop it would be overwritten
  // with 0.
  c.g_AnNiuState[2] = 1;
  Place(c, f.AnNiu[0], 573, 730);
  Place(c, f.AnNiu[1], 648, 699);
  // The top row is chained from AnNiu[1], 70 design units apart. At full scale the design offsets
  // give AnNiu[4] a left of 648 + 3*70 = 858.
  for (int i = 2; i <= 4; ++i) f.AnNiu[i]->Move(f.AnNiu[i - 1]->Left() + ScaleX(c, 70), f.AnNiu[1]->Top());
  // The second row starts 32 design units below AnNiu[1] and repeats the same 70-unit spacing.
  f.AnNiu[5]->Move(f.AnNiu[1]->Left(), f.AnNiu[1]->Top() + ScaleY(c, 32));
  for (int i = 6; i <= 8; ++i) f.AnNiu[i]->Move(f.AnNiu[i - 1]->Left() + ScaleX(c, 70), f.AnNiu[5]->Top());
  for (auto* b : f.AnNiu) {
    b->SetVisible(true);
    b->ZOrder(0);
  }

  // 4. Name, wealth and level labels.
  LoadArray(form, f.Nid, "Nid");
  LoadArray(form, f.Cash, "Cash");
  LoadArray(form, f.Level, "Level");
  for (int i = 0; i < 4; ++i) {
    for (ui::Label* l : {f.Nid[i], f.Cash[i], f.Level[i]}) {
      l->SetVisible(true);
      Size(c, l, 160, 20);
    }
  }
  // At the reduced scale, the other players' wealth labels and all level labels shrink to size 8.
  // The local player's Cash[0] keeps its design font.
  if (reduced) {
    for (int i = 1; i < 4; ++i) f.Cash[i]->SetFontSize(8);
    for (auto* l : f.Level) l->SetFontSize(8);
  }
  static constexpr int kNid[4][2] = {{181, 700}, {165, 15}, {509, 15}, {852, 15}};
  static constexpr int kCash[4][2] = {{181, 724}, {165, 40}, {509, 40}, {852, 40}};
  static constexpr int kLevel[4][2] = {{181, 744}, {165, 64}, {509, 64}, {852, 64}};
  for (int i = 0; i < 4; ++i) {
    Place(c, f.Nid[i], kNid[i][0], kNid[i][1]);
    Place(c, f.Cash[i], kCash[i][0], kCash[i][1]);
    Place(c, f.Level[i], kLevel[i][0], kLevel[i][1]);
  }

  // 5. Room strip.
  Place(c, f.Location, 760, 668);
  Size(c, f.Location, 240, 20);
  f.Location->ZOrder(0);
  Place(c, f.imgword1, 640, 659);
  Size(c, f.imgword1, 57, 13);
  Place(c, f.imgword2, 640, 675);
  Size(c, f.imgword2, 57, 13);
  LoadPic(c, f.imgword1, 506);
  LoadPic(c, f.imgword2, 507);
  f.imgLocation->SetStretch(true);
  Place(c, f.imgLocation, 632, 654);
  Size(c, f.imgLocation, 394, 39);
  f.imgLocation->ZOrder(1);

  // 6. Ready marks and the card sheet.
  LoadArray(form, f.OK, "OK");
  // Each row is the design position of one seat's ready mark. All four start hidden until the game
  // shows them.
  static constexpr int kOk[4][2] = {{460, 630}, {60, 280}, {460, 88}, {900, 280}};
  for (int i = 0; i < 4; ++i) {
    f.OK[i]->SetVisible(false);
    Size(c, f.OK[i], 70, 29);
    Place(c, f.OK[i], kOk[i][0], kOk[i][1]);
  }
  f.imgAllCards->SetVisible(false);

  // 7. Bank button: its designed size times the scale.
  c.props.bankFlags = {false, false};
  f.Bank->SetWidth(ScaleX(c, 55));
  f.Bank->SetHeight(ScaleY(c, 31));
  LoadPic(c, f.Bank, 450);
  Place(c, f.Bank, 699, 658);
  f.Bank->SetVisible(true);
  f.Bank->ZOrder(0);
}

void LayoutPlayArea(Client& c) {
  MainForm& f = c.MainForm;
  ui::Form& form = f.form;
  const bool reduced = Reduced(c);

  // 1. Clock and digits.
  Size(c, f.Time_Img, 81, 38);
  Place(c, f.Time_Img, 920, 778);
  Size(c, f.Number, 24, 24);
  f.Number->Move(f.Time_Img->Left() + ScaleX(c, 48), f.Time_Img->Top() + ScaleY(c, 5));
  if (reduced) {
    f.Time_Img->SetLeft(ScaleX(c, 920));
    f.Number->SetFontSize(12);
  }

  // 2. First play button; call buttons.
  Place(c, f.Operation[0], 400, 470);
  LoadPic(c, f.Operation[0], OperationId(0));
  // The two call buttons sit 100 design units apart on the play buttons' row. They start hidden
  // and disabled, so keys and clicks cannot reach them until the call opens.
  LoadArray(form, f.jiaoPai, "jiaoPai");
  for (int i = 0; i < 2; ++i) {
    Size(c, f.jiaoPai[i], 66, 38);
    Place(c, f.jiaoPai[i], 400 + 100 * i, 470);
    f.jiaoPai[i]->SetEnabled(false);
    f.jiaoPai[i]->SetVisible(false);
  }
  LoadPic(c, f.jiaoPai[0], 514);
  LoadPic(c, f.jiaoPai[1], 511);

  // 3. Black-ace markers.
  LoadArray(form, f.ImagA, "ImagA");
  // Two markers per seat, 15 design units apart.
  static constexpr int kAce[8][2] = {{140, 560}, {155, 560}, {100, 400}, {115, 400},
                                     {600, 100}, {615, 100}, {880, 400}, {895, 400}};
  for (int i = 0; i < 8; ++i) {
    Size(c, f.ImagA[i], 60, 80);
    f.ImagA[i]->SetEnabled(false);
    f.ImagA[i]->SetVisible(false);
    Place(c, f.ImagA[i], kAce[i][0], kAce[i][1]);
  }

  // 4. Play buttons: a row of three, and a column of three above the room
  // strip at the right edge. The edge is the canvas's: on screens up to 1024
  // pixels wide it is the screen's own, and on wider screens the canvas stays
  // 1024 wide, so the screen's edge would put the column outside the table.
  LoadArray(form, f.Operation, "Operation");
  for (int j = 0; j < 6; ++j) {
    c.play.g_OperationHover[j] = false;
    if (j <= 2)
      Size(c, f.Operation[j], 66, 38);
    else
      Size(c, f.Operation[j], 62, 25);
    LoadPic(c, f.Operation[j], OperationId(OperationNormal(j)));
  }
  Place(c, f.Operation[0], 400, 470);
  for (int j = 1; j <= 2; ++j) {
    // The row's spacing follows Operation[0]'s actual width: a width of 66 gives int(1.3*66 + 0.5)
    // = int(86.3) = 86 pixels.
    const int step = static_cast<int>(1.3 * f.Operation[0]->Width() + 0.5);
    f.Operation[j]->Move(f.Operation[j - 1]->Left() + step, f.Operation[0]->Top());
  }
  for (int j = 3; j <= 5; ++j) {
    ui::Image* b = f.Operation[j];
    // Button j sits (j - 2) heights above imgLocation's top, so the column's bottom button (j = 3)
    // rests on the room strip. The strip must already be placed, which LayoutPanels does.
    b->Move(f.Pic1->Width() - b->Width() - 10, f.imgLocation->Top() - (j - 2) * b->Height());
  }
  // Every play button starts hidden and disabled, so none can be pressed until the play enables
  // it.
  for (auto* b : f.Operation) {
    b->SetEnabled(false);
    b->SetVisible(false);
  }

  // 5. Card pictures.
  c.play.g_jiaoPaiHover = {false, false};
  c.play.g_nRaised = 0;
  for (int k = 0; k < 4; ++k) {
    // The arrays are named cardImage0 to cardImage3, one per position. Every card starts hidden at
    // 86 x 118 design units.
    LoadArray(form, f.cardImage[k], "cardImage" + std::to_string(k));
    for (auto* img : f.cardImage[k]) {
      Size(c, img, 86, 118);
      img->SetVisible(false);
    }
  }

  // 6. Flash animations and speech bubbles.
  LoadArray(form, f.shanImage, "shanImage");
  for (auto* w : f.shanImage) {
    Size(c, w, 200, 200);
    w->SetVisible(false);
  }
  Place(c, f.shanImage[0], 10, 260);
  // The middle flash image is placed 35 design units below avatar Tou[2], so it follows that
  // avatar's scaled position and height.
  f.shanImage[1]->Move(ScaleX(c, 390), f.Tou[2]->Top() + f.Tou[2]->Height() + ScaleY(c, 35));
  Place(c, f.shanImage[2], 800, 260);
  LoadArray(form, f.Speak, "Speak");
  for (auto* w : f.Speak) {
    Size(c, w, 135, 81);
    w->SetVisible(false);
  }
  Place(c, f.Speak[0], 94, 513);
  Place(c, f.Speak[1], 180, 330);
  // The bubble's left is taken from Tou[2]. A Tou width of 70 gives int(0.8*70) = 56 pixels, plus
  // 30 scaled units.
  f.Speak[2]->Move(f.Tou[2]->Left() + static_cast<int>(0.8 * f.Tou[2]->Width()) + ScaleX(c, 30),
                   f.Tou[2]->Top() + f.Tou[2]->Height() + ScaleY(c, 160));
  Place(c, f.Speak[3], 710, 330);

  // 7. Message lines, chat history button and chat box.
  LoadArray(form, f.Sysmsg, "Sysmsg");
  // At the reduced scale, each line is int((26*0.78125 + 4)/2) = int(12.16) = 12 pixels high,
  // against 13 at full scale.
  const int lineH = reduced ? static_cast<int>((26 * c.g_ScaleY + 4) / 2) : 13;
  // The full-scale top is used unscaled. The reduced top is scaled, then raised by 2 pixels.
  const int line0Top = reduced ? ScaleY(c, 696) - 2 : 696;
  f.Sysmsg[0]->Move(ScaleX(c, 312), line0Top, ScaleX(c, 281), lineH);
  f.Sysmsg[1]->Move(ScaleX(c, 312), line0Top + lineH, ScaleX(c, 281), lineH);
  for (auto* s : f.Sysmsg) {
    s->SetVisible(true);
    if (reduced) s->SetFontSize(8);
  }
  Place(c, f.Lbchat, 594, 695);
  Size(c, f.Lbchat, 25, 33);
  Place(c, f.Chat, 312, 732);
  Size(c, f.Chat, 250, 26);

  // 8. Corner animation with the advertisement view over it.
  Place(c, f.Bird, 936, 680);
  Size(c, f.Bird, 82, 80);
  f.Bird->ZOrder(0);
  // The view covers the corner animation, inset 2 pixels from its top-left corner.
  f.WebBrowser1->Move(f.Bird->Left() + 2, f.Bird->Top() + 2, ScaleX(c, 82), ScaleY(c, 80));

  // 9. Wealth doubling.
  f.Imgwealth->Move(ScaleX(c, 10), reduced ? ScaleY(c, 490) : 500);
  Size(c, f.Imgwealth, 44, 40);
  f.lbwealth->Move(reduced ? ScaleX(c, 56) : 60, f.Imgwealth->Top() + 4);
  f.lbwealth->SetFontSize(14);
  for (ui::Widget* w : {static_cast<ui::Widget*>(f.Imgwealth), static_cast<ui::Widget*>(f.lbwealth)}) {
    w->ZOrder(0);
    w->SetVisible(false);
  }

  // 10. Text lines.
  LoadArray(form, f.lbfont, "lbfont");
  // Three lines stacked 32 design units apart, at 280, 312 and 344.
  for (int i = 0; i < 3; ++i) {
    f.lbfont[i]->SetVisible(false);
    Place(c, f.lbfont[i], 424, 280 + 32 * i);
  }
}

void LayoutTable(Client& c) {
  // The panels go first, because the play area positions its widgets from Tou[2] and imgLocation.
  LayoutPanels(c);
  LayoutPlayArea(c);
  // Every card widget and button exists now: the card play's handlers.
  WirePlay(c);
  WireButtons(c);
}

}  // namespace table
