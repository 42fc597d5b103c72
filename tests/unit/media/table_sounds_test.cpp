// The table's sounds on a recording channel: what plays when, under which
// switch, with the special play's second sound on the virtual clock.
#include "media/table_sounds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/dispatch.h"
#include "run/startup.h"
#include "support/play_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
using platform::RecordingSound;

class TableSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    Dispatch(LoginReply(1));
    for (uint8_t seat : {1, 2, 4, 8}) {
      Player p{.ownSeat = 1, .seat = seat, .account = "p" + std::to_string(seat)};
      p.voice1 = "tn";
      p.voice2 = seat == 4 ? "a" : "b";
      Dispatch(p.Build());
    }
  }
  state::Client& c() { return t.c(); }
  void Dispatch(const Msg& m) {
    ASSERT_FALSE(t.Catch([&] { protocol::Dispatch(c(), m); }).has_value());
  }
  std::string Common(const std::string& rel) const { return t.folder.Path() + "/../common/" + rel; }
  // Seat 4 (display position 2) plays four aces (type 10), the two black
  // aces (12) or a type-11 play.
  void Special(int type, uint8_t actor = 4) {
    Dispatch(PlayBroadcast(actor, 8, 2, {{14, C}, {14, S}}, static_cast<uint8_t>(type)));
  }
  std::vector<RecordingSound::Call> Plays() const {
    std::vector<RecordingSound::Call> out;
    for (const auto& k : t.sound.calls)
      if (k.op == "play") out.push_back(k);
    return out;
  }

  TestClient t;
};

TEST_F(TableSounds, StartUpOpensTheDeviceAndLoopsTheBackgroundAtFullVolume) {
  const std::vector<RecordingSound::Call> expected = {
      {"open", "", false, 0, 1'000'000},
      {"stop", "", false, 0, 1'000'000},
      {"play", Common("music/majiang.wav"), true, 0, 1'000'000},
      {"volume", "", false, 0, 1'000'000}};
  ASSERT_GE(t.sound.calls.size(), expected.size());
  EXPECT_EQ(std::vector<RecordingSound::Call>(t.sound.calls.begin(), t.sound.calls.begin() + 4), expected);
  EXPECT_TRUE(c().g_bMusic && c().g_bSound && c().g_bVoice);
  EXPECT_EQ(c().media.soundList[6], t.folder.Path() + "/../common/music/tishi.wav");
}

TEST_F(TableSounds, NoDeviceTurnsTheVoiceSwitchOffAndPlaysNothing) {
  TestClient u;
  u.sound.refuseOpen = true;
  ASSERT_FALSE(u.Start().has_value());
  EXPECT_FALSE(u.c().g_bVoice);
  EXPECT_TRUE(u.c().g_bMusic && u.c().g_bSound);
  EXPECT_EQ(u.sound.calls.size(), 1u);  // the attempt to open
  EXPECT_EQ(u.sound.playing, "");
}

TEST_F(TableSounds, RaisingACardEndsTheLoopUntilMusicIsSwitchedOnAgain) {
  ASSERT_EQ(t.sound.playing, Common("music/majiang.wav"));
  ASSERT_TRUE(t.sound.looping);
  for (rules::CardCode code : kHand) Dispatch(DealCard(code));
  c().MainForm.cardImage[0][0]->on_mouse_down(platform::ui::button::kLeft, 0, 0, 0);
  EXPECT_EQ(t.sound.playing, Common("pk/sys020.wav"));
  EXPECT_FALSE(t.sound.looping);
  // A whole ready clock and more: the loop does not come back by itself.
  ASSERT_FALSE(t.Ticks(400).has_value());
  for (const auto& k : Plays()) EXPECT_FALSE(k.loop && k.at > 1'000'000) << k.path;
  c().g_bMusic = true;
  media::MusicSwitched(c());
  EXPECT_EQ(t.sound.playing, Common("music/majiang.wav"));
  EXPECT_TRUE(t.sound.looping);
  EXPECT_EQ(t.sound.attenuation, 0);
  c().g_bMusic = false;
  media::MusicSwitched(c());
  EXPECT_EQ(t.sound.playing, "");
}

TEST_F(TableSounds, VolumeOutsideItsRangeChangesNothing) {
  platform::SoundDevice& d = t.sound;
  const size_t before = t.sound.calls.size();
  EXPECT_EQ(d.Volume(3001), platform::SoundResult::kDone);
  EXPECT_EQ(d.Volume(-1), platform::SoundResult::kDone);
  EXPECT_EQ(t.sound.calls.size(), before);
  d.Volume(0);
  EXPECT_EQ(t.sound.attenuation, -3000);
  d.Volume(3000);
  EXPECT_EQ(t.sound.attenuation, 0);
  EXPECT_FLOAT_EQ(platform::SoundDevice::Gain(-3000), 0.031622777f);  // -30 dB
  EXPECT_FLOAT_EQ(platform::SoundDevice::Gain(0), 1.0f);
}

TEST_F(TableSounds, SpecialPlayGivesTheVoiceAtOnceAndTheSecondSound500MsLater) {
  const struct {
    int type;
    const char* voice;
    std::set<std::string> seconds;
  } cases[] = {{10, "qevra/vtna1005.wav", {"qevra/sys060.wav", "qevra/sys050.wav"}},
               {11, "qevra/vtna1004.wav", {"qevra/sys060.wav", "qevra/sys040.wav"}},
               {12, "qevra/vtna1007.wav", {"qevra/sys060.wav"}}};
  for (const auto& k : cases) {
    std::set<std::string> seen;
    // The even choice: forty plays give both sounds (all but certainly).
    for (int n = 0; n < 40; ++n) {
      t.sound.calls.clear();
      Special(k.type);
      ASSERT_FALSE(t.Advance(1000).has_value());
      const auto plays = Plays();
      ASSERT_EQ(plays.size(), 2u) << k.type;
      EXPECT_EQ(plays[0].path, Common(k.voice));
      EXPECT_EQ(plays[1].at - plays[0].at, 500);
      EXPECT_FALSE(plays[0].loop || plays[1].loop);
      seen.insert(plays[1].path.substr(Common("").size()));
      // The second sound cuts the voice, which is longer than 500 ms.
      EXPECT_EQ(t.sound.playing, plays[1].path);
    }
    EXPECT_EQ(seen, k.seconds) << k.type;
  }
  EXPECT_EQ(c().media.voicePos, 2);
}

// A play of type above 9 gives the player's special voice while voices are
// on; every other play (a special one with voices off included) gives the
// ordinary play sound while sound effects are on. Only the special voice
// schedules the second sound.
TEST_F(TableSounds, APlayGivesItsVoiceOrTheOrdinaryPlaySound) {
  const std::string ordinary = Common("qevra/sys070.wav");
  const struct {
    int type;
    const char* voice;
    std::set<std::string> seconds;
  } types[] = {{1, "", {}},
               {10, "qevra/vtna1005.wav", {"qevra/sys060.wav", "qevra/sys050.wav"}},
               {11, "qevra/vtna1004.wav", {"qevra/sys060.wav", "qevra/sys040.wav"}},
               {12, "qevra/vtna1007.wav", {"qevra/sys060.wav"}}};
  for (const auto& k : types) {
    for (bool voice : {true, false}) {
      for (bool sound : {true, false}) {
        SCOPED_TRACE("type " + std::to_string(k.type) + (voice ? " voices on" : " voices off") +
                     (sound ? " sound on" : " sound off"));
        c().g_bVoice = voice;
        c().g_bSound = sound;
        c().media.pendingSecond.clear();  // no second sound chosen before
        t.sound.calls.clear();
        if (k.type == 1)
          Dispatch(PlayBroadcast(4, 8, 2, {{9, S}}, 1));
        else
          Special(k.type);
        const bool scheduled = c().MainForm.TimerMusic.Enabled();
        ASSERT_FALSE(t.Advance(1000).has_value());
        const std::vector<std::string> played = t.sound.Played();
        const bool special = k.type > 9 && voice;
        EXPECT_EQ(scheduled, special);
        if (!sound) {
          EXPECT_TRUE(played.empty());
        } else if (!special) {
          EXPECT_EQ(played, std::vector<std::string>{ordinary});
        } else {
          ASSERT_EQ(played.size(), 2u);
          EXPECT_EQ(played[0], Common(k.voice));
          EXPECT_EQ(k.seconds.count(played[1].substr(Common("").size())), 1u) << played[1];
        }
      }
    }
  }
}

TEST_F(TableSounds, SwitchesGateTheirSounds) {
  // Sound effects off: no voice now, but the timer still plays the second
  // sound chosen at the earlier special play (none before any).
  c().g_bSound = false;
  Special(12);
  ASSERT_FALSE(t.Advance(1000).has_value());
  EXPECT_TRUE(Plays().size() == 1u) << "only the start-up loop";
  c().g_bSound = true;
  Special(11);
  ASSERT_FALSE(t.Advance(1000).has_value());
  const std::string chosen = t.sound.LastPlayed();
  c().g_bSound = false;
  t.sound.calls.clear();
  Special(10);
  Dispatch(PlayBroadcast(8, 1, 2, {{9, S}}, 1));  // an ordinary play: nothing either
  ASSERT_FALSE(t.Advance(1000).has_value());
  EXPECT_EQ(t.sound.Played(), std::vector<std::string>{chosen});

  // The clock's prompt needs g_bVoice: the turn clock counts 7 down to 0.
  auto prompts = [&] {
    int n = 0;
    for (const auto& p : t.sound.Played()) n += p == Common("music/tishi.wav");
    return n;
  };
  for (bool voice : {true, false}) {
    c().g_bVoice = voice;
    t.sound.calls.clear();
    c().Clock_Flag = true;
    c().g_nClock = 7;
    ASSERT_FALSE(t.Ticks(20 * 8).has_value());
    EXPECT_EQ(prompts(), voice ? 6 : 0) << voice;  // at 5, 4, 3, 2, 1 and 0
  }
  // The ready clock turns red below 6 but gives no prompt.
  c().g_bVoice = true;
  t.sound.calls.clear();
  c().Ready_Flag = true;
  c().g_nClock = 7;
  ASSERT_FALSE(t.Ticks(20 * 7).has_value());
  EXPECT_EQ(c().g_nClock, 0);
  EXPECT_EQ(prompts(), 0);
}

TEST_F(TableSounds, VoiceNamesFromTheServerMustBePlainNames) {
  c().userinfo[2].voice1 = "../x";
  t.sound.calls.clear();
  Special(12);
  ASSERT_FALSE(t.Advance(1000).has_value());
  // No voice; the table's own second sound still comes.
  EXPECT_EQ(t.sound.Played(), std::vector<std::string>{Common("qevra/sys060.wav")});
  c().userinfo[2].voice1 = "tn";
  EXPECT_EQ(media::VoicePrefix(c(), 2), "\\..\\common\\qevra\\vtna10");
  EXPECT_EQ(media::VoicePrefix(c(), 4), "");
}

TEST_F(TableSounds, DeviceFailureTurnsTheVoiceSwitchOffAndAMissingFileChangesNothing) {
  t.sound.unreadable.insert(Common("pk/sys150.wav"));
  media::PlayEffect(c(), "\\..\\common\\pk\\sys150.wav");
  EXPECT_TRUE(c().g_bVoice);
  EXPECT_EQ(t.sound.playing, "");  // the loop went all the same
  t.sound.failing = true;
  media::PlayEffect(c(), "\\..\\common\\pk\\sys121.wav");
  EXPECT_FALSE(c().g_bVoice);
  EXPECT_FALSE(t.sound.IsOpen());
  // The effects switch is untouched: the card sounds still ask (to no device).
  EXPECT_TRUE(c().g_bSound);
}

TEST_F(TableSounds, ClosingTheTableStopsTheSound) {
  t.sound.calls.clear();
  EXPECT_EQ(t.Catch([&] { run::Form_Unload(c()); }), 0);
  ASSERT_FALSE(t.sound.calls.empty());
  EXPECT_EQ(t.sound.calls[0].op, "stop");
  EXPECT_EQ(t.sound.playing, "");
}

}  // namespace
