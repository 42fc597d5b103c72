/*
 * Sets each window's caption and creates its widgets on the form by name and index, keeping the
 * returned pointers: four Tou images and ID labels in each window, Score's eight State lists, and
 * Hero's Grade, sunScore and Num widgets.
 */
#include "results/result_forms.h"

#include <string>

namespace results {

ScoreForm::ScoreForm() {
  form.SetCaption("Score");
  for (int p = 0; p < 4; ++p) {
    Tou[p] = form.Create<ui::Image>("Tou", p);
    ID[p] = form.Create<ui::Label>("ID", p);
  }
  for (int i = 0; i < 8; ++i) State[i] = form.Create<ui::ListBox>("State", i);
}

HeroForm::HeroForm() {
  form.SetCaption("Hero");
  for (int p = 0; p < 4; ++p) {
    Tou[p] = form.Create<ui::Image>("Tou", p);
    ID[p] = form.Create<ui::Label>("ID", p);
    Grade[p] = form.Create<ui::Label>("Grade", p);
    sunScore[p] = form.Create<ui::Label>("sunScore", p);
  }
  Num = form.Create<ui::ListBox>("Num");
}

}  // namespace results
