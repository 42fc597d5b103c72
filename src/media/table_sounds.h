// The table's sounds on its one sound channel (c.services.sound): the
// background loop, the effects, the prompt, the play voices and their
// delayed second sound. Paths are written the system's way, relative to the
// program folder ("\..\common\pk\sys150.wav"); the sound files live in the
// sibling folder common/ (music, pk, voices, qevra).
#pragma once

#include <string>

#include "state/client.h"

namespace media {

// The voice folder, relative to the program folder.
inline constexpr const char* kVoiceFolder = "\\..\\common\\qevra\\";

// Start-up: all three switches on, the sound list and the voice folder
// filled, the device opened (no device: g_bVoice off), then the background
// loop at full volume.
void OpenSoundsAndPlayStart(state::Client& c);
// A device whose opening the program put off past the first frame could not
// be opened after all: as when it fails at start-up, g_bVoice goes off.
void SoundDeviceMissing(state::Client& c);
// The clock's warning sound (sound list entry 6), once, full volume. The
// caller checks g_bVoice.
void PlayWarning(state::Client& c);
// Shutdown: the channel stops.
void StopAllSounds(state::Client& c);
// The settings window's music switch took effect: on plays the background
// loop again, off stops the channel.
void MusicSwitched(state::Client& c);
// A sound played once at full volume, whatever the switches say (callers
// check the switch that governs their sound): stops the current sound
// first. `relPath` is relative to the program folder as the system writes it.
void PlayEffect(state::Client& c, const std::string& relPath);
// The voice of a play broadcast by the player at display position p with
// combination type `type`: a special play (10, 11, 12) gives the player's
// own voice and, 500 ms later through TimerMusic, a second sound; any other
// type the play sound. Checks the switches itself.
void PlayVoice(state::Client& c, int p, int type);
// The voice folder path + "v" + voice1 + voice2 + sex + voiceNo of the
// player at display position p, relative to the program folder: the start
// of that player's voice file names. Empty when a part from the server is
// not a plain name ([0-9A-Za-z_]): then no voice of that player plays.
std::string VoicePrefix(const state::Client& c, int p);
// TimerMusic's tick: the pending second sound, once, full volume.
void TimerMusic_Timer(state::Client& c);

}  // namespace media
