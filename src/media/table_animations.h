// The short animations the table plays in its animated GIF view bombPlayer:
// a burst over a four, a larger burst over the special plays, and a sparkle
// over the local panel after a won game. Each plays once and hides; nothing
// waits for it. `[Table] Animations=0` in the program folder's tarnel.ini
// turns them off (they are on without the key).
#pragma once

#include <string_view>

#include "state/client.h"

namespace media {

// The design pictures holding the animations.
inline constexpr std::string_view kFourAnimation = "AniFour";
inline constexpr std::string_view kSpecialAnimation = "AniSpecial";
inline constexpr std::string_view kWinAnimation = "AniWin";

// The settings switch, read each time (a changed file counts at the next
// play).
bool AnimationsOn(const state::Client& c);

// A play of combination type `type` by display position p has just been
// drawn: a four (6) gets the burst, a special play (10-12) the larger one,
// centred over the cards the position has on the table.
void ShowPlayAnimation(state::Client& c, int p, int type);

// The local player won the game just settled: the sparkle over his panel.
void ShowWinAnimation(state::Client& c);

}  // namespace media
