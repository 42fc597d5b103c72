// The client's command line as main() handles it: argv (laid out as the
// kernel does, each argument followed by its NUL) joined into the launch
// line, the password field scrubbed from the argument memory, and the
// fifteen launch fields read into a started client. The first input byte
// picks how the rest becomes argv: arguments split at NUL bytes, or pieces
// joined by '$' into one launch line (so inputs reach the later fields),
// optionally cut at blanks into several arguments.
// Checks: the scrub writes only inside each argument, keeps every other field
// and the field count, and leaves nothing of the password but the blanks
// between arguments; an accepted line gives login fields that fit the login
// message.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/args.h"
#include "platform/end_program.h"
#include "run/startup.h"
#include "state/client.h"
#include "support/client_rig.h"
#include "wire/message.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char ch : line) {
    if (ch == '$')
      out.emplace_back();
    else
      out.back() += ch;
  }
  return out;
}

// The arguments the input stands for.
std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size && pieces.size() < 64; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  const uint8_t mode = data[0];
  if (mode % 3 == 0) return pieces;
  std::string line;
  for (size_t i = 0; i < pieces.size(); ++i) line += (i ? "$" : "") + pieces[i];
  if (mode & 4) line += '$';
  if (mode % 3 == 1) return {line};
  std::vector<std::string> args(1);
  for (char ch : line) {
    if (ch == ' ')
      args.emplace_back();
    else
      args.back() += ch;
  }
  return args;
}

// The fields ParseCommandLine writes, for the reset and the digest.
#define TARNEL_LAUNCH_FIELDS(X)                                                                              \
  X(commandLine) X(g_strUser) X(g_strPass) X(g_strServerIP) X(g_nServerPort) X(roomName) X(g_nProxyType)      \
  X(g_strProxyIP) X(g_nProxyPort) X(g_strProxyUser) X(g_strProxyPass) X(proxyUserLen) X(proxyPassLen)        \
  X(g_bHallMode) X(g_strHallTitle) X(g_strTableCaption) X(Prop_swicth) X(g_nPropParam) X(g_bWatch)

// One started client for the whole run, and an untouched twin started the
// same way: before each input every field the parse can write is copied
// back from the twin, so each input meets the state of a fresh client.
struct Clients {
  testing_client::ClientRig rig{{.prefix = "tarnel-fuzz-args", .loadDesignPicture = {}}};
  testing_client::ClientRig twin{{.prefix = "tarnel-fuzz-args", .loadDesignPicture = {}}};
  Clients() {
    rig.Load();
    twin.Load();
  }
  void Reset() {
    state::Client& c = *rig.client;
    const state::Client& t = *twin.client;
#define TARNEL_COPY(f) c.f = t.f;
    TARNEL_LAUNCH_FIELDS(TARNEL_COPY)
#undef TARNEL_COPY
    c.custom[0].name = t.custom[0].name;
    c.userinfo[0].valueG = t.userinfo[0].valueG;
    c.MainForm.Location->SetCaption(t.MainForm.Location->Caption());
    c.MainForm.Location->SetFontSize(t.MainForm.Location->FontSize());
  }
};

Clients* g_clients = nullptr;
std::string g_digest;

std::string Digest(const state::Client& c) {
  std::string d;
#define TARNEL_ADD(f) d += std::string(#f) + "=" + Text(c.f) + "\n";
  auto Text = [](const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
      return v;
    else
      return std::to_string(v);
  };
  TARNEL_LAUNCH_FIELDS(TARNEL_ADD)
#undef TARNEL_ADD
  d += "name=" + c.custom[0].name + "\nvalueG=" + std::to_string(c.userinfo[0].valueG);
  d += "\nLocation=" + c.MainForm.Location->Caption() + "/" + std::to_string(c.MainForm.Location->FontSize());
  return d;
}

}  // namespace

extern "C" const char* TarnelFuzzDigest() { return g_digest.c_str(); }
extern "C" void TarnelFuzzFresh() {
  delete g_clients;
  g_clients = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<std::string> args = Arguments(data, size);

  std::vector<char> mem;
  std::vector<size_t> at;
  for (const std::string& a : args) {
    at.push_back(mem.size());
    mem.insert(mem.end(), a.begin(), a.end());
    mem.push_back('\0');
  }
  std::vector<char*> argv{nullptr};  // argv[0], the program, is never read
  for (size_t o : at) argv.push_back(mem.data() + o);
  const int argc = static_cast<int>(argv.size());

  const std::string line = platform::JoinArguments(argc, argv.data());
  platform::ScrubLaunchField(argc, argv.data(), 1);

  for (size_t i = 0; i < args.size(); ++i) {
    const size_t n = std::strlen(argv[i + 1]);
    Check(n <= args[i].size());
    for (size_t k = n; k <= args[i].size(); ++k) Check(mem[at[i] + k] == '\0');
  }
  const std::vector<std::string> was = Fields(line);
  const std::vector<std::string> now = Fields(platform::JoinArguments(argc, argv.data()));
  Check(was.size() == now.size());
  for (size_t f = 0; f < now.size(); ++f) {
    if (f == 1)
      Check(now[f].find_first_not_of(' ') == std::string::npos);
    else
      Check(now[f] == was[f]);
  }

  if (!g_clients) g_clients = new Clients;
  g_clients->Reset();
  state::Client& c = *g_clients->rig.client;
  try {
    if (run::ParseCommandLine(c, line)) {
      Check(protocol::IsSingleByteText(c.g_strUser) && c.g_strUser.size() <= 16);
      Check(protocol::IsSingleByteText(c.g_strPass) && c.g_strPass.size() <= 16);
      Check(c.proxyUserLen == c.g_strProxyUser.size() && c.proxyPassLen == c.g_strProxyPass.size());
      const protocol::Msg login = run::BuildLoginMsg(c);
      Check(std::memcmp(login.data() + 16, c.g_strUser.data(), c.g_strUser.size()) == 0);
      Check(std::memcmp(login.data() + 32, c.g_strPass.data(), c.g_strPass.size()) == 0);
    }
  } catch (const platform::ProgramEnded&) {
  }
  g_digest = Digest(c);
  return 0;
}
