// The one object that holds all process-wide state of the table client:
// the shared variables of the table under the names the system gives them,
// one state struct per subsystem for what only that subsystem uses, the
// forms, and the platform services, held by interface so that tests can swap
// in doubles. Two Client objects never share anything.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/chat_forms.h"
#include "forms/dialog_forms.h"
#include "forms/main_form.h"
#include "forms/reconnect_form.h"
#include "forms/result_forms.h"
#include "platform/instance.h"
#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/message_boxes.h"
#include "platform/paths.h"
#include "platform/plugin.h"
#include "platform/socket.h"
#include "platform/sound.h"
#include "platform/ui/desktop.h"
#include "rules/combination.h"
#include "rules/hint.h"
#include "rules/legality.h"
#include "state/chat_state.h"
#include "wire/message.h"

namespace state {

using protocol::Msg;

// The services a Client uses. main() passes the real ones, tests doubles.
struct Services {
  platform::Loop* loop = nullptr;
  platform::Socket* socket = nullptr;
  platform::LobbyLink* lobby = nullptr;
  platform::MessageBoxes* messageBoxes = nullptr;
  // The sound channel; nullptr: there is no sound device.
  platform::SoundDevice* sound = nullptr;
  // Loads the prop plug-in from an absolute path (nullptr: not available;
  // *retry set when a later attempt may succeed).
  std::function<std::unique_ptr<platform::PropPlugin>(const std::string& path, std::string* why, bool* retry)>
      loadPlugin;
  // Loads picture resource `id` (nullptr when it is not in the set); the
  // widget keeps its picture then.
  std::function<platform::ui::PicturePtr(int id)> loadPicture;
  // Loads a window design picture by name ("Pic2", "Skin", "ImgClose1" ...).
  std::function<platform::ui::PicturePtr(const std::string& name)> loadDesignPicture;
  // Where the program's files are and where it writes its records (all in
  // the program folder in a build tree).
  platform::ProgramFiles files;
  // The per-user folder holding the single-instance lock.
  std::string runtimeFolder;
  // Screen size in pixels (TARNEL_SCREEN, the display, or 1024 x 768).
  platform::ui::Size screen{1024, 768};
  // The main tick runs every 50 ms even when none of its steps has anything
  // to do (TARNEL_TICK_ALWAYS=1); otherwise the loop sleeps through such
  // ticks and catches their counters up.
  bool tickAlwaysOn = false;
};

// One held card (from the card model): the server's code and the index of
// the card picture that shows it (-1 for none).
struct CardEntry {
  uint32_t code = 0;
  int pic = -1;
};

// custom(p): the game record of display position p.
struct CustomRecord {
  std::string name;
  uint8_t seat = 0;
  int16_t handLeft = 0;
  int16_t handTop = 0;
  std::array<CardEntry, 14> card{};
  int16_t cardNum = 0;
};

// userinfo(p): the player information the server sent for position p.
struct UserInfo {
  std::string account;
  std::string nickname;
  std::string face;
  uint8_t sex = 0;
  std::string title;
  double valueA = 0, valueB = 0;
  double gold = 0;
  double valueC = 0;
  std::string levelName;
  double valueD = 0, valueE = 0, valueF = 0;
  int32_t info1 = 0, info2 = 0;
  int32_t winCount = 0, loseCount = 0;
  std::string groupText;
  std::string voice1, voice2;
  uint8_t voiceNo = 0;
  double valueG = 0;
};

// Rings, framing and the proxy buffer: only the session subsystem uses them.
struct SessionState {
  static constexpr int kRingSize = 34816;  // 128 messages
  std::array<uint8_t, kRingSize> RecvBuf{};
  int RecvWrite = 0;
  int RecvRead = 0;
  std::array<uint8_t, kRingSize> SendBuf{};
  int SendWrite = 0;
  int SendRead = 0;
  Msg RecvMsg{};
  std::array<uint8_t, 1024> ProxyBuf{};
  int ProxyPos = 0;
  int ProxyRead = 0;
  uint8_t ProxyStep = 0;
  // ConnectToSock5Server is waiting for the proxy connection (events run
  // meanwhile; the reconnect timer must not start a second attempt inside).
  bool proxyWaiting = false;
  // Messages refused because the send ring already held 127.
  int sendOverflows = 0;
  // Receive checks that have put a departure back while the results arrive.
  int departureWaitChecks = 0;
  // The login message (rewritten into the reconnect message by Reconnect).
  Msg LoginMsg{};
  // Reconnect attempts and the reconnect dialog's countdown.
  int reconnectAttempts = 0;
  int reconnectCountdown = 0;
  // Time of day (seconds) of the call clock's last step.
  double callClockLast = 0;
  // The lobby's window messages reach the table through this endpoint.
  std::unique_ptr<platform::LobbyListener> wndProcListener;
  bool wndProcInstalled = false;
  std::unique_ptr<platform::InstanceLock> instanceLock;
};

// Card-play tables of the deal and play handlers, cleared before each game.
struct PlayState {
  // Card pictures shown on the table per position: entries 0-26, count at 27.
  std::array<std::array<int16_t, 28>, 4> TablePic{};
  std::array<std::array<int16_t, 28>, 4> TablePicOld{};
  // Wild-card frame indexes per position: five entries, count at 5.
  std::array<std::array<int16_t, 6>, 4> WildFrame{};
  int g_nMultiple = 1;
  std::array<int, 4> g_PlayBase{};  // entries 1-3 used
  bool g_bFirstPass = true;
  int g_nSpeakPos = 0;
  int g_nPicNext = 0;
  int g_nAceShown = 0;
  uint32_t g_LastDealt = 0;
  std::array<bool, 2> g_jiaoPaiHover{};
  std::array<bool, 6> g_OperationHover{};
  int g_nHintScan = -1;  // hint-scan marker
  // g_TableType, g_TableCount, g_TableCards: the combination on the table.
  rules::TableCombo table;
  // g_Reading and g_ReadingNum (readings.num) of the last classification.
  rules::Readings readings;
  // g_Hint, g_HintNum, g_HintIndex, g_bHintReady of the local turn.
  rules::Hints hints;
  bool g_bMyTurn = false;  // the right mouse button plays
  int g_nRaised = 0;       // selection counter
  bool g_bSortToggle = false;
  bool g_bPrevTrickReady = false;
};

// The prop plug-in and the state around it.
struct PropsState {
  std::unique_ptr<platform::PropPlugin> plugin;
  bool g_bPropReady = false;       // Initdll has answered True
  bool endShowRunning = false;     // the plug-in's end show after the results
  bool deferredExit = false;       // exit waits for the end show
  bool resultInfoArrived = false;  // type 46 seen while active (results announced)
  std::array<bool, 2> bankFlags{};
  bool bankHover = false;
  std::string lastError;
  // The chest game's results per display position (GetScoreInfo): the text
  // the settlement lists (pieces joined by "|") and the gold won, which the
  // settlement adds to a winner's result.
  std::array<std::string, 4> resultTexts{};
  std::array<double, 4> amounts{};
  std::array<std::string, 4> titles{};
  std::array<std::string, 4> items{};

  // GetSendBuff's picture reference, kept from call to call.
  uint64_t sendPicture = 0;
  // The prop caption's time-out (TimerProp).
  bool captionShowing = false;
  int16_t captionTicks = 0;
  int16_t captionCount = 0;

  // The chest layout from GetBaoInfo and its two pictures.
  platform::PropChestLayout layout;
  platform::ui::PicturePtr closedPicture;
  platform::ui::PicturePtr openPicture;
  int chestImages = 0;  // ImgProp elements loaded besides element 0

  // The chest show.
  std::array<int16_t, 4> chosen{-1, -1, -1, -1};
  bool chestOpened = false;
  bool countdownRunning = false;
  int countdownTicks = 0;
  int16_t secondsLeft = 0;
  bool countUpRunning = false;
  // The final caption stands for a while before the settlement opens over
  // it: its own one-shot timer, so that a caption the plug-in queues
  // meanwhile (TimerProp) neither cuts nor stretches the wait.
  bool settlementHeld = false;
  std::unique_ptr<platform::Timer> holdTimer;
  int16_t step = 0;
  int16_t steps = 0;
  std::array<std::string, 4> names{};
  std::array<float, 4> increments{};
  std::array<double, 4> running{};
  int widestName = 0;
  int digits = 0;
  // Uniform in [0, 1): the chest picked for a player; tests replace it.
  std::function<double()> random;
};

// Sounds: the sound list filled at start (entries 1 to 6, program folder
// included), the voice folder, and the special play's delayed second sound.
struct MediaState {
  std::array<std::string, 7> soundList{};
  std::string voiceFolder;
  std::string pendingSecond;  // played by TimerMusic; empty: nothing
  int voicePos = 0;           // display position of the latest special play
  std::mt19937 random{std::random_device{}()};
};

// Settlement store (the settlement issue owns its display).
struct ResultsState {
  std::array<Msg, 4> records{};
  int count = 0;
  int g_nGameCount = 0;
  std::array<double, 4> g_TotalScore{};
  std::array<results::ScoreHeadRecord, 4> ScoreHead{};
  // What each game wrote to the records file, kept while the player stays
  // at the table: shown again when the file could not be written or read.
  // One packed text a game, its values only (results/records.cpp): a
  // sitting adds a game after another, and a map of a hundred small strings
  // would cost several times the text it holds.
  std::map<int, std::string> savedGames;
};

// Table buttons and panels.
struct TableUiState {
  std::array<bool, 9> g_AnNiuHover{};
  bool g_bFirstStart = true;
  bool imgword1Hover = false, imgword2Hover = false;
  bool frameHover = false;
  int shuffleStep = 0;
  int g_nBlinkCount = 0;  // blink steps of AnNiu(1) left
  int spectators = 0;
  bool webView1Failed = false;  // a navigation error hides WebBrowser1 for good
  bool frameDrawn = false;
  bool g_bChatFocus = false;
  // Keyboard play: the hand entry under the focus mark, and the mark (made
  // on the first arrow key).
  int keyFocus = -1;
  platform::ui::Label* keyFocusMark = nullptr;
};

struct Client {
  explicit Client(Services services);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // ---- Services ------------------------------------------------------------
  Services services;
  platform::Loop& loop;
  platform::Socket& Winsock1;
  platform::LobbyLink& lobby;
  platform::MessageBoxes& messageBoxes;
  platform::ui::Desktop desktop;

  // ---- Launch fields -------------------------------------------------------
  std::string commandLine;
  std::string g_strUser, g_strPass;
  std::string g_strServerIP;
  // Ports are unsigned: a 16-bit signed field would refuse every port above
  // 32767, which includes every port the system hands out on its own.
  uint16_t g_nServerPort = 0;
  std::string roomName;
  int16_t g_nProxyType = 0;
  std::string g_strProxyIP;
  uint16_t g_nProxyPort = 0;
  std::string g_strProxyUser, g_strProxyPass;
  uint8_t proxyUserLen = 0, proxyPassLen = 0;
  bool g_bHallMode = false;
  std::string g_strHallTitle;
  std::string g_strTableCaption;
  int16_t Prop_swicth = 0;
  int16_t g_nPropParam = 0;
  bool g_bWatch = false;

  // ---- Per-position records ------------------------------------------------
  std::array<CustomRecord, 4> custom{};
  std::array<UserInfo, 4> userinfo{};

  // ---- Wealth factor ---------------------------------------------------------
  int32_t isWealthMutiple = 0;
  std::array<int32_t, 4> g_nWealth{};
  std::string g_strWealthText;

  // ---- Session state ---------------------------------------------------------
  bool g_bLoginSent = false;
  bool g_bSeated = false;
  bool g_bCanReconnect = false;
  bool g_bReconnected = false;
  bool g_bInGame = false;
  bool g_bTimeLimit = false;
  int g_bPlayed = 0;
  bool g_bNewGame = false;
  bool g_bSettling = false;
  bool g_bResultPending = false;
  int16_t g_nJoinCount = 0;
  int16_t g_nInfoCount = 0;
  uint32_t g_nGameNo = 0;
  int32_t g_nIdleTicks = 0;
  std::array<uint8_t, 2> g_Token{};
  bool g_bSockReady = false;

  // ---- Main tick flags and counters -------------------------------------------
  bool Send_Flag = false;
  bool Recv_Flag = false;
  bool Login_Flag = false;
  bool Blink_Flag = false;
  bool Disconnect_Flag = false;
  bool Clock_Flag = false;
  bool Ready_Flag = false;
  std::array<int16_t, 8> tickCount{};
  // Main ticks the loop slept through (their counters caught up instead).
  int64_t ticksSkipped = 0;

  // ---- Table state -------------------------------------------------------------
  bool g_bReady = false;
  bool g_bTableCleared = false;
  bool g_bQuit = false;
  std::array<int16_t, 9> g_AnNiuState{};
  int16_t g_nClock = 0;
  bool g_bCallClock = false;
  int16_t g_nPlayTime = 10;
  int16_t g_nTimeoutLimit = 0;
  int16_t g_nTimeouts = 0;
  bool g_bTurnActive = false;
  bool g_bLeading = false;
  bool g_bCanPlay = false;
  bool g_bAwayByKey = false;
  bool g_bAway = false;
  bool g_bBossKey = false;
  bool g_bShuffle = false;
  bool g_bShuffling = false;
  bool g_bShuffleAnim = false;
  std::string g_strAdName;
  std::string g_strShufflePage;
  bool g_bHoldSmoke = false;
  bool g_bHoldSmoke2 = false;
  Msg SmokeMsg{};
  Msg SmokeMsg2{};
  int16_t g_CardTop = 0;

  // ---- Layout, media, props ----------------------------------------------------
  float g_ScaleX = 1.0f;
  float g_ScaleY = 1.0f;
  bool g_bMusic = false;
  bool g_bSound = false;
  bool g_bVoice = true;
  bool g_bBackPic = false;  // the alternative table background (settings switch 3)
  int16_t Prop_GameDllState = 0;

  // ---- Chat text pending for the next chat message ------------------------------
  std::string g_strChatText;

  // ---- Subsystem state -----------------------------------------------------------
  SessionState session;
  PlayState play;
  PropsState props;
  ResultsState results;
  TableUiState tableUi;
  MediaState media;
  chat::ChatState chat;

  // ---- Forms ---------------------------------------------------------------------
  table::MainForm MainForm;
  results::ScoreForm Score;
  results::HeroForm Hero;
  chat::TalkForm Talk;
  chat::HuifuForm huifu;
  dialogs::FrmExitForm frmExit;
  dialogs::FrmOtherExitForm frmOtherExit;
  dialogs::FrmSelectForm frmSelect;
  dialogs::ChuPaiForm ChuPai;
  dialogs::VosSetForm VosSet;
  dialogs::RuleForm rule;
  dialogs::InformationForm Information;
  dialogs::FrmReconnectForm frmReconnect;
};

// Scales a design coordinate by the layout scale, rounded to the nearest pixel.
int ScaleX(const Client& c, double v);
int ScaleY(const Client& c, double v);

}  // namespace state
