// The sounds the table's start-up, tick and shutdown ask for, by name. The
// sound device and the wave files come with the sound issue; until then
// these switch nothing on and play nothing.
#pragma once

#include <string>

#include "session/client.h"

namespace media {

// Start-up: builds the sound list, opens the device and plays the start
// sound. Plays nothing yet.
void OpenSoundsAndPlayStart(session::Client& c);
// The clock's warning sound (sound list entry 6). Plays nothing yet.
void PlayWarning(session::Client& c);
// Shutdown: stops the music and the sound effects. Nothing plays yet.
void StopAllSounds(session::Client& c);
// The settings window's music switch took effect: on plays the background
// loop again, off stops it. Plays nothing until the sound device exists.
void MusicSwitched(session::Client& c);
// A sound effect played once, followed by full volume; `relPath` is relative
// to the program folder as the system writes it ("\..\common\pk\sys150.wav").
// Until the sound device exists the request is only recorded in
// c.media.effects (the latest kRecordedEffects of them).
inline constexpr size_t kRecordedEffects = 256;
void PlayEffect(session::Client& c, const std::string& relPath);

}  // namespace media
