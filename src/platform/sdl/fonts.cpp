#include "platform/sdl/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/ui/utf8.h"

namespace platform::sdl {
namespace {

// The face must have these characters: the table's texts are Chinese.
bool CoversChinese(FcPattern* p) {
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  for (FcChar32 c : {0x4E2Du, 0x6587u, 0x724Cu, 0xFF1Au})  // 中 文 牌 ：
    if (!FcCharSetHasChar(cs, c)) return false;
  return true;
}

FontChoice Match(FcConfig* config, const char* pattern, bool needChinese) {
  FontChoice out;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return out;
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pat, &result);
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    const bool chinese = CoversChinese(match);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && (chinese || !needChinese)) {
      out.file = reinterpret_cast<const char*>(file);
      out.chinese = chinese;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        out.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return out;
}

}  // namespace

FontChoice FindCjkFont() {
  // A configuration of our own, released once the file is known: the font
  // is looked up once per run and fontconfig is not needed afterwards.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FontChoice found;
  for (const char* pattern :
       {"WenQuanYi Micro Hei:lang=zh-cn", "Noto Sans CJK SC:lang=zh-cn", "sans:lang=zh-cn"}) {
    found = Match(config, pattern, true);
    if (!found.file.empty()) break;
  }
  // Without a Chinese face, digits and Latin letters still show in any face
  // at all: better than a table without a single readable word.
  if (found.file.empty()) found = Match(config, "sans", false);
  FcConfigDestroy(config);
  return found;
}

Fonts::Fonts() {
  if (!TTF_WasInit() && TTF_Init() != 0) return;
  FontChoice c = FindCjkFont();
  file_ = c.file;
  faceIndex_ = c.index;
  family_ = c.family;
  chinese_ = c.chinese;
  // A file fontconfig lists but that does not open (removed since its cache
  // was written, unreadable) draws nothing: it counts as missing.
  if (!file_.empty() && !Get(12, false)) file_.clear();
}

std::string Fonts::Complaint() const {
  static constexpr const char* kInstall =
      "install a font with Chinese characters (on Debian: fonts-wqy-microhei)";
  if (file_.empty()) return std::string("no usable font was found, so no text is drawn: ") + kInstall;
  if (!chinese_)
    return "no font with Chinese characters was found; the text is drawn with " + family_ + " (" + file_ +
           "), where Chinese characters do not show: " + kInstall;
  return "";
}

Fonts::~Fonts() {
  for (auto& [key, font] : open_)
    if (font) TTF_CloseFont(font);
  open_.clear();
}

TTF_Font* Fonts::Get(double points, bool bold) {
  if (file_.empty()) return nullptr;
  int px = std::max(1, ui::PointsToPixels(points));
  auto key = std::make_pair(px, bold);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  // At SDL_ttf's 72 dpi a size in points is a size in pixels.
  TTF_Font* f = TTF_OpenFontIndex(file_.c_str(), px, faceIndex_);
  if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  open_[key] = f;
  return f;
}

int Fonts::LineHeight(double points, bool bold) {
  TTF_Font* f = Get(points, bold);
  return f ? TTF_FontLineSkip(f) : static_cast<int>(ui::PointsToPixels(points) * 1.2 + 0.5);
}

int Fonts::TextWidth(const std::string& utf8Text, double points, bool bold) {
  TTF_Font* f = Get(points, bold);
  if (!f || utf8Text.empty()) return 0;
  int w = 0, h = 0;
  TTF_SizeUTF8(f, utf8Text.c_str(), &w, &h);
  return w;
}

std::vector<std::string> Fonts::Wrap(const std::string& text, double points, bool bold, int wrapWidth) {
  std::vector<std::string> lines;
  std::string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  for (uint32_t cp : ui::utf8::Decode(text)) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      flush();
      continue;
    }
    std::string next = current;
    ui::utf8::Append(next, cp);
    if (wrapWidth > 0 && !current.empty() && TextWidth(next, points, bold) > wrapWidth) {
      // Break after the last space when there is one, so words stay whole.
      auto space = current.rfind(' ');
      if (cp != ' ' && space != std::string::npos && space + 1 < current.size()) {
        std::string tail = current.substr(space + 1);
        current.resize(space);
        flush();
        current = tail;
      } else {
        flush();
      }
      if (cp == ' ') continue;
      ui::utf8::Append(current, cp);
    } else {
      current = std::move(next);
    }
  }
  flush();
  return lines;
}

ui::Size Fonts::Measure(const std::string& text, double points, bool bold, int wrapWidth) {
  auto lines = Wrap(text, points, bold, wrapWidth);
  int w = 0;
  for (const auto& l : lines) w = std::max(w, TextWidth(l, points, bold));
  return {w, static_cast<int>(lines.size()) * LineHeight(points, bold)};
}

}  // namespace platform::sdl
