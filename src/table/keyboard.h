// Playing from the keyboard on the table canvas Pic1: a focus mark moved
// along the hand, raising and lowering the marked card, and the play, pass,
// hint and arrangement buttons, the two ace-call buttons and the lines of
// the reading choice. Every key presses the widget the mouse would press,
// through the same handlers, and only when the mouse could press it at that
// moment (shown, enabled, its window enabled): the same sounds, the same
// checks, nothing sent that a click could not send.
//
//   Left / Right   move the focus mark along the hand (wrapping)
//   Up / Space     raise or lower the marked card
//   Enter          play the raised cards        (出牌)
//   Backspace      pass                         (过)
//   H              hint                         (提示)
//   R              arrange the hand             (排序)
//   Y / N          show / decline at the ace call (亮牌 / 放弃)
//   1 … 9          in the reading choice: the n-th reading (5-9 on page 2)
//
// Keys held with Ctrl or Alt are left alone (Alt then C belongs to the chat).
#pragma once

#include "state/client.h"

namespace table {

// A key on Pic1; true when it was one of the play keys above (handled, or
// nothing to press at this moment).
bool PlayKey(state::Client& c, int keyCode, int shift);
// A key on the reading-choice dialog frmSelect.
bool SelectKey(state::Client& c, int keyCode, int shift);

// Puts the focus mark over its hand entry again after the hand changed
// (played cards, an arrangement, a new deal); hides it when the hand is
// empty. Nothing happens while the mark is not in use.
void FollowHand(state::Client& c);
// Hides the focus mark until the next arrow or raise key.
void HideFocusMark(state::Client& c);

// The reading-choice keys on frmSelect.
void WireKeyboard(state::Client& c);

}  // namespace table
