/*
 * Builds a game's settlement from the four result records in c.results.records. ShowSettlement
 * runs numbered steps, each wrapped in Step, so a failure skips only that step. For every received
 * record it maps the seat mask to a position, reveals the hands of the other players, appends
 * PlayerLines and the final-score lines to Score.State, and updates wealth, level and cash. Then
 * the chest texts are listed and padded, the game counter goes up, and the window, ready clock,
 * sound and animation follow; SaveGameRecord stores the window under the new game number. Chest
 * amounts are read in step 4 and cleared in step 5, so that order matters.
 */
#include "results/settlement.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <vector>

#include "media/table_animations.h"
#include "media/table_sounds.h"
#include "platform/end_program.h"
#include "platform/text.h"
#include "props/prop_gate.h"
#include "results/records.h"
#include "rules/card.h"
#include "table/card_view.h"
#include "table/pictures.h"
#include "table/seats.h"

namespace results {

using protocol::Msg;
using state::Client;
namespace ui = platform::ui;

namespace {

// The settlement's resume-on-error rule: a failing step is skipped and the
// next one runs. Only the end of the program goes through.
template <typename Fn>
void Step(Fn&& fn) {
  platform::ResumeStep(std::forward<Fn>(fn));
}

// Every amount shown goes through protocol::FormatAmount; the callers write the sign, since the
// amount fields hold magnitudes.
std::string Amount(double v) {
  return protocol::FormatAmount(v);
}

// Bytes 116-135 of the first record: NUL bytes read as spaces, GBK, both
// ends trimmed of spaces.
std::string Banner(const Msg& rec) {
  // Copies exactly kBannerSize bytes, so embedded NULs do not cut the text short; turning them
  // into spaces lets the trim below remove the padding, and a banner of nothing but padding
  // becomes an empty string.
  std::string raw(reinterpret_cast<const char*>(rec.data()) + record::kBanner, record::kBannerSize);
  std::replace(raw.begin(), raw.end(), '\0', ' ');
  std::string text = platform::GbkToUtf8(raw);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // Example: "  abc " gives first = 2 and last = 4, so substr(2, 3) is "abc".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int32_t Stake(const Msg& rec) {
  // The field is read unsigned and then cast to int32_t, so a value with the top bit set shows as
  // a negative stake.
  return static_cast<int32_t>(protocol::ReadU32BE(rec, record::kStake));
}

// The picture an entry of a revealed hand shows: the one the deal gave it,
// or picture j where the deal gave none.
int EntryPicture(state::CardEntry& e, int j) {
  // The fallback is written back into the entry, so later lookups of this entry use the same
  // picture; valid pictures are 0..13.
  if (e.pic < 0 || e.pic > 13) e.pic = j;
  return e.pic;
}

// SortHand(p, n, 0) for a hand revealed at the settlement: highest card
// first, every card redrawn face up at the position's anchor, each in front
// of the one before.
void SortRevealedHand(Client& c, int p, int n) {
  state::CustomRecord& rec = c.custom[p];
  std::vector<rules::CardCode> codes;
  for (int j = 0; j < n; ++j) codes.push_back(static_cast<rules::CardCode>(rec.card[j].code));
  // Sorts by rules::SortKeyOf, highest key first; the loop below writes the sorted codes back into
  // the entries.
  rules::SortHand(std::span<rules::CardCode>(codes));
  const double s = c.g_ScaleX;
  const double width = c.MainForm.cardImage[p][0]->Width();
  for (int j = 0; j < n; ++j) {
    rec.card[j].code = static_cast<uint32_t>(codes[j]);
    const int pic = EntryPicture(rec.card[j], j);
    table::ShowCard(c, p, pic, rules::FaceOf(codes[j]));
    ui::Image* img = c.MainForm.cardImage[p][pic];
    // Centres the fan on handLeft: for n = 11 and s = 1 the first card starts at handLeft - 144 +
    // 40 = handLeft - 104, and each later card sits 0.22 card widths further right.
    const double left = rec.handLeft - (0.11 * n + 0.39) * 90 * s + 40 * s + 0.22 * j * width;
    img->Move(static_cast<int>(std::lround(left)), rec.handTop);
    img->SetVisible(true);
    img->ZOrder(0);
  }
}

// Step 4.2: the remaining cards of the player at position p (1-3) face up.
void RevealHand(Client& c, int p, const Msg& rec) {
  table::MainForm& f = c.MainForm;
  for (int e = 0; e < 14; ++e) {
    const int pic = c.play.TablePic[p][e];
    // Hides the pictures the hand was shown with during play; TablePic entries outside 0..13 are
    // skipped.
    if (pic >= 0 && pic < 14) f.cardImage[p][pic]->SetVisible(false);
  }
  // A hand record holds 14 cards; the record carries at most 11.
  const int n = std::min<int>(rec[record::kCardCount], record::kMaxCards);
  state::CustomRecord& hand = c.custom[p];
  hand.cardNum = static_cast<int16_t>(n);
  for (int j = 0; j < n; ++j) {
    const uint32_t code = protocol::ReadU32LE(rec, record::kCards + 4 * j);
    hand.card[j].code = code;
    table::ShowCard(c, p, j, rules::FaceOf(static_cast<rules::CardCode>(code)));
    ui::Image* img = f.cardImage[p][EntryPicture(hand.card[j], j)];
    // Keeps the current position but sets the scaled 86 x 118 size with stretching;
    // SortRevealedHand then moves each card to its place.
    img->Move(img->Left(), img->Top(), state::ScaleX(c, 86), state::ScaleY(c, 118));
    img->SetStretch(true);
    img->SetVisible(true);
    img->ZOrder(0);
  }
  // With n = 0 the old pictures stay hidden and nothing is sorted.
  if (n >= 1) SortRevealedHand(c, p, n);
}

// Step 4.3: the settlement lines of one player.
std::vector<std::string> PlayerLines(const Client& c, int p, const Msg& rec) {
  std::vector<std::string> lines;
  auto add = [&lines](std::string s) { lines.push_back(std::move(s)); };
  // Space-only entries are spacer rows. The black-ace, one-against-three, catch-two and capped
  // parts each add exactly one line whichever branch runs; a capped line that does not apply is an
  // empty string.
  add("          ");
  switch (rec[record::kRank]) {
    case 1:
      add("名次：第一名");
      add("          ");
      break;
    case 2:
      add("名次：第二名");
      add("          ");
      break;
    case 3:
      add("名次：第三名");
      add("    ");
      break;
    case 4:
      add("名次：第四名");
      add("    ");
      break;
    default:
      break;
  }
  if (rec[record::kDraw] == 1) {
    add("   平局    ");
    add("    ");
  }
  // Both black-ace bytes carry a seat mask in their low four bits: a player holding both gets 双黑A,
  // a player holding one gets 黑A方, and a player holding neither gets a spacer.
  const int a = table::Position(c, rec[record::kBlackAce1] & 0x0F);
  const int b = table::Position(c, rec[record::kBlackAce2] & 0x0F);
  if (p == a && p == b) {
    add("双黑A");
  } else if (p != a && p != b) {
    add("    ");
  } else {
    add("黑A方");
  }
  add("    ");
  if (rec[record::kShowCards] != 0) add("亮牌： ×" + std::to_string(rec[record::kShowCards]) + "倍");
  if (rec[record::kOneAgainstThree] != 0)
    add("一打三： ×" + std::to_string(rec[record::kOneAgainstThree]) + "倍");
  else
    add("    ");
  if (rec[record::kCatchTwo] != 0)
    add("捉两家： ×" + std::to_string(rec[record::kCatchTwo]) + "倍");
  else
    add("    ");
  add("    ");
  // The subtotal and wealth-multiplier lines appear only when isWealthMutiple is set. Sign byte 1
  // prints the plain amount, 2 prints a minus, and any other value prints 小计：0 without the amount.
  if (c.isWealthMutiple != 0) {
    const std::string subtotal = Amount(protocol::ReadAmountLE(rec, record::kSubtotal));
    switch (rec[record::kSubtotalSign]) {
      case 1:
        add("小计： " + subtotal + "金币");
        break;
      case 2:
        add("小计：-" + subtotal + "金币");
        break;
      default:
        add("小计：0");
        break;
    }
    add("财富加倍 ×" + c.g_strWealthText);
  }
  add(rec[record::kCapped] == 1 ? "封顶" : "");
  const double total = protocol::ReadAmountLE(rec, record::kTotal);
  // The total is a magnitude: result 1 prints it plain; any other result prints "- " before a
  // non-zero amount and a single space before zero.
  if (rec[record::kResult] == 1)
    add("总分：" + Amount(total) + "金币");
  else if (total != 0)
    add("总分：- " + Amount(total) + "金币");
  else
    add("总分： " + Amount(total) + "金币");
  add("---------------");
  return lines;
}

void AddLines(ui::ListBox* list, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) list->AddItem(l);
}

// Steps 4.4 to 4.7 for the player at position p.
void SettlePlayer(Client& c, int p, const Msg& rec, const std::string& banner) {
  // State(p) takes the detail lines and State(p + 4) the one-line result of position p.
  ui::ListBox* detail = c.Score.State[p];
  ui::ListBox* result = c.Score.State[p + 4];
  const uint8_t outcome = rec[record::kResult];
  double v = protocol::ReadAmountLE(rec, record::kFinal);
  // On a win this step adds the chest amount to v, and the wealth step below reads that same v, so
  // the chest amount reaches the shown result, the Grade row, the running total and the gold.
  Step([&] {
    if (outcome == 1) {
      AddLines(detail, {"", banner, "", "最终分: " + Amount(v) + "金币"});
      // The chest's gold counts in the result, the record and the wealth,
      // not in the final score line.
      v += c.props.amounts[p];
      result->AddItem("  " + Amount(v) + "金币");
      c.Hero.Grade[p]->AddItem(Amount(v));
      c.results.g_TotalScore[p] += v;
    } else if (v != 0) {
      detail->AddItem("最终分: -" + Amount(v) + "金币");
      result->AddItem("  -" + Amount(v) + "金币");
      c.Hero.Grade[p]->AddItem("-" + Amount(v));
      c.results.g_TotalScore[p] -= v;
    } else {
      detail->AddItem("最终分: " + Amount(v) + "金币");
      result->AddItem("  " + Amount(v) + "金币");
      c.Hero.Grade[p]->AddItem(Amount(v));
    }
    // sunScore shows the running total over all games this client settled at the table.
    c.Hero.sunScore[p]->SetCaption(Amount(c.results.g_TotalScore[p]));
  });
  Step([&] {
    state::UserInfo& u = c.userinfo[p];
    if (outcome == 1) {
      ++u.winCount;
      u.gold += v;
    } else if (outcome == 2) {
      ++u.loseCount;
      u.gold -= v;
    }
    // Gold never goes below zero; an outcome other than 1 or 2 changes neither the counts nor the
    // gold.
    if (u.gold < 0) u.gold = 0;
  });
  Step([&] {
    const std::string title = LevelTitle(rec[record::kLevel]);
    if (title.empty()) return;
    c.MainForm.Level[p]->SetCaption(title);
    c.MainForm.Level[p]->ZOrder(0);
  });
  Step([&] {
    // Cash shows the gold as the wealth step left it.
    c.MainForm.Cash[p]->SetCaption(Amount(c.userinfo[p].gold) +
                                   (rec[record::kCurrency] == 1 ? "金条" : "金币"));
  });
}

// A whole number of at most eight characters, or nothing.
bool ReadColourNumber(const std::string& text, long long& out) {
  // Accepts surrounding spaces, one leading sign and decimal digits only. An empty, space-only or
  // sign-only text, or any other character, returns false and leaves out untouched.
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const size_t last = text.find_last_not_of(' ');
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  if (i > last) return false;
  long long v = 0;
  for (; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  out = negative ? -v : v;
  return true;
}

// Step 5: the chest game's result texts, pieces joined by "|", each ending in
// an eight-character colour number; returns the extra line count of each
// position.
std::array<int, 4> ListChestResults(Client& c) {
  std::array<int, 4> extra{};
  // lastNumber is shared by all positions and pieces, so a piece without a readable colour keeps
  // the colour last read, even one read for an earlier position.
  long long lastNumber = 0;
  for (int p = 0; p < 4; ++p) {
    Step([&] {
      ui::ListBox* list = c.Score.State[p];
      // Every list starts black, including those without chest text.
      list->SetForeColor(ui::kBlack);
      const std::string text = c.props.resultTexts[p];
      if (text.empty()) return;
      int pieces = 0;
      size_t start = 0;
      for (;;) {
        const size_t bar = text.find('|', start);
        const std::string piece =
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const int chars = platform::CharCount(piece);
        // A piece of eight or more characters splits into the shown text and its last eight
        // characters, read as the colour. A shorter piece is shown whole and tried whole as the
        // number. Example "abc12345678|xy": "abc" is shown in colour 12345678, "xy" in the same
        // colour, and extra is 3 counting the blank line.
        const std::string head = chars >= 8 ? platform::FirstChars(piece, chars - 8) : "";
        const std::string tail = chars >= 8 ? piece.substr(head.size()) : piece;
        long long number = 0;
        if (ReadColourNumber(tail, number)) lastNumber = number;
        // Numbers outside 0..0xFFFFFF leave the colour as it was.
        if (lastNumber >= 0 && lastNumber <= 0xFFFFFF) list->SetForeColor(static_cast<ui::Color>(lastNumber));
        list->AddItem(chars >= 8 ? head : piece);
        ++pieces;
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      extra[p] = pieces + 1;
      list->AddItem("");
      // Clearing after listing means a later settlement neither adds this chest amount again nor
      // lists its text; a position without text keeps its amount.
      c.props.amounts[p] = 0;
      c.props.resultTexts[p].clear();
    });
  }
  return extra;
}

}  // namespace

std::string LevelTitle(int level) {
  // Index 0 is empty, so multiples of ten end on 十: 10 gives 第十级, 25 gives tens 2 and ones 5 and
  // so 第二十五级, and 7 gives 第七级.
  static const char* const kDigits[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (level < 1 || level > 40) return "";
  const int tens = level / 10, ones = level % 10;
  std::string n;
  if (tens >= 2) n += kDigits[tens];
  if (tens >= 1) n += "十";
  n += kDigits[ones];
  return "第" + n + "级";
}

void ShowSettlement(Client& c) {
  table::MainForm& f = c.MainForm;
  const std::array<Msg, 4>& records = c.results.records;
  std::string banner;
  bool localWon = false;

  // 1.
  Step([&] { banner = Banner(records[0]); });
  // 2.
  Step([&] {
    for (auto* s : f.shanImage) s->SetVisible(false);
    for (auto* s : c.Hero.sunScore) s->SetVisible(true);
  });
  // 3.
  Step([&] {
    const std::string line = "房间底金：" + std::to_string(Stake(records[0])) + "金币";
    // All four detail lists get the same stake line, including those of positions without a
    // record.
    for (int p = 0; p < 4; ++p) c.Score.State[p]->AddItem(line);
  });
  // 4. Only the records of this game: fewer than four when its results were
  // cut short and settle with what is known.
  const int received = std::clamp(c.results.count, 0, 4);
  for (int k = 0; k < 4; ++k) {
    const Msg& rec = records[k];
    Step([&] {
      const auto& row = c.play.WildFrame[k];
      // row[5], clamped to 0..5, counts the leading entries to read; each entry naming a position
      // 0..3 hides that position's frame. This runs for all four rows, including rows past the
      // received records.
      const int inUse = std::clamp<int>(row[5], 0, 5);
      for (int e = 0; e < inUse; ++e)
        if (row[e] >= 0 && row[e] < 4) f.imgQmkuang[row[e]]->SetVisible(false);
    });
    if (k >= received) continue;
    const int p = table::Position(c, rec[record::kSeat] & 0x0F);
    // A seat mask that maps to no position (p < 0) skips the record.
    if (p < 0) continue;
    // Only position 0's record decides the win sound and the win animation.
    if (p == 0) localWon = rec[record::kResult] == 1;
    if (p != 0) Step([&] { RevealHand(c, p, rec); });
    Step([&] { AddLines(c.Score.State[p], PlayerLines(c, p, rec)); });
    // SettlePlayer is not wrapped here because each of its parts is its own Step.
    SettlePlayer(c, p, rec, banner);
  }
  // 5, 6.
  Step([&] {
    const std::array<int, 4> extra = ListChestResults(c);
    // Pads each list up to the largest chest line count: extra {3, 0, 0, 0} adds three empty lines
    // to the lists of positions 1 to 3.
    const int most = *std::max_element(extra.begin(), extra.end());
    for (int p = 0; p < 4; ++p)
      for (int i = extra[p]; i < most; ++i) c.Score.State[p]->AddItem("");
  });
  // 7.
  Step([&] {
    // The counter goes up before the Num row and the save in step 13, so row i of Num names game i
    // + 1, which is the number Hero_ListDblClick loads.
    ++c.results.g_nGameCount;
    // A start button under the pointer changes to the hover picture of its
    // second look at once, not only after the pointer left it.
    if (c.tableUi.g_AnNiuHover[2]) table::ShowStartButtonLook(c);
    std::string n = std::to_string(c.results.g_nGameCount);
    // Right-aligns the number in 12 characters: game 7 becomes eleven spaces followed by "7".
    if (n.size() < 12) n.insert(0, 12 - n.size(), ' ');
    c.Hero.Num->AddItem(n);
  });
  // 8.
  Step([&] {
    c.Score.form.Load();
    // With the boss key on, the window is loaded but stays hidden.
    if (c.g_bBossKey) return;
    const ui::Form& t = f.form;
    c.Score.form.Move(t.Left() + (t.Width() - c.Score.form.Width()) / 2,
                      t.Top() + (t.Height() - c.Score.form.Height()) / 2);
    c.Score.form.Show();
    c.Score.form.BringToFront();
  });
  // 9.
  for (int p = 0; p < 4; ++p) {
    Step([&] {
      const ScoreHeadRecord& head = c.results.ScoreHead[p];
      c.Score.ID[p]->SetCaption(head.name);
      if (head.PicIndex) table::LoadPic(c, c.Score.Tou[p], table::AvatarId(*head.PicIndex));
    });
  }
  // 10.
  Step([&] {
    f.Sysmsg[0]->Clear();
    f.Sysmsg[0]->AddItem("请点击【继续】按钮继续游戏！");
    c.g_AnNiuState[2] = 0;
    c.g_bInGame = false;
    c.g_bReady = false;
    c.g_bTableCleared = false;
    f.Sysmsg[1]->Clear();
    f.Sysmsg[1]->AddItem("游戏将在15秒内开始");
  });
  // 11.
  if (!c.g_bWatch) {
    Step([&] {
      f.Time_Img->Move(state::ScaleX(c, 470), state::ScaleY(c, 100));
      f.Number->Move(f.Time_Img->Left() + state::ScaleX(c, 48), f.Time_Img->Top() + state::ScaleY(c, 5));
      c.Ready_Flag = true;
      // The clock starts at kReadySeconds, the 15 seconds the message above announces.
      c.g_nClock = kReadySeconds;
      f.Number->SetCaption(std::to_string(kReadySeconds));
      f.Number->SetForeColor(ui::Rgb(0, 255, 0));
      f.Time_Img->SetVisible(true);
      f.Number->SetVisible(true);
      f.Time_Img->ZOrder(0);
      f.Number->ZOrder(0);
    });
  }
  // 12.
  if (c.g_bSound) Step([&] { media::PlayEffect(c, localWon ? kWinSound : kEndSound); });
  if (localWon) Step([&] { media::ShowWinAnimation(c); });
  // 13.
  Step([&] { SaveGameRecord(c, c.results.g_nGameCount); });
  // 14.
  c.g_bSettling = false;
  c.g_bNewGame = true;
  Step([&] {
    // An exit put off while the end show ran is carried out now, after endShowRunning is cleared;
    // the shutdown needs both the plugin and a positive Prop_GameDllState.
    if (!c.props.deferredExit) {
      c.props.endShowRunning = false;  // the end show has reached the settlement
      return;
    }
    c.props.deferredExit = false;
    c.props.endShowRunning = false;
    if (c.props.plugin && c.Prop_GameDllState > 0) props::ShutDown(c, 0);
  });
}

}  // namespace results
