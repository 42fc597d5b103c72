#include "media/table_sounds.h"

namespace media {

void OpenSoundsAndPlayStart(session::Client&) {}
void PlayWarning(session::Client&) {}
void StopAllSounds(session::Client&) {}
void MusicSwitched(session::Client&) {}
void PlayEffect(session::Client& c, const std::string& relPath) {
  // Only the latest requests are kept: a long session asks for thousands.
  std::vector<std::string>& effects = c.media.effects;
  if (effects.size() >= kRecordedEffects) effects.erase(effects.begin());
  effects.push_back(relPath);
}

}  // namespace media
