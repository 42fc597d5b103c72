// The sounds the table's start-up, tick and shutdown ask for, by name. The
// sound device and the wave files come with the sound issue; until then
// these switch nothing on and play nothing.
#pragma once

#include "session/client.h"

namespace media {

// Start-up: builds the sound list, opens the device and plays the start
// sound. Plays nothing yet.
void OpenSoundsAndPlayStart(session::Client& c);
// The clock's warning sound (sound list entry 6). Plays nothing yet.
void PlayWarning(session::Client& c);
// Shutdown: stops the music and the sound effects. Nothing plays yet.
void StopAllSounds(session::Client& c);

}  // namespace media
