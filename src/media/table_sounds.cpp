#include "media/table_sounds.h"

#include <cctype>
#include <random>

#include "platform/paths.h"

namespace media {

using platform::SoundResult;
using state::Client;

namespace {

// Sound list entries 1 to 6: the background loop, four sounds that are
// filled and never played, and the prompt.
constexpr const char* kSoundList[7] = {"",
                                       "\\..\\common\\music\\majiang.wav",
                                       "\\..\\common\\music\\dapai.wav",
                                       "\\..\\common\\music\\qupai.wav",
                                       "\\..\\common\\music\\xipai.wav",
                                       "\\..\\common\\music\\zhise.wav",
                                       "\\..\\common\\music\\tishi.wav"};
constexpr int kMusic = 1;
constexpr int kPrompt = 6;

std::string InProgramFolder(const Client& c, const std::string& relPath) {
  return c.services.files.Sound(relPath);
}

// Any device failure turns g_bVoice off; an unreadable file changes nothing.
void Note(Client& c, SoundResult r) {
  if (r == SoundResult::kFailed) c.g_bVoice = false;
}

// Every play is followed by full volume.
void PlayFile(Client& c, const std::string& path, bool loop) {
  platform::SoundDevice* d = c.services.sound;
  if (!d) return;
  Note(c, d->Play(path, loop));
  Note(c, d->Volume(3000));
}

void Stop(Client& c) {
  if (c.services.sound) Note(c, c.services.sound->Stop());
}

bool PlainName(const std::string& part) {
  for (char ch : part)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  return true;
}

// Even chance from the program's random generator.
bool Coin(Client& c) {
  return std::bernoulli_distribution(0.5)(c.media.random);
}

}  // namespace

void OpenSoundsAndPlayStart(Client& c) {
  c.g_bMusic = c.g_bSound = c.g_bVoice = true;
  for (int k = 1; k <= kPrompt; ++k) c.media.soundList[k] = InProgramFolder(c, kSoundList[k]);
  c.media.voiceFolder = InProgramFolder(c, kVoiceFolder);
  c.MainForm.TimerMusic.OnTimer([&c] { TimerMusic_Timer(c); });
  platform::SoundDevice* d = c.services.sound;
  if (!d || !d->Open()) {
    c.g_bVoice = false;
    return;
  }
  Stop(c);
  PlayFile(c, c.media.soundList[kMusic], true);
}

void SoundDeviceMissing(Client& c) {
  c.g_bVoice = false;
}

void PlayWarning(Client& c) {
  PlayFile(c, c.media.soundList[kPrompt], false);
}

void StopAllSounds(Client& c) {
  // The program is ending: the channel stops whatever the switches say.
  Stop(c);
}

void MusicSwitched(Client& c) {
  if (c.g_bMusic) {
    PlayFile(c, c.media.soundList[kMusic], true);
  } else {
    Stop(c);
  }
}

void PlayEffect(Client& c, const std::string& relPath) {
  PlayFile(c, InProgramFolder(c, relPath), false);
}

std::string VoicePrefix(const Client& c, int p) {
  if (p < 0 || p > 3) return {};
  const state::UserInfo& u = c.userinfo[p];
  if (!PlainName(u.voice1) || !PlainName(u.voice2)) return {};
  return std::string(kVoiceFolder) + "v" + u.voice1 + u.voice2 + std::to_string(u.sex) +
         std::to_string(u.voiceNo);
}

void PlayVoice(Client& c, int p, int type) {
  // A special play (types 10-12) speaks with voices on; every other play,
  // a special one with voices off included, gives the ordinary play sound.
  if (type <= 9 || type > 12 || !c.g_bVoice) {
    if (c.g_bSound) PlayEffect(c, std::string(kVoiceFolder) + "sys070.wav");
    return;
  }
  static constexpr const char* kEnd[3] = {"05.wav", "04.wav", "07.wav"};
  const std::string prefix = VoicePrefix(c, p);
  if (c.g_bSound) {
    const char* second = "sys060.wav";
    if (type == 10 && Coin(c)) second = "sys050.wav";
    if (type == 11 && Coin(c)) second = "sys040.wav";
    c.media.pendingSecond = std::string(kVoiceFolder) + second;
    // A name from the server that is no plain name gives no voice; the
    // second sound is the table's own and still comes.
    if (!prefix.empty()) PlayEffect(c, prefix + kEnd[type - 10]);
  }
  c.media.voicePos = p;
  c.MainForm.TimerMusic.SetEnabled(true);
}

void TimerMusic_Timer(Client& c) {
  c.MainForm.TimerMusic.SetEnabled(false);
  if (!c.media.pendingSecond.empty()) PlayEffect(c, c.media.pendingSecond);
}

}  // namespace media
