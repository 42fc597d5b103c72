#include "protocol/table_state.h"

#include "table/keyboard.h"

namespace protocol {

using state::Client;

void ClearTable(Client& c) {
  table::MainForm& f = c.MainForm;
  // 1. The chat history window.
  c.Talk.form.Hide();

  // 2. Anchors of the played cards (design pixels, scaled and rounded).
  static constexpr int kAnchors[4][2] = {{500, 420}, {150, 310}, {390, 190}, {650, 310}};
  for (int p = 0; p < 4; ++p) {
    c.custom[p].handLeft = static_cast<int16_t>(state::ScaleX(c, kAnchors[p][0]));
    c.custom[p].handTop = static_cast<int16_t>(state::ScaleY(c, kAnchors[p][1]));
  }
  c.g_CardTop = static_cast<int16_t>(state::ScaleY(c, 566));

  // 3. Card pictures.
  table::HideFocusMark(c);
  for (int i = 0; i < 14; ++i) {
    for (int p = 0; p < 4; ++p) f.cardImage[p][i]->SetVisible(false);
    f.cardImage[0][i]->SetEnabled(true);
    f.cardImage[0][i]->SetWidth(state::ScaleX(c, 86));
    f.cardImage[0][i]->SetHeight(state::ScaleY(c, 118));
  }

  // 4. Flash animations, play and call buttons, clock, wild-card frames.
  for (auto* w : f.shanImage) w->SetVisible(false);
  for (auto* w : f.Operation) w->SetVisible(false);
  for (auto* w : f.jiaoPai) {
    w->SetVisible(false);
    w->SetEnabled(false);
  }
  f.Time_Img->SetVisible(false);
  f.Number->SetVisible(false);
  for (auto* w : f.imgQmkuang) w->SetVisible(false);

  // 5. Card-play tables of all four positions.
  for (int p = 0; p < 4; ++p) {
    c.play.TablePic[p].fill(0);
    c.play.TablePicOld[p].fill(0);
    c.play.WildFrame[p].fill(0);
  }

  // 6. Call clock, multiple, ace markers.
  c.g_bCallClock = false;
  c.play.g_nMultiple = 1;
  f.lblBeishu->SetFontSize(18);
  f.lblBeishu->SetVisible(false);
  f.imgBeishu->SetVisible(false);
  f.imgAllCards->SetVisible(false);
  for (auto* w : f.ImagA) {
    w->SetVisible(false);
    w->SetEnabled(false);
  }

  // 7. Counters of the new game.
  for (int p = 1; p <= 3; ++p) c.play.g_PlayBase[p] = 0;
  c.play.g_bFirstPass = true;
  c.play.g_nSpeakPos = 0;
  c.session.reconnectAttempts = 0;
  c.session.reconnectCountdown = 0;
  c.play.g_nPicNext = 0;
  for (auto& rec : c.custom) rec.cardNum = 0;
  c.g_bNewGame = true;

  // 8. Hover flags of the call buttons, ace count, last dealt card, and the
  // plug-in's end show.
  c.play.g_jiaoPaiHover = {false, false};
  c.play.g_nAceShown = 0;
  c.play.g_LastDealt = 0;
  c.props.deferredExit = false;
  c.props.endShowRunning = false;

  // 9. Bank in front; text lines and wealth doubling hidden.
  f.Bank->SetVisible(true);
  f.Bank->ZOrder(0);
  for (auto* w : f.lbfont) w->SetVisible(false);
  f.lbwealth->SetCaption("1");
  f.lbwealth->SetVisible(false);
  f.Imgwealth->SetVisible(false);
}

}  // namespace protocol
