#include "lobby/link/launch.h"

#include <cerrno>
#include <cstdlib>

namespace lobby {

namespace {

// At most five digits keeps v well inside int before the range check: "65536" parses to 65536 and
// is refused, "080" gives 80, and a sign, blank or empty string fails.
bool ParsePort(std::string_view s, int& port) {
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 65535) return false;
  port = v;
  return true;
}

// A launch field may not contain the separator.
bool FieldSafe(std::string_view s) {
  return s.find('$') == std::string_view::npos;
}

}  // namespace

std::optional<Proxy> ParseProxy(std::string_view url, std::string* error) {
  constexpr std::string_view kScheme = "socks5://";
  if (url.substr(0, kScheme.size()) != kScheme) {
    if (error) *error = "proxy must be socks5://[user:pass@]host:port";
    return std::nullopt;
  }
  url.remove_prefix(kScheme.size());
  Proxy p;
  if (auto at = url.rfind('@'); at != std::string_view::npos) {
    std::string_view cred = url.substr(0, at);
    url.remove_prefix(at + 1);
    auto colon = cred.find(':');
    p.user = std::string(cred.substr(0, colon));
    if (colon != std::string_view::npos) p.password = std::string(cred.substr(colon + 1));
    // The SOCKS5 user/password sub-negotiation carries each in at most 255 bytes.
    if (p.user.size() > 255 || p.password.size() > 255) {
      if (error) *error = "proxy user and password are at most 255 bytes";
      return std::nullopt;
    }
  }
  // Without a colon the port stays at its default of 1080; "h:" fails, because ParsePort refuses
  // an empty string.
  auto colon = url.rfind(':');
  if (colon != std::string_view::npos) {
    if (!ParsePort(url.substr(colon + 1), p.port)) {
      if (error) *error = "bad proxy port";
      return std::nullopt;
    }
    url = url.substr(0, colon);
  }
  if (url.empty()) {
    if (error) *error = "proxy host missing";
    return std::nullopt;
  }
  p.host = std::string(url);
  return p;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  bool haveServer = false, haveUser = false, havePassword = false;
  size_t i = 0;
  auto fail = [&](const std::string& why) -> std::optional<Options> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // i is advanced past "--" so that the copy after the loop takes only the client and its
    // arguments.
    if (a == "--") {
      ++i;
      break;
    }
    // value() moves i onto the flag's value, so a still names the flag afterwards.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (a == "--hall") {
      o.hall = true;
      continue;
    }
    if (a == "--props") {
      o.props = true;
      continue;
    }
    // Every flag except --hall and --props consumes the next argument first, so an unknown last
    // flag reports "needs a value" rather than "unknown option".
    const std::string* v = value();
    if (!v) return fail(a + " needs a value");
    if (a == "--caption") {
      o.caption = *v;
    } else if (a == "--server") {
      auto colon = v->rfind(':');
      if (colon == std::string::npos || !ParsePort(std::string_view(*v).substr(colon + 1), o.port))
        return fail("--server needs HOST:PORT");
      o.host = v->substr(0, colon);
      // ":8000" parses but leaves haveServer false, so the later check rejects it.
      haveServer = !o.host.empty();
    } else if (a == "--user") {
      o.user = *v;
      haveUser = true;
    } else if (a == "--password") {
      o.password = *v;
      havePassword = true;
    } else if (a == "--room") {
      o.room = *v;
    } else if (a == "--proxy") {
      // ParseProxy has already written its own reason into error.
      auto p = ParseProxy(*v, error);
      if (!p) return std::nullopt;
      o.proxy = *p;
    } else {
      return fail("unknown option " + a);
    }
  }
  for (; i < args.size(); ++i) o.client.push_back(args[i]);
  if (o.caption.empty()) return fail("--caption is required");
  if (!haveServer) return fail("--server HOST:PORT is required");
  if (!haveUser || !havePassword) return fail("--user and --password are required");
  if (o.client.empty()) return fail("the client to start goes after --");
  // The login message holds each in 16 single-byte characters.
  for (const std::string* s : {&o.user, &o.password}) {
    if (s->empty() || s->size() > 16) return fail("user and password are 1-16 characters");
    // Bytes 0x21 to 0x7E leave out space and control characters.
    for (unsigned char c : *s)
      if (c < 0x21 || c > 0x7E) return fail("user and password are printable ASCII without blanks");
  }
  // A '$' inside any of these would put an extra separator into the joined command line and shift
  // every later field.
  for (const std::string* s : {&o.caption, &o.host, &o.user, &o.password, &o.room})
    if (!FieldSafe(*s)) return fail("no field may contain '$'");
  if (o.proxy && (!FieldSafe(o.proxy->host) || !FieldSafe(o.proxy->user) || !FieldSafe(o.proxy->password)))
    return fail("no field may contain '$'");
  return o;
}

std::string TableCaption(const Options& o) {
  // With the default room the caption is "Tarnel - Tarnel".
  return "Tarnel - " + o.room;
}

std::string CaptionTheTableFinds(const Options& o) {
  return o.hall ? o.caption : "Quillmere";
}

std::vector<std::string> LaunchFields(const Options& o) {
  // Fields 6 to 10 are filled only with a proxy; without one, the type and port are "0" and the
  // rest empty. Field 15 is always "0".
  return {
      o.user,
      o.password,
      o.host,
      std::to_string(o.port),
      o.room,
      o.proxy ? "5" : "0",
      o.proxy ? o.proxy->host : "",
      o.proxy ? std::to_string(o.proxy->port) : "0",
      o.proxy ? o.proxy->user : "",
      o.proxy ? o.proxy->password : "",
      o.hall ? "1" : "0",
      o.caption,
      TableCaption(o),
      o.props ? "1" : "0",
      "0",
  };
}

std::string CommandLine(const Options& o) {
  std::string s;
  // Every field, the last included, is followed by '$': user u, password p, host h, port 5,
  // caption C and the defaults give "u$p$h$5$Tarnel$0$$0$$$0$C$Tarnel - Tarnel$0$0$".
  for (const std::string& f : LaunchFields(o)) s += f + "$";
  return s;
}

std::string CommandLineForLog(const Options& o) {
  // The masking works on a copy, so o keeps its passwords; an empty proxy password stays an empty
  // field.
  Options masked = o;
  masked.password = "***";
  if (masked.proxy && !masked.proxy->password.empty()) masked.proxy->password = "***";
  return CommandLine(masked);
}

uint32_t AnswerTo(uint32_t msg) {
  // Only kQueryBusy draws an answer; every other code, known or not, gives 0.
  return msg == kQueryBusy ? kInGame : 0;
}

std::string Describe(uint32_t msg, uint32_t wParam) {
  switch (msg) {
    case kReconnectNow:
      return "the table is connecting, or its login was refused";
    case kQueryBusy:
      return "the table wrote or got its login";
    case kLeft:
      return "the table is not in a game (or has left)";
    case kInGame:
      return "the table is in a game";
    case kLoginPending:
      return "the table's login is not answered yet";
    case 274:
      // Code 274 is told apart by wParam; any other value gives the generic text.
      if (wParam == 0xF120) return "restore the lobby window";
      if (wParam == 0xF020) return "minimise the lobby window";
      return "system command";
    default:
      return "";
  }
}

}  // namespace lobby
