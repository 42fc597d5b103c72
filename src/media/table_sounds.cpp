#include "media/table_sounds.h"

namespace media {

void OpenSoundsAndPlayStart(session::Client&) {}
void PlayWarning(session::Client&) {}
void StopAllSounds(session::Client&) {}
void PlayEffect(session::Client& c, const std::string& relPath) { c.media.effects.push_back(relPath); }

}  // namespace media
