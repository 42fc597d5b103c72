#include "media/table_sounds.h"

namespace media {

void OpenSoundsAndPlayStart(session::Client&) {}
void PlayWarning(session::Client&) {}
void StopAllSounds(session::Client&) {}

}  // namespace media
