// The text font of every widget: one CJK-capable TrueType face found through
// fontconfig (WenQuanYi Micro Hei when installed), opened once per pixel
// size. Font sizes arrive in points and are drawn at 96 dpi.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/types.h"

typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // False when no usable font file was found (text is then not drawn).
  bool Ok() const { return !file_.empty(); }
  const std::string& File() const { return file_; }
  const std::string& Family() const { return family_; }
  // False when the face found has no Chinese characters.
  bool Chinese() const { return chinese_; }
  // For the person who started the program: what is missing and what to
  // install; empty when a Chinese face was found.
  std::string Complaint() const;

  // The face at a size in points; nullptr when there is no font.
  TTF_Font* Get(double points, bool bold);
  int LineHeight(double points, bool bold);
  // Text size in pixels; wrapWidth > 0 wraps as Wrap does.
  ui::Size Measure(const std::string& utf8, double points, bool bold, int wrapWidth);
  // Splits at line breaks, and (wrapWidth > 0) before a character that would
  // pass the width: after a space when the line has one, else anywhere, as
  // Chinese text has no spaces.
  std::vector<std::string> Wrap(const std::string& utf8, double points, bool bold, int wrapWidth);
  int TextWidth(const std::string& utf8, double points, bool bold);

 private:
  std::string file_;
  std::string family_;
  int faceIndex_ = 0;
  bool chinese_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> open_;
};

// Finds a font file that covers Chinese through fontconfig: the preferred
// family first, then any face with the zh-cn language, and when there is
// none, any face (`chinese` false). Returns {file, index, family, chinese};
// an empty file when there is no font at all.
struct FontChoice {
  std::string file;
  int index = 0;
  std::string family;
  bool chinese = false;
};
FontChoice FindCjkFont();

}  // namespace platform::sdl
