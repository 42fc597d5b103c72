/*
 * Serves a line-based JSON control channel on the Unix socket named by TARNEL_AUTOMATION: each
 * request reports or drives the desktop's forms and widgets, and one JSON answer line goes back.
 * Listen registers the socket with the event loop, and Accept adds a watched Client for each
 * connection. OnClientReady reads into the client's input buffer, and ProcessLines cuts it into
 * lines for Handle and Run. Answers collect in the output buffer, and Flush sends them, watching
 * for writability only while bytes are pending. Clients are owned by clients_, while loop
 * callbacks hold only weak pointers, so a callback that arrives after Close does nothing.
 */
#include "platform/automation.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/end_program.h"
#include "platform/ui/ani_gif.h"
#include "platform/ui/utf8.h"

namespace platform {

using nlohmann::json;

namespace {

// A request line longer than this is not a command: the connection is closed.
constexpr size_t kMaxLine = 1 << 20;

// Every failed request answers in this shape: {"ok":false,"error":why}.
json Error(const std::string& why) {
  return json{{"ok", false}, {"error", why}};
}

// A negative id means no picture and is reported as null.
json PictureId(int id) {
  return id >= 0 ? json(id) : json(nullptr);
}

// Every widget carries the same common keys, and the kind-specific ones stay null unless its kind
// fills them, so a client can read any key without testing for it; keys such as stretch or
// listIndex appear only for their kind.
json WidgetJson(const ui::Widget& w) {
  json j;
  j["name"] = w.FullName();
  j["kind"] = ui::KindName(w.Kind());
  j["container"] = w.Container() ? json(w.Container()->FullName()) : json(nullptr);
  j["visible"] = w.Visible();
  j["enabled"] = w.Enabled();
  j["left"] = w.Left();
  j["top"] = w.Top();
  j["width"] = w.Width();
  j["height"] = w.Height();
  j["z"] = w.Z();
  j["tag"] = w.Tag();
  j["focused"] = w.HasFocus();
  j["picture"] = nullptr;
  j["caption"] = nullptr;
  j["text"] = nullptr;
  j["items"] = nullptr;
  j["color"] = nullptr;
  j["fontSize"] = nullptr;
  switch (w.Kind()) {
    case ui::WidgetKind::Image: {
      const auto& i = static_cast<const ui::Image&>(w);
      j["picture"] = PictureId(i.PictureId());
      j["stretch"] = i.Stretch();
      break;
    }
    case ui::WidgetKind::Label: {
      const auto& l = static_cast<const ui::Label&>(w);
      j["caption"] = l.Caption();
      j["color"] = l.ForeColor();
      j["fontSize"] = l.FontSize();
      break;
    }
    case ui::WidgetKind::ListBox: {
      const auto& l = static_cast<const ui::ListBox&>(w);
      j["items"] = l.Items();
      j["color"] = l.ForeColor();
      j["fontSize"] = l.FontSize();
      j["listIndex"] = l.ListIndex();
      j["topIndex"] = l.TopIndex();
      break;
    }
    case ui::WidgetKind::TextBox: {
      const auto& t = static_cast<const ui::TextBox&>(w);
      if (t.PasswordChar() != 0) {
        // Passwords never leave the process: the dump shows the mask only.
        std::string masked;
        // One mask character per UTF-8 character: a five-character password masked with '*' shows
        // as "*****".
        for (int i = 0, n = ui::utf8::Length(t.Text()); i < n; ++i)
          ui::utf8::Append(masked, t.PasswordChar());
        j["text"] = masked;
      } else {
        j["text"] = t.Text();
      }
      j["color"] = t.ForeColor();
      j["fontSize"] = t.FontSize();
      j["selStart"] = t.SelStart();
      break;
    }
    case ui::WidgetKind::WebView: {
      const auto& v = static_cast<const ui::WebView&>(w);
      j["text"] = v.LocationUrl();
      j["navigations"] = v.Navigations();
      break;
    }
    case ui::WidgetKind::Canvas: {
      const auto& c = static_cast<const ui::Canvas&>(w);
      j["picture"] = PictureId(c.PictureId());
      json painted = json::array();
      for (const auto& p : c.Paintings())
        painted.push_back(PictureId(p.picture ? p.picture->resourceId : -1));
      j["painted"] = painted;
      break;
    }
    case ui::WidgetKind::AniGif: {
      const auto& a = static_cast<const ui::AniGif&>(w);
      j["frame"] = a.CurrentFrame();
      j["frameCount"] = a.FrameCount();
      j["action"] = a.Action();
      break;
    }
  }
  return j;
}

// Depth first: each canvas is followed at once by its own children, in ChildrenOf order; a null
// container stands for the form's top level.
void AddWidgets(const ui::Form& form, const ui::Canvas* container, json& out) {
  for (const ui::Widget* w : form.ChildrenOf(container)) {
    out.push_back(WidgetJson(*w));
    if (w->Kind() == ui::WidgetKind::Canvas) AddWidgets(form, static_cast<const ui::Canvas*>(w), out);
  }
}

// With no "button" key the left button is meant; an unknown name gives -1, which Run answers as
// "unknown button".
int ButtonFromName(const json& req) {
  std::string b = req.value("button", std::string("left"));
  if (b == "left") return ui::button::kLeft;
  if (b == "right") return ui::button::kRight;
  if (b == "middle") return ui::button::kMiddle;
  return -1;
}

// Absent or non-integer values give nullopt rather than an error, so the caller decides whether
// the value is required.
std::optional<int> OptionalInt(const json& req, const char* key) {
  auto it = req.find(key);
  if (it == req.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int>();
}

}  // namespace

// Maps a key name to a key code, and returns 0 for anything unknown, which Run rejects. Single
// letters become their upper-case code ("q" gives 'Q'), and digits give their own character. "F1"
// to "F12" map in order, so "f3" gives kF1 + 2, but "F05" fails because "5" differs from "05".
// Table names must match case exactly.
int KeyCodeFromName(const std::string& name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
    int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return ui::key::kF1 + n - 1;
  }
  static const std::pair<const char*, int> kNames[] = {
      {"Enter", ui::key::kReturn},  {"Return", ui::key::kReturn},  {"Escape", ui::key::kEscape},
      {"Esc", ui::key::kEscape},    {"Backspace", ui::key::kBack}, {"Tab", ui::key::kTab},
      {"Space", ui::key::kSpace},   {"Left", ui::key::kLeft},      {"Right", ui::key::kRight},
      {"Up", ui::key::kUp},         {"Down", ui::key::kDown},      {"Home", ui::key::kHome},
      {"End", ui::key::kEnd},       {"PageUp", ui::key::kPageUp},  {"PageDown", ui::key::kPageDown},
      {"Delete", ui::key::kDelete}, {"Shift", ui::key::kShift},    {"Ctrl", ui::key::kControl},
      {"Alt", ui::key::kMenu}};
  for (const auto& [n, code] : kNames)
    if (name == n) return code;
  return 0;
}

// One connection: its socket, its loop watch id, unread input, and output not yet sent.
struct Automation::Client {
  int fd = -1;
  int watch = -1;
  std::string in;
  std::string out;
  bool busy = false;  // a request of this client is running (handlers may pump the loop)
  // Set once by Close, so later calls holding the same pointer do nothing.
  bool closed = false;
};

Automation::Automation(Loop& loop, ui::Desktop& desktop) : loop_(loop), desktop_(desktop) {}

// Close erases each client from clients_, so the loop ends once all are gone; the socket file is
// removed only when listening had succeeded.
Automation::~Automation() {
  while (!clients_.empty()) Close(clients_.back());
  if (listenWatch_ >= 0) loop_.Unwatch(listenWatch_);
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(path_.c_str());
  }
}

// Null both when the variable is unset or empty and when Listen fails; only the latter fills
// *error.
std::unique_ptr<Automation> Automation::FromEnvironment(Loop& loop, ui::Desktop& desktop,
                                                        std::string* error) {
  const char* path = std::getenv("TARNEL_AUTOMATION");
  if (!path || !*path) return nullptr;
  auto a = std::make_unique<Automation>(loop, desktop);
  if (!a->Listen(path, error)) return nullptr;
  return a;
}

bool Automation::Listen(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (listenFd_ >= 0) return fail("already listening");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence the size check with >=.
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return fail("socket path empty or too long");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  // A socket already at the path is unlinked so bind can take the name; any other kind of file is
  // left alone and listening fails.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return fail("a file that is not a socket is in the way: " + path);
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  // Only the user may connect: the endpoint drives the client.
  mode_t old = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  // The listen backlog is 4 pending connections; on any failure the descriptor is closed and
  // nothing is watched.
  if (rc != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    return fail("cannot listen on " + path + ": " + why);
  }
  listenFd_ = fd;
  path_ = path;
  listenWatch_ = loop_.Watch(fd, WatchEvents::Read, [this](WatchEvents) { Accept(); });
  return true;
}

void Automation::Accept() {
  // The socket is non-blocking, so accepting repeats until accept4 fails; one wake-up thus takes
  // every pending connection.
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto c = std::make_shared<Client>();
    c->fd = fd;
    // The callback holds only a weak pointer, so after Close has dropped the client the lock fails
    // and the event is ignored.
    std::weak_ptr<Client> weak = c;
    c->watch = loop_.Watch(fd, WatchEvents::Read, [this, weak](WatchEvents ready) {
      if (auto client = weak.lock()) OnClientReady(client, ready);
    });
    clients_.push_back(c);
  }
}

void Automation::Close(const std::shared_ptr<Client>& c) {
  if (c->closed) return;
  c->closed = true;
  loop_.Unwatch(c->watch);
  ::close(c->fd);
  clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

// Pending output is sent first; reading then drains the socket until it would block.
void Automation::OnClientReady(const std::shared_ptr<Client>& c, WatchEvents ready) {
  if (static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Write)) Flush(c);
  if (c->closed || !(static_cast<unsigned>(ready) & static_cast<unsigned>(WatchEvents::Read))) return;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(c->fd, buf, sizeof buf);
    if (n > 0) {
      c->in.append(buf, static_cast<size_t>(n));
      // Input longer than kMaxLine that holds no newline at all closes the connection, e.g. 1 MiB
      // plus one byte with no newline.
      if (c->in.size() > kMaxLine && c->in.find('\n') == std::string::npos) {
        Close(c);
        return;
      }
      continue;
    }
    if (n == 0) {
      // The peer closed its side: answer what is complete, then close.
      ProcessLines(c);
      // While one of this client's requests is still running, the connection stays open so that
      // request's answer can still go out.
      if (!c->busy) Close(c);
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Close(c);
      return;
    }
    // EAGAIN: everything available has been read.
    break;
  }
  ProcessLines(c);
}

// Lines end at '\n', a trailing '\r' is dropped, and empty lines are skipped. Each answer is
// flushed right after its request, so answers come back in request order.
void Automation::ProcessLines(const std::shared_ptr<Client>& c) {
  // A handler that pumps the loop may bring more input for this client; the
  // outer call answers it in order once the running request is done.
  if (c->busy) return;
  c->busy = true;
  // Clears busy on every exit, including the rethrown ProgramEnded.
  struct Guard {
    Client& c;
    ~Guard() { c.busy = false; }
  } guard{*c};
  size_t nl;
  // Flush closes the client on a send error; the closed check then stops further lines.
  while (!c->closed && (nl = c->in.find('\n')) != std::string::npos) {
    std::string line = c->in.substr(0, nl);
    c->in.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    try {
      c->out += Handle(line) + "\n";
    } catch (const ProgramEnded& e) {
      // The request ended the program: say so before unwinding to main().
      c->out += json{{"ok", true}, {"ended", e.Status()}}.dump() + "\n";
      Flush(c);
      // Rethrown so the program ends as requested; the guard has cleared busy by the time main()
      // sees it.
      throw;
    }
    Flush(c);
  }
}

// Sends as much as the socket accepts. On EAGAIN the rest stays in out and the watch becomes
// ReadWrite, so OnClientReady resumes sending; once out is empty the watch returns to Read only.
// MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE, and the client is
// then closed.
void Automation::Flush(const std::shared_ptr<Client>& c) {
  while (!c->closed && !c->out.empty()) {
    ssize_t n = ::send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c->out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Close(c);
    return;
  }
  if (!c->closed) loop_.ChangeWatch(c->watch, c->out.empty() ? WatchEvents::Read : WatchEvents::ReadWrite);
}

// Parse errors and JSON type errors thrown inside Run, for instance a non-string "widget", become
// "bad request" answers; other exceptions pass through.
std::string Automation::Handle(const std::string& line) {
  json answer;
  try {
    json req = json::parse(line);
    answer = Run(req);
  } catch (const json::exception& e) {
    answer = Error(std::string("bad request: ") + e.what());
  }
  // Texts from the widgets may hold bytes that are not UTF-8.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Lists the forms in the desktop's order, each with its widgets flattened depth first, plus the
// message boxes shown.
json Automation::Dump() const {
  json forms = json::array();
  for (const ui::Form* f : desktop_.Forms()) {
    json jf;
    jf["name"] = f->Name();
    jf["caption"] = f->Caption();
    jf["visible"] = f->Visible();
    jf["loaded"] = f->Loaded();
    jf["minimized"] = f->Minimized();
    jf["enabled"] = f->Enabled();
    jf["topmost"] = f->Topmost();
    jf["opacity"] = f->Opacity();
    jf["left"] = f->Left();
    jf["top"] = f->Top();
    jf["width"] = f->Width();
    jf["height"] = f->Height();
    jf["picture"] = PictureId(f->PictureId());
    jf["focused"] = f->Focused() ? json(f->Focused()->FullName()) : json(nullptr);
    json widgets = json::array();
    AddWidgets(*f, nullptr, widgets);
    jf["widgets"] = std::move(widgets);
    forms.push_back(std::move(jf));
  }
  json boxes = json::array();
  for (const auto& b : desktop_.MessageBoxesShown()) boxes.push_back({{"title", b.title}, {"text", b.text}});
  // Coordinates are design pixels at every scale; the factor tells a client
  // how large the windows really are on the screen.
  return json{{"ok", true},
              {"scale", desktop_.UiScale()},
              {"forms", std::move(forms)},
              {"messageBoxes", std::move(boxes)}};
}

// Dispatches on "cmd". dump, state, screenshot and window act directly. The input commands first
// check that real input could reach the target: the widget exists and is really visible, it and
// each of its containers are enabled, and its form is visible, enabled and not minimized.
json Automation::Run(const json& req) {
  if (!req.is_object() || !req.contains("cmd") || !req["cmd"].is_string()) return Error("no command");
  const std::string cmd = req["cmd"].get<std::string>();
  if (cmd == "dump") return Dump();
  if (cmd == "state") {
    // state is a callback member; while it is unset the command fails instead of answering.
    if (!state) return Error("no state available");
    json s = state();
    if (!s.is_object()) return Error("state is not an object");
    // Overwrites any "ok" key the callback put in its object.
    s["ok"] = true;
    return s;
  }
  if (cmd == "screenshot") {
    std::string formName = req.value("form", std::string("MainForm"));
    std::string path = req.value("path", std::string());
    if (path.empty()) return Error("no path");
    ui::Form* form = desktop_.FindForm(formName);
    if (!form) return Error("no form " + formName);
    // Without a screenshot callback no form can be drawn.
    if (!screenshot) return Error("screenshots need the display backend");
    auto image = screenshot(*form);
    if (!image) return Error("the form could not be drawn");
    std::string why;
    if (!ui::WritePng(path, *image, &why)) return Error("cannot write " + path + ": " + why);
    return json{{"ok", true}, {"path", path}, {"width", image->width}, {"height", image->height}};
  }
  if (cmd == "window") {
    std::string formName = req.value("form", std::string("MainForm"));
    ui::Form* form = desktop_.FindForm(formName);
    if (!form) return Error("no form " + formName);
    if (!form->Visible()) return Error("form " + formName + " is not visible");
    std::string action = req.value("action", std::string());
    if (action == "restore") {
      form->SetWindowState(ui::WindowState::Normal);
      desktop_.Activate(form);
    } else if (action == "minimize") {
      form->SetWindowState(ui::WindowState::Minimized);
    } else if (action == "activate") {
      desktop_.Activate(form);
    } else if (action == "close") {
      // Goes through the form's own close handler when it has one, so the form reacts as to a
      // user's close; otherwise the form is only hidden.
      if (form->on_close_request)
        form->on_close_request();
      else
        form->Hide();
    } else {
      return Error("action must be restore, minimize, activate or close");
    }
    return json{{"ok", true}};
  }
  if (cmd != "mouse" && cmd != "click" && cmd != "dblclick" && cmd != "key" && cmd != "text")
    return Error("unknown command " + cmd);

  // The target: a widget (as real input could reach it), or a whole form.
  std::string formName = req.value("form", std::string("MainForm"));
  ui::Widget* widget = nullptr;
  ui::Form* form = nullptr;
  if (req.contains("widget")) {
    std::string path = req["widget"].get<std::string>();
    widget = desktop_.FindWidget(path, formName);
    if (!widget) return Error("no widget " + path);
    form = &widget->GetForm();
    if (!form->Visible() || !widget->ReallyVisible()) return Error("widget " + path + " is not visible");
    // Climbs from the widget through each container: any disabled level rejects the request.
    for (ui::Widget* w = widget; w; w = w->Container())
      if (!w->Enabled()) return Error("widget " + path + " is disabled");
  } else {
    form = desktop_.FindForm(formName);
    if (!form) return Error("no form " + formName);
    if (!form->Visible()) return Error("form " + formName + " is not visible");
  }
  if (!form->Enabled()) return Error("form " + form->Name() + " is disabled");
  if (form->Minimized()) return Error("form " + form->Name() + " is minimized");
  // Modifier mask for mouse and key events; 0 when not given.
  int shiftMask = req.value("shift", 0);

  if (cmd == "click" || cmd == "dblclick") {
    if (!widget) return Error("no widget given");
    if (cmd == "click")
      desktop_.ClickWidget(*widget);
    else
      desktop_.DoubleClickWidget(*widget);
    return json{{"ok", true}};
  }
  if (cmd == "mouse") {
    int button = ButtonFromName(req);
    if (button < 0) return Error("unknown button");
    std::string action = req.value("action", std::string());
    if (action != "down" && action != "up" && action != "move")
      return Error("action must be down, up or move");
    auto x = OptionalInt(req, "x"), y = OptionalInt(req, "y");
    if (widget) {
      // A move carries no button (0). The widget form passes x and y on even when absent, whereas
      // the form form below requires both.
      desktop_.MouseWidget(*widget, action, action == "move" ? 0 : button, shiftMask, x, y);
    } else {
      if (!x || !y) return Error("x and y needed without a widget");
      if (action == "down") desktop_.MouseDown(*form, *x, *y, button, shiftMask);
      if (action == "up") desktop_.MouseUp(*form, *x, *y, button, shiftMask);
      if (action == "move") desktop_.MouseMove(*form, *x, *y, 0, shiftMask);
    }
    return json{{"ok", true}};
  }
  if (cmd == "key") {
    int code = 0;
    if (req.contains("key") && req["key"].is_number_integer())
      code = req["key"].get<int>();
    else
      code = KeyCodeFromName(req.value("key", std::string()));
    // Codes outside 1 to 255 are rejected, including the 0 an unknown name gives.
    if (code <= 0 || code > 255) return Error("unknown key");
    // The form is activated and the widget focused first, so the press goes where a user's would;
    // down then up makes one complete press.
    desktop_.Activate(form);
    if (widget && widget->CanFocus()) widget->SetFocus();
    desktop_.KeyDown(*form, code, shiftMask);
    desktop_.KeyUp(*form, code, shiftMask);
    return json{{"ok", true}};
  }
  // text
  if (!req.contains("text") || !req["text"].is_string()) return Error("no text");
  // Text goes to the focused widget of the form; with a widget given, it is focused first and must
  // accept focus.
  desktop_.Activate(form);
  if (widget) {
    if (!widget->CanFocus()) return Error("widget " + widget->FullName() + " takes no text");
    widget->SetFocus();
  }
  desktop_.TextInput(*form, req["text"].get<std::string>());
  return json{{"ok", true}};
}

}  // namespace platform
