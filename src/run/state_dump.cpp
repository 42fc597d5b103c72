/*
 * Builds the JSON state answer from the Client. It holds session and tick flags, the send ring's
 * fill, table and play state under their g_ names, wealth and launch settings, then one object per
 * custom record and one per userinfo record. Every text field passes through Utf8 and the held
 * messages through Hex, so the result carries only UTF-8 shaped strings. The password field is
 * never read.
 */
#include "run/state_dump.h"

#include "session/rings.h"

namespace run {

namespace {
// Texts from the wire may hold bytes that are not UTF-8; the dump replaces them.
std::string Utf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A continuation byte or any higher lead gets 0 and is refused.
    int len = ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : (ch >> 3) == 30 ? 4 : 0;
    // A sequence must fit in the text, and every following byte must have the form 10xxxxxx.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      // A refused byte becomes one replacement sequence, and reading resumes at the next byte.
      // "A\xC3" therefore ends as 'A' plus one replacement, since the two-byte sequence does not
      // fit.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// A held 272-byte message as lower-case hex, two digits a byte.
std::string Hex(const Msg& m) {
  // The high nibble comes first, so byte 0xA5 gives "a5" and the result has twice as many
  // characters as the message has bytes.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(m.size() * 2);
  for (uint8_t b : m) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
}  // namespace

nlohmann::json StateJson(const Client& c) {
  using nlohmann::json;
  json j;
  // "ok" is always true; the function has no failure path.
  j["ok"] = true;
  // Session state.
  j["g_bLoginSent"] = c.g_bLoginSent;
  j["g_bSeated"] = c.g_bSeated;
  j["g_bCanReconnect"] = c.g_bCanReconnect;
  j["g_bReconnected"] = c.g_bReconnected;
  j["g_bInGame"] = c.g_bInGame;
  j["g_bTimeLimit"] = c.g_bTimeLimit;
  j["g_bPlayed"] = c.g_bPlayed;
  j["g_bNewGame"] = c.g_bNewGame;
  j["g_bSettling"] = c.g_bSettling;
  j["g_bResultPending"] = c.g_bResultPending;
  j["g_nJoinCount"] = c.g_nJoinCount;
  j["g_nInfoCount"] = c.g_nInfoCount;
  j["g_nGameNo"] = c.g_nGameNo;
  j["g_nIdleTicks"] = c.g_nIdleTicks;
  j["g_Token"] = json::array({c.g_Token[0], c.g_Token[1]});
  j["g_bWatch"] = c.g_bWatch;
  j["g_bSockReady"] = c.g_bSockReady;
  // Tick flags and counters.
  j["Send_Flag"] = c.Send_Flag;
  j["Recv_Flag"] = c.Recv_Flag;
  j["Login_Flag"] = c.Login_Flag;
  j["Blink_Flag"] = c.Blink_Flag;
  j["Disconnect_Flag"] = c.Disconnect_Flag;
  j["Clock_Flag"] = c.Clock_Flag;
  j["Ready_Flag"] = c.Ready_Flag;
  // The counter array becomes a JSON array in index order.
  j["tickCount"] = c.tickCount;
  // The send ring: bytes waiting for the pump, messages refused while full.
  j["sendHeld"] = session::SendHeld(c);
  j["sendOverflows"] = c.session.sendOverflows;
  // Table state.
  j["g_bReady"] = c.g_bReady;
  j["g_bTableCleared"] = c.g_bTableCleared;
  j["g_bQuit"] = c.g_bQuit;
  j["g_AnNiuState"] = c.g_AnNiuState;
  j["g_nClock"] = c.g_nClock;
  j["g_bCallClock"] = c.g_bCallClock;
  j["g_nPlayTime"] = c.g_nPlayTime;
  j["g_nTimeoutLimit"] = c.g_nTimeoutLimit;
  j["g_nTimeouts"] = c.g_nTimeouts;
  j["g_bTurnActive"] = c.g_bTurnActive;
  j["g_bAwayByKey"] = c.g_bAwayByKey;
  j["g_bAway"] = c.g_bAway;
  j["g_bBossKey"] = c.g_bBossKey;
  j["g_bShuffle"] = c.g_bShuffle;
  j["g_bShuffling"] = c.g_bShuffling;
  j["g_bShuffleAnim"] = c.g_bShuffleAnim;
  // nlohmann's dump throws on strings that are not UTF-8 by default, which is why wire texts go
  // through Utf8 first.
  j["g_strAdName"] = Utf8(c.g_strAdName);
  j["g_strShufflePage"] = Utf8(c.g_strShufflePage);
  j["g_bHoldSmoke"] = c.g_bHoldSmoke;
  j["g_bHoldSmoke2"] = c.g_bHoldSmoke2;
  j["SmokeMsg"] = Hex(c.SmokeMsg);
  j["SmokeMsg2"] = Hex(c.SmokeMsg2);
  j["g_CardTop"] = c.g_CardTop;
  // Card play.
  j["g_bLeading"] = c.g_bLeading;
  j["g_bCanPlay"] = c.g_bCanPlay;
  j["g_bMyTurn"] = c.play.g_bMyTurn;
  // Play fields live under c.play but keep their g_ names in the dump.
  j["g_TableType"] = c.play.table.type;
  j["g_TableCount"] = c.play.table.count;
  j["g_nMultiple"] = c.play.g_nMultiple;
  j["g_ReadingNum"] = c.play.readings.num;
  j["g_nAceShown"] = c.play.g_nAceShown;
  j["g_bPrevTrickReady"] = c.play.g_bPrevTrickReady;
  j["g_nGameCount"] = c.results.g_nGameCount;
  // Wealth.
  j["isWealthMutiple"] = c.isWealthMutiple;
  j["g_nWealth"] = c.g_nWealth;
  j["g_strWealthText"] = Utf8(c.g_strWealthText);
  // Launch and layout (the password is never dumped).
  j["g_strUser"] = Utf8(c.g_strUser);
  j["g_strServerIP"] = Utf8(c.g_strServerIP);
  j["g_nServerPort"] = c.g_nServerPort;
  j["g_nProxyType"] = c.g_nProxyType;
  j["g_bHallMode"] = c.g_bHallMode;
  j["g_strHallTitle"] = Utf8(c.g_strHallTitle);
  j["g_ScaleX"] = c.g_ScaleX;
  j["g_ScaleY"] = c.g_ScaleY;
  j["g_bMusic"] = c.g_bMusic;
  j["g_bSound"] = c.g_bSound;
  j["g_bVoice"] = c.g_bVoice;
  j["Prop_GameDllState"] = c.Prop_GameDllState;
  j["Prop_swicth"] = c.Prop_swicth;

  json custom = json::array();
  for (const state::CustomRecord& r : c.custom) {
    json cards = json::array();
    // The list holds at most cardNum codes and never more than 14, so a zero or negative count
    // gives an empty list.
    for (int i = 0; i < r.cardNum && i < 14; ++i) cards.push_back(r.card[i].code);
    // Each brace list of name-value pairs becomes a JSON object with those keys.
    custom.push_back({{"name", Utf8(r.name)},
                      {"seat", r.seat},
                      {"cardNum", r.cardNum},
                      {"card", cards},
                      {"handLeft", r.handLeft},
                      {"handTop", r.handTop}});
  }
  j["custom"] = custom;
  json users = json::array();
  // One object per userinfo entry, with strings passed through Utf8 and numbers as stored.
  for (const state::UserInfo& u : c.userinfo) {
    users.push_back({{"account", Utf8(u.account)}, {"nickname", Utf8(u.nickname)},
                     {"face", Utf8(u.face)},       {"sex", u.sex},
                     {"title", Utf8(u.title)},     {"valueA", u.valueA},
                     {"valueB", u.valueB},         {"gold", u.gold},
                     {"valueC", u.valueC},         {"levelName", Utf8(u.levelName)},
                     {"valueD", u.valueD},         {"valueE", u.valueE},
                     {"valueF", u.valueF},         {"info1", u.info1},
                     {"info2", u.info2},           {"winCount", u.winCount},
                     {"loseCount", u.loseCount},   {"groupText", Utf8(u.groupText)},
                     {"voice1", Utf8(u.voice1)},   {"voice2", Utf8(u.voice2)},
                     {"voiceNo", u.voiceNo},       {"valueG", u.valueG}});
  }
  j["userinfo"] = users;
  return j;
}

}  // namespace run
