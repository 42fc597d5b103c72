// The retained widget model: drawing order, hit-testing, dirty tracking and
// the routing of mouse and keyboard input to the handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/desktop.h"

namespace platform::ui {
namespace {

// Turns a child list into full names so orders compare as string vectors; the expectations show an
// indexed widget as Name(index) and an unindexed one as the bare name.
std::vector<std::string> Names(const std::vector<Widget*>& list) {
  std::vector<std::string> out;
  for (auto* w : list) out.push_back(w->FullName());
  return out;
}

// Images and labels form a lightweight layer that always precedes windowed widgets such as the
// text box in Children(). A later place in the list is further in front, and Z() is the position
// in that list.
TEST(WidgetModel, LightweightWidgetsStayBelowWindowedOnesWhateverTheZOrder) {
  Form f("MainForm");
  auto* pic1 = f.Create<Canvas>("Pic1");
  // Chat is created first, yet the expectation below puts it after both lightweight widgets.
  auto* chat = f.Create<TextBox>("Chat", -1, pic1);
  auto* tou = f.Create<Image>("Tou", 0, pic1);
  auto* nid = f.Create<Label>("Nid", 0, pic1);
  EXPECT_EQ(Names(pic1->Children()), (std::vector<std::string>{"Tou(0)", "Nid(0)", "Chat"}));
  // ZOrder(0) brings Tou to the front of its own layer, which is the last lightweight slot, just
  // before Chat.
  tou->ZOrder(0);
  EXPECT_EQ(Names(pic1->Children()), (std::vector<std::string>{"Nid(0)", "Tou(0)", "Chat"}));
  // Chat is the only windowed child, so sending it to the back of its layer leaves the order
  // unchanged.
  chat->ZOrder(1);
  EXPECT_EQ(Names(pic1->Children()), (std::vector<std::string>{"Nid(0)", "Tou(0)", "Chat"}));
  // ZOrder(1) sends Tou to the back, which is index 0, under Nid.
  tou->ZOrder(1);
  EXPECT_EQ(Names(pic1->Children()), (std::vector<std::string>{"Tou(0)", "Nid(0)", "Chat"}));
  EXPECT_EQ(tou->Z(), 0);
  EXPECT_EQ(chat->Z(), 2);
  // Widgets created with Pic1 as their container are children of the canvas only, so the form
  // lists just Pic1.
  EXPECT_EQ(Names(f.Children()), (std::vector<std::string>{"Pic1"}));
  (void)nid;
}

// Widgets made in any mix of kinds: each new one is in front of its own
// layer, the two layers never interleave, and a name and index always find
// the first widget made under them (also across containers).
TEST(WidgetModel, ManyWidgetsKeepTheirLayersAndTheFirstOfANameIsFound) {
  Form f("MainForm");
  auto* pic1 = f.Create<Canvas>("Pic1");
  std::vector<Widget*> made;
  // Every fifth widget (i = 0, 5, …, 35) is a windowed list, odd i gives an image and even i a
  // label. That makes 8 windowed and 32 lightweight children in the end.
  for (int i = 0; i < 40; ++i) {
    if (i % 5 == 0)
      made.push_back(f.Create<ListBox>("List", i, pic1));
    else if (i % 2)
      made.push_back(f.Create<Image>("Card", i, pic1));
    else
      made.push_back(f.Create<Label>("Text", i, pic1));
    const auto& list = pic1->Children();
    // This is checked after every creation, not only at the end, so a single misplaced insert
    // fails at its own i.
    ASSERT_TRUE(std::is_partitioned(list.begin(), list.end(), [](Widget* w) { return !w->Windowed(); })) << i;
    const Widget* w = made.back();
    // layerEnd points at the first windowed child. A new list must be the last child, and a new
    // image or label must sit just before layerEnd. For example, at i = 1 the list is Card(1),
    // List(0), so Card(1) has Z 0.
    const auto layerEnd = std::partition_point(list.begin(), list.end(), [](Widget* x) { return !x->Windowed(); });
    EXPECT_EQ(w->Z(), w->Windowed() ? static_cast<int>(list.size()) - 1 : static_cast<int>(layerEnd - list.begin()) - 1)
        << i;
  }
  // made[3] is an image, and sending it to the back gives it index 0.
  made[3]->ZOrder(1);
  EXPECT_EQ(made[3]->Z(), 0);
  // The 32 lightweight children fill indices 0 to 31, so the back of the windowed layer is 32.
  made[5]->ZOrder(1);  // a list goes to the back of the windowed layer only
  EXPECT_EQ(made[5]->Z(), 32);
  for (int i = 0; i < 40; ++i) {
    // This repeats the naming rule of the creation loop, so Find is checked for all 40 widgets
    // through the form even though they live in Pic1.
    const char* name = i % 5 == 0 ? "List" : i % 2 ? "Card" : "Text";
    EXPECT_EQ(f.Find(name, i), made[i]) << i;
  }
  // Card(1) now exists twice. Both lookups below still return the one made first.
  auto* second = f.Create<Image>("Card", 1);  // same name and index, on the form itself
  EXPECT_EQ(f.Find("Card", 1), made[1]);
  EXPECT_EQ(f.FindByFullName("Card(1)"), made[1]);
  // Even though it was created after Pic1, the image is placed before it because the canvas
  // belongs to the windowed layer.
  EXPECT_EQ(f.Children().front(), second);  // an image stays below the canvas
  // Index 2 was used for a label, so no Card(2) exists. No Card has the index -1, so that lookup
  // fails too.
  EXPECT_EQ(f.Find("Card", 2), nullptr);
  EXPECT_EQ(f.Find("Card", -1), nullptr);
  // Pic1 was created without an index and is found by its name alone.
  EXPECT_EQ(f.Find("Pic1"), pic1);
}

// LoadElement creates element 2 of an existing Label array. It copies bounds, font, colour and tag
// from element 0 into the same container, but leaves handlers unset and visibility off.
TEST(WidgetModel, LoadElementCopiesDesignWithoutHandlersHiddenAndInFront) {
  Form f("MainForm");
  auto* pic1 = f.Create<Canvas>("Pic1");
  auto* lbl = f.Create<Label>("Cash", 0, pic1);
  lbl->Move(181, 724, 60, 14);
  lbl->SetFontSize(12);
  lbl->SetForeColor(Rgb(255, 255, 0));
  lbl->SetTag("x");
  int clicks = 0;
  lbl->on_click = [&] { ++clicks; };
  auto* other = f.Create<Image>("Other", -1, pic1);

  auto* c2 = f.LoadElement<Label>("Cash", 2);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->Index(), 2);
  EXPECT_EQ(c2->Container(), pic1);
  EXPECT_FALSE(c2->Visible());
  EXPECT_EQ(c2->Bounds(), (Rect{181, 724, 60, 14}));
  EXPECT_EQ(c2->FontSize(), 12);
  EXPECT_EQ(c2->ForeColor(), Rgb(255, 255, 0));
  EXPECT_EQ(c2->Tag(), "x");
  EXPECT_FALSE(c2->on_click);
  // Other was created after Cash(0), so a Z above it shows the new element goes to the front of
  // its layer, not next to its source.
  EXPECT_GT(c2->Z(), other->Z());
  EXPECT_EQ(f.LoadElement<Label>("Cash", 2), c2) << "loading twice gives the same element";
  // Cash exists as a Label, so asking for an Image of that name fails.
  EXPECT_EQ(f.LoadElement<Image>("Cash", 3), nullptr) << "wrong kind";
  EXPECT_EQ(f.LoadElement<Label>("Nope", 1), nullptr) << "no element 0";
  EXPECT_EQ(f.FindByFullName("Cash(2)"), c2);
  EXPECT_EQ(f.FindByFullName("Cash(0)"), lbl);
  // These are a missing bracket, an empty index, a non-digit, a negative value and a number too
  // large for int. None of them resolves.
  for (const char* bad : {"Cash(", "Cash()", "Cash(x)", "Cash(2", "Cash(-1)", "Cash(99999999999)"})
    EXPECT_EQ(f.FindByFullName(bad), nullptr) << bad;
}

struct HitCase {
  int x, y;
  // The expected full name of the hit widget.
  const char* expected;  // nullptr = the form
};

// HitTest takes form coordinates. Pic1 sits at (8, 20), so each case adds that offset to a
// position local to the canvas.
TEST(WidgetModel, HitTestFindsFrontmostVisibleWidgetAndRoutesDisabledToContainer) {
  Form f("MainForm");
  auto* pic1 = f.Create<Canvas>("Pic1");
  pic1->Move(8, 20, 400, 300);
  auto* back = f.Create<Image>("Back", -1, pic1);
  back->Move(0, 0, 100, 100);
  auto* front = f.Create<Image>("Front", -1, pic1);
  front->Move(50, 50, 100, 100);
  auto* hidden = f.Create<Image>("Hidden", -1, pic1);
  hidden->Move(0, 0, 400, 300);
  hidden->SetVisible(false);
  auto* disabled = f.Create<Image>("Disabled", -1, pic1);
  disabled->Move(200, 0, 50, 50);
  disabled->SetEnabled(false);
  auto* box = f.Create<TextBox>("Chat", -1, pic1);
  box->Move(120, 120, 50, 20);
  auto* inner = f.Create<Canvas>("Inner", -1, pic1);
  inner->Move(300, 200, 80, 80);
  auto* innerImg = f.Create<Image>("InnerImg", -1, inner);
  innerImg->Move(10, 10, 20, 20);
  front->ZOrder(0);
  // Back is now the frontmost image, so (60, 60), where Back and Front overlap, hits Back.
  back->ZOrder(0);  // Back is now in front of Front
  // Hidden covers the whole canvas but is skipped because it is invisible. A hit inside Disabled
  // reaches Pic1. At (315, 215), Inner's local point (15, 15) lies inside InnerImg's 10 to 30
  // span. The right edge is exclusive: local x 399 is in Pic1, and x 400 falls through to the
  // form.
  const HitCase cases[] = {
      {8 + 10, 20 + 10, "Back"},    {8 + 60, 20 + 60, "Back"},
      {8 + 140, 20 + 140, "Front"}, {8 + 210, 20 + 10, "Pic1"},
      {8 + 125, 20 + 125, "Chat"},  {8 + 315, 20 + 215, "InnerImg"},
      {8 + 305, 20 + 205, "Inner"}, {8 + 399, 20 + 299, "Pic1"},
      {8 + 400, 20 + 10, nullptr},  {2, 2, nullptr},
  };
  for (const auto& c : cases) {
    Widget* w = HitTest(f, c.x, c.y);
    EXPECT_EQ(w ? w->FullName() : std::string("<form>"), c.expected ? c.expected : "<form>")
        << c.x << "," << c.y;
  }
  // An overlay in front of everything that passes the mouse: the hit goes
  // to what lies below it.
  auto* overlay = f.Create<Image>("Overlay", -1, pic1);
  overlay->Move(0, 0, 400, 300);
  overlay->SetPassesMouse(true);
  // With SetPassesMouse(true), the hit passes through to the widget underneath.
  EXPECT_EQ(HitTest(f, 8 + 140, 20 + 140)->FullName(), "Front");
  overlay->SetPassesMouse(false);
  EXPECT_EQ(HitTest(f, 8 + 140, 20 + 140), overlay);
  overlay->SetVisible(false);
  inner->SetEnabled(false);
  // A disabled Inner passes its children's hits up to Pic1.
  EXPECT_EQ(HitTest(f, 8 + 315, 20 + 215), pic1) << "a disabled canvas passes its children's hits up";
  pic1->SetEnabled(false);
  // With the whole canvas disabled, the hit reaches the form, which HitTest reports as null.
  EXPECT_EQ(HitTest(f, 8 + 10, 20 + 10), nullptr);
}

TEST(WidgetModel, SettersMarkDirtyOnlyOnChange) {
  Form f("MainForm");
  auto* lbl = f.Create<Label>("Location");
  auto* list = f.Create<ListBox>("Sysmsg", 0);
  lbl->SetCaption("房间");
  lbl->Move(10, 10, 50, 12);
  list->AddItem("a");
  f.ClearDirty();
  EXPECT_FALSE(f.Dirty());

  // Each call here repeats the current value, sets only the tag, or addresses a row past the
  // list's single item, so nothing becomes dirty.
  lbl->SetCaption("房间");
  lbl->Move(10, 10, 50, 12);
  lbl->SetVisible(true);
  lbl->SetFontSize(9);
  lbl->SetTag("tags are not drawn");
  list->SetTopIndex(0);
  list->SetListIndex(-1);
  list->SetList(5, "out of range");
  list->RemoveItem(3);
  EXPECT_FALSE(f.Dirty());
  EXPECT_FALSE(lbl->Dirty());

  lbl->SetCaption("大厅");
  // The label's dirty flag shows up in the form's Dirty() but not in its sibling list.
  EXPECT_TRUE(lbl->Dirty());
  EXPECT_FALSE(list->Dirty());
  EXPECT_TRUE(f.Dirty());
  f.ClearDirty();
  // ClearDirty on the form also clears the widgets' flags.
  EXPECT_FALSE(lbl->Dirty());

  list->SetList(0, "b");
  EXPECT_TRUE(list->Dirty());
  f.ClearDirty();
  // Form-level properties such as the caption are tracked in a separate window-dirty flag.
  f.SetCaption("Tarnel");
  EXPECT_TRUE(f.WindowDirty());
  f.ClearWindowDirty();
  f.SetCaption("Tarnel");
  // 300 is clamped to 255, which matches the current opacity, so nothing changes.
  f.SetOpacity(300);  // clamped to 255, the current value
  EXPECT_FALSE(f.WindowDirty());
  // Topmost and back again in one go still raises the window.
  int serial = f.RaiseSerial();
  f.SetTopmost(true);
  f.SetTopmost(false);
  // RaiseSerial still increases even though topmost ends where it started.
  EXPECT_GT(f.RaiseSerial(), serial);
}

TEST(WidgetModel, ImageTakesPictureSizeUnlessStretched) {
  Form f("MainForm");
  auto* img = f.Create<Image>("Tou", 0);
  img->Move(0, 0, 10, 10);
  auto pic = Picture::Solid(85, 90, 0xFF112233);
  // Without stretch, the image takes the picture's 85×90 size and drops its own 10×10.
  img->SetPicture(pic);
  EXPECT_EQ(img->Width(), 85);
  EXPECT_EQ(img->Height(), 90);
  auto* stretched = f.Create<Image>("imgLocation");
  stretched->SetStretch(true);
  stretched->Move(0, 0, 394, 39);
  stretched->SetPicture(pic);
  EXPECT_EQ(stretched->Width(), 394);
  // The picture comes from Picture::Solid rather than a resource id, so PictureId reads -1.
  EXPECT_EQ(img->PictureId(), -1);
}

// Records the handler calls of a widget or form as short strings.
struct Recorder {
  // Each entry names the widget by its full name at Attach time. Handlers capture `this`, so the
  // recorder must outlive the attached widgets.
  std::vector<std::string> log;
  void Attach(Widget& w) {
    std::string n = w.FullName();
    // The logged button is 1 for kLeft and 2 for kRight, and x and y are relative to the widget.
    w.on_mouse_down = [this, n](int b, int, int x, int y) {
      log.push_back(n + ".down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    w.on_mouse_up = [this, n](int, int, int x, int y) {
      log.push_back(n + ".up " + std::to_string(x) + "," + std::to_string(y));
    };
    w.on_click = [this, n] { log.push_back(n + ".click"); };
    w.on_dbl_click = [this, n] { log.push_back(n + ".dblclick"); };
    w.on_key_down = [this, n](int& k, int) { log.push_back(n + ".keydown " + std::to_string(k)); };
    w.on_key_press = [this, n](int& ch) { log.push_back(n + ".keypress " + std::to_string(ch)); };
  }
  void Attach(Form& f) {
    f.on_mouse_down = [this](int, int, int x, int y) {
      log.push_back("form.down " + std::to_string(x) + "," + std::to_string(y));
    };
    f.on_click = [this] { log.push_back("form.click"); };
    f.on_key_down = [this](int& k, int) {
      log.push_back("form.keydown " + std::to_string(k));
      // Zeroing the key code stops it; the preview test shows the focused widget then gets neither
      // keydown nor keypress.
      if (k == key::kF1) k = 0;  // the form swallows F1
    };
    f.on_key_press = [this](int& ch) { log.push_back("form.keypress " + std::to_string(ch)); };
  }
};

// The card sits at (8 + 100, 20 + 50) = (108, 70) in the form, so a press at (118, 80) reaches it
// as (10, 10).
TEST(WidgetModel, MouseSequencesFollowTheDesktopRules) {
  Desktop d;
  Form f("MainForm");
  d.Register(f);
  auto* pic1 = f.Create<Canvas>("Pic1");
  pic1->Move(8, 20, 300, 200);
  auto* card = f.Create<Image>("cardImage0", 3, pic1);
  card->Move(100, 50, 86, 118);
  Recorder r;
  r.Attach(*card);
  r.Attach(f);

  d.MouseDown(f, 8 + 110, 20 + 60, button::kLeft, 0);
  d.MouseUp(f, 8 + 111, 20 + 61, button::kLeft, 0);
  d.MouseDown(f, 8 + 110, 20 + 60, button::kLeft, 0, /*doubleClick=*/true);
  d.MouseUp(f, 8 + 110, 20 + 60, button::kLeft, 0);
  // A click is logged after the up of a plain press. A double-click press logs dblclick in place
  // of down, and then its up.
  EXPECT_EQ(r.log, (std::vector<std::string>{"cardImage0(3).down 1 10,10", "cardImage0(3).up 11,11",
                                             "cardImage0(3).click", "cardImage0(3).dblclick",
                                             "cardImage0(3).up 10,10"}));
  r.log.clear();

  // Pressed on the card, released outside: the release still goes to the
  // card (capture), with no click.
  d.MouseDown(f, 8 + 110, 20 + 60, button::kRight, 0);
  d.MouseUp(f, 2, 2, button::kRight, 0);
  // A release at (2, 2) outside the card still goes to the card, with coordinates relative to it:
  // (2 − 108, 2 − 70) = (−106, −68). No click is logged.
  EXPECT_EQ(r.log, (std::vector<std::string>{"cardImage0(3).down 2 10,10", "cardImage0(3).up -106,-68"}));
  r.log.clear();

  // Outside every widget: the form.
  d.MouseDown(f, 2, 3, button::kLeft, 0);
  d.MouseUp(f, 2, 3, button::kLeft, 0);
  EXPECT_EQ(r.log, (std::vector<std::string>{"form.down 2,3", "form.click"}));
  EXPECT_EQ(d.ActiveForm(), &f);
  // The press focused the canvas, not the image card.
  EXPECT_EQ(f.Focused(), pic1) << "a press on a card focuses the canvas holding it";
}

TEST(WidgetModel, KeyPreviewRunsTheFormFirstAndMaySwallowTheKey) {
  Desktop d;
  Form f("MainForm");
  d.Register(f);
  f.SetKeyPreview(true);
  auto* chat = f.Create<TextBox>("Chat");
  Recorder r;
  r.Attach(*chat);
  r.Attach(f);
  chat->SetFocus();
  d.KeyDown(f, key::kF2, 0);
  d.KeyDown(f, key::kF1, 0);
  d.KeyDown(f, key::kReturn, 0);
  // The log gives F2 as 113, F1 as 112 and Return as 13. With preview on, the form's handler runs
  // first each time. F1 is swallowed, so Chat never sees it. Only Return adds a keypress pair,
  // again form first.
  EXPECT_EQ(r.log, (std::vector<std::string>{"form.keydown 113", "Chat.keydown 113", "form.keydown 112",
                                             "form.keydown 13", "Chat.keydown 13", "form.keypress 13",
                                             "Chat.keypress 13"}));
  r.log.clear();
  // Without preview and without a focused widget the form gets the key once.
  f.SetKeyPreview(false);
  f.SetFocus(nullptr);
  d.KeyDown(f, key::kF2, 0);
  EXPECT_EQ(r.log, (std::vector<std::string>{"form.keydown 113"}));
}

TEST(WidgetModel, TypingEditsTheFocusedTextBoxInCharacters) {
  Desktop d;
  Form f("MainForm");
  d.Register(f);
  auto* chat = f.Create<TextBox>("Chat");
  int changes = 0;
  chat->on_change = [&] { ++changes; };
  chat->SetMaxLength(4);
  // TextInput reaches only the focused widget.
  d.TextInput(f, "你好");  // no focus yet: nothing typed
  EXPECT_EQ(chat->Text(), "");
  chat->SetFocus();
  d.TextInput(f, "你好abc");
  // MaxLength counts UTF-8 characters, not bytes. Four fit, and "c" is dropped.
  EXPECT_EQ(chat->Text(), "你好ab") << "MaxLength counts characters";
  EXPECT_EQ(chat->SelStart(), 4);
  // on_change fires once per inserted character.
  EXPECT_EQ(changes, 4);
  d.KeyDown(f, key::kLeft, 0);
  // Left puts the caret at 3, and Back deletes "a" at 2.
  d.KeyDown(f, key::kBack, 0);
  EXPECT_EQ(chat->Text(), "你好b");
  EXPECT_EQ(chat->SelStart(), 2);
  d.TextInput(f, "们");
  EXPECT_EQ(chat->Text(), "你好们b");
  d.KeyDown(f, key::kHome, 0);
  // Home moves the caret to 0, and Delete removes the first character.
  d.KeyDown(f, key::kDelete, 0);
  EXPECT_EQ(chat->Text(), "好们b");
  // A key press handler that zeroes the character keeps it out of the box.
  chat->on_key_press = [](int& ch) {
    if (ch == 'x') ch = 0;
  };
  d.TextInput(f, "x");
  EXPECT_EQ(chat->Text(), "好们b");
  // SetText resets the caret to 0.
  chat->SetText("line");
  EXPECT_EQ(chat->SelStart(), 0);
  d.KeyDown(f, key::kEnd, 0);
  d.KeyDown(f, key::kReturn, 0);
  EXPECT_EQ(chat->Text(), "line") << "single-line boxes take no line breaks";
  chat->SetMultiLine(true);
  // Zero removes the limit. "line" already uses all 4 characters, so nothing more could be added
  // otherwise.
  chat->SetMaxLength(0);
  d.KeyDown(f, key::kReturn, 0);
  d.TextInput(f, "2");
  // In a multi-line box, Return inserts CR LF.
  EXPECT_EQ(chat->Text(), "line\r\n2");
  EXPECT_EQ(chat->LineCount(), 2);
  // A locked box ignores both typing and Backspace.
  chat->SetLocked(true);
  d.TextInput(f, "z");
  d.KeyDown(f, key::kBack, 0);
  EXPECT_EQ(chat->Text(), "line\r\n2");
}

TEST(WidgetModel, ListBoxKeepsSelectionAndTopIndexInRange) {
  Form f("Hero");
  auto* list = f.Create<ListBox>("Grade", 0);
  // A height of 3 rows plus 4 pixels gives exactly 3 visible rows. The first row starts at y 2, as
  // ItemAt shows.
  list->Move(0, 0, 100, 4 + 3 * list->ItemHeight());
  EXPECT_EQ(list->VisibleRows(), 3);
  for (int i = 0; i < 6; ++i) list->AddItem("g" + std::to_string(i));
  // Inserting at 0 gives 7 items: first, g0 … g5. Index 7 is past the end and reads as "".
  list->AddItem("first", 0);
  EXPECT_EQ(list->List(0), "first");
  EXPECT_EQ(list->List(7), "");
  list->SetListIndex(2);
  list->AddItem("before", 1);
  EXPECT_EQ(list->ListIndex(), 3) << "selection follows its line";
  list->RemoveItem(3);
  // Removing the selected line clears the selection.
  EXPECT_EQ(list->ListIndex(), -1);
  list->SetListIndex(100);
  EXPECT_EQ(list->ListIndex(), -1);
  list->SetTopIndex(100);
  // Top index is clamped to 0 … ListCount() − 1, here 6.
  EXPECT_EQ(list->TopIndex(), list->ListCount() - 1);
  list->SetTopIndex(-3);
  EXPECT_EQ(list->TopIndex(), 0);
  list->SetListIndex(6);
  // Selecting 6 with 3 visible rows scrolls so that 6 is the last visible row: 6 − 3 + 1 = 4.
  EXPECT_EQ(list->TopIndex(), 4) << "the selected line scrolls into view";
  EXPECT_EQ(list->ItemAt(2), 4);
  EXPECT_EQ(list->ItemAt(2 + list->ItemHeight()), 5);
  list->Clear();
  EXPECT_EQ(list->ListCount(), 0);
  EXPECT_EQ(list->TopIndex(), 0);
  // On an empty list, ItemAt returns −1.
  EXPECT_EQ(list->ItemAt(5), -1);
}

TEST(WidgetModel, PressingAListSelectsTheLineUnderTheMouse) {
  Desktop d;
  Form f("huifu");
  d.Register(f);
  auto* list = f.Create<ListBox>("List1");
  list->Move(10, 10, 100, 100);
  for (const char* s : {"你好", "再见", "快点"}) list->AddItem(s);
  std::string picked;
  list->on_dbl_click = [&] { picked = list->List(list->ListIndex()); };
  // The y value is 2 pixels of border plus one full row plus one pixel into the list at y 10, so
  // it points at row 1.
  int y = 10 + 2 + list->ItemHeight() + 1;
  d.MouseDown(f, 20, y, button::kLeft, 0);
  d.MouseUp(f, 20, y, button::kLeft, 0);
  d.MouseDown(f, 20, y, button::kLeft, 0, true);
  d.MouseUp(f, 20, y, button::kLeft, 0);
  EXPECT_EQ(list->ListIndex(), 1);
  // The double-click handler reads the selection that the press just made.
  EXPECT_EQ(picked, "再见");
  EXPECT_EQ(f.Focused(), list);
}

TEST(WidgetModel, FormsAreFoundByNameAndWidgetsByPath) {
  Desktop d;
  Form main("MainForm"), score("Score");
  d.Register(main);
  d.Register(score);
  auto* an = main.Create<Image>("AnNiu", 2);
  auto* close = score.Create<Image>("Image1", 0);
  // A path without a form prefix finds MainForm's AnNiu(2). A prefixed path searches only the
  // named form and fails for an unknown form.
  EXPECT_EQ(d.FindWidget("AnNiu(2)"), an);
  EXPECT_EQ(d.FindWidget("Score.Image1(0)"), close);
  EXPECT_EQ(d.FindWidget("Score.AnNiu(2)"), nullptr);
  EXPECT_EQ(d.FindWidget("Nope.AnNiu(2)"), nullptr);
  {
    Form temp("Temp");
    d.Register(temp);
    EXPECT_EQ(d.FindForm("Temp"), &temp);
  }
  // Destroying a form removes it from the registry, so the desktop does not keep a stale pointer.
  EXPECT_EQ(d.FindForm("Temp"), nullptr) << "a destroyed form leaves the registry";
}

TEST(WidgetModel, FormLifecycleFiresHandlersOnce) {
  Desktop d;
  Form f("rule");
  d.Register(f);
  std::vector<std::string> log;
  f.on_load = [&] { log.push_back("load"); };
  f.on_unload = [&] { log.push_back("unload"); };
  f.on_resize = [&] { log.push_back("resize"); };
  f.Show();
  f.Show();
  f.Hide();
  EXPECT_TRUE(f.Loaded());
  f.SetWindowState(WindowState::Minimized);
  f.SetWindowState(WindowState::Minimized);
  f.Unload();
  f.Unload();
  // Repeated Show and Unload calls still log load and unload once each, and Hide leaves the form
  // loaded.
  EXPECT_EQ(log, (std::vector<std::string>{"load", "resize", "resize", "unload"}));
  EXPECT_FALSE(f.Visible());
}

TEST(WidgetModel, WebViewRecordsNavigationsAndReportsTheOutcome) {
  Desktop d;
  Form f("MainForm");
  d.Register(f);
  auto* web = f.Create<WebView>("WebBrowser1");
  std::vector<WebView*> handed;
  // Navigate hands the widget to the desktop's navigator and stays Busy until the outcome is
  // reported through CompleteNavigation or FailNavigation.
  d.navigator = [&](WebView& w) { handed.push_back(&w); };
  std::string done;
  int error = 0;
  web->on_navigate_complete = [&](const std::string& url) { done = url; };
  web->on_navigate_error = [&](const std::string&, int code) { error = code; };
  web->Navigate("http://user@ads.example.com:8080/p?q=1");
  EXPECT_EQ(handed.size(), 1u);
  EXPECT_TRUE(web->Busy());
  // Host drops the user part and the port.
  EXPECT_EQ(web->Host(), "ads.example.com");
  web->CompleteNavigation();
  web->CompleteNavigation();
  EXPECT_EQ(done, "http://user@ads.example.com:8080/p?q=1");
  web->Navigate("nonsense");
  // A string without a scheme yields an empty host, yet it is still recorded, as the count of 2
  // shows.
  EXPECT_EQ(web->Host(), "");
  web->FailNavigation(404);
  EXPECT_EQ(error, 404);
  EXPECT_EQ(web->Navigations().size(), 2u);
}

TEST(WidgetModel, ScreenSizeParsing) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {{"1024x768", true, 1024, 768},
               {"800X600", true, 800, 600},
               {"x600", false, 0, 0},
               {"800x", false, 0, 0},
               {"0x600", false, 0, 0},
               {"80a0x600", false, 0, 0},
               {"", false, 0, 0},
               {"999999x600", false, 0, 0}};
  for (const auto& c : cases) {
    auto s = ParseScreenSize(c.text);
    ASSERT_EQ(s.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*s, (Size{c.w, c.h})) << c.text;
    }
  }
}

TEST(WidgetModel, AutoSizedLabelFollowsItsCaption) {
  Desktop d;
  Form f("Information");
  d.Register(f);
  d.SetTextMeasurer([](const std::string& s, double pt, bool, int) {
    // This measurer makes a text 2 pixels wide per byte and as tall as its point size, so "abcd"
    // at 12 pt gives 8×12.
    return Size{static_cast<int>(s.size()) * 2, static_cast<int>(pt)};
  });
  auto* inf = f.Create<Label>("Inf", 0);
  inf->SetAutoSize(true);
  inf->SetFontSize(12);
  inf->SetCaption("abcd");
  EXPECT_EQ(inf->Width(), 8);
  EXPECT_EQ(inf->Height(), 12);
  // Without a backend the estimate makes a wide character one em.
  EXPECT_EQ(EstimateTextSize("你好", 12, false, 0).w, 2 * PointsToPixels(12));
}

}  // namespace
}  // namespace platform::ui
