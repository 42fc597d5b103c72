// The real tarnel-server under load: 250 tables of four raw clients each
// (1,000 connections) on loopback, no bots, every client answering at once,
// so the tables play whole games as fast as the rules allow. Reported: games
// completed per second, the server's CPU time and peak resident memory, the
// time from a client's play (or pass) to its broadcast reaching the other
// three players of the table (median, p99), and whether the server dropped
// or refused anything: messages it ignored or refused (its log), plays sent
// and never broadcast back, connections closed or refused.
//
//   load_bench [--tables N] [--seconds S] [--server PATH] [--keep-log FILE]
//
// The clients come from 127.1.x.y, one address per table (the server's
// default per-address and total connection limits hold as they are). The
// accounts file uses a cheap hash method: the logins are not what is
// measured. The server's pid is printed so that a profiler can be attached
// during the run (see tests/bench/server/README.md).
#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Msg = std::array<uint8_t, 272>;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

uint32_t U32LE(const uint8_t* m) {
  return m[0] | (m[1] << 8) | (m[2] << 16) | (static_cast<uint32_t>(m[3]) << 24);
}

struct Table;

struct Client {
  int index = 0;
  int fd = -1;
  Table* table = nullptr;
  std::vector<uint8_t> in;
  std::string out;
  bool loggedIn = false, refused = false, closed = false;
  int seatMask = 0;  // 1, 2, 4, 8 once known
  uint8_t token[2] = {0, 0};
  std::vector<uint32_t> hand;
  int tableSingle = 0;  // rank of a single on the table; 99 for anything else
  int64_t sent = 0;     // plays and passes
  int64_t echoed = 0;   // of those, broadcast back
  size_t seen = 0;      // the table's acts whose broadcast this client has had
};

struct Table {
  // Every act (play or pass) at the table in order: when it was sent, and
  // how many of the other three have not had its broadcast yet. The next
  // player acts as soon as he has it, often before the others have it too,
  // so acts are told apart by their place in the order, which the server
  // keeps for everyone.
  struct Act {
    int64_t at;
    int left;
  };
  std::vector<Act> acts;
  int64_t games = 0;
  int64_t lastProgressUs = 0;
};

struct Stats {
  std::vector<uint32_t> eachUs;  // play -> one other player has its broadcast
  std::vector<uint32_t> allUs;   // play -> the last of the other three has it
  int64_t messagesIn = 0;
};

bool g_draining = false;  // the window is over: no new plays, only what is in flight

void Flush(Client& c) {
  while (!c.out.empty()) {
    const ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (w > 0) {
      c.out.erase(0, w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    return;  // EAGAIN: the rest goes with the next event (EPOLLOUT stays armed)
  }
}

void Send(Client& c, Msg m) {
  m[6] = static_cast<uint8_t>(c.seatMask);
  m[260] = c.token[0];
  m[261] = c.token[1];
  c.out.append(reinterpret_cast<const char*>(m.data()), m.size());
  Flush(c);
}

void SendReady(Client& c) {
  Msg m{};
  m[3] = 16;
  m[15] = 1;
  Send(c, m);
}

// The simplest legal play: lead the lowest card as a single; follow a single
// with the lowest higher single; otherwise pass.
void Act(Client& c, const uint8_t* m) {
  Msg out{};
  out[3] = 7;
  auto key = [](uint32_t v) { return static_cast<int>(v & 0xFFFF); };
  auto rankOf = [](uint32_t v) { return static_cast<int>((v >> 8) & 0xFF); };
  std::sort(c.hand.begin(), c.hand.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  uint32_t pick = 0;
  bool play = false;
  if (m[15] == 1 || m[15] == 9) {
    pick = c.hand.front();
    play = true;
    c.tableSingle = 0;
  } else if (c.tableSingle > 0) {
    for (uint32_t v : c.hand)
      if (rankOf(v) > c.tableSingle) {
        pick = v;
        play = true;
        break;
      }
  }
  if (play) {
    out[15] = 2;
    out[16] = ((pick >> 16) & 15) == 1 ? 1 : 0;
    out[17] = 1;
    out[18] = 1;
    out[20] = static_cast<uint8_t>((pick >> 24) & 15);
  } else {
    out[15] = 1;
  }
  c.table->acts.push_back({NowUs(), 3});
  ++c.sent;
  Send(c, out);
}

void OnMessage(Client& c, const uint8_t* m, Stats& stats) {
  ++stats.messagesIn;
  Table& t = *c.table;
  switch (m[3]) {
    case 18:
      if (m[15] == 1) {
        c.loggedIn = true;
        c.token[0] = m[260];
        c.token[1] = m[261];
      } else {
        c.refused = true;
      }
      break;
    case 20:
      if (c.seatMask == 0) {
        c.seatMask = m[6];
        SendReady(c);
      }
      break;
    case 1:
      if (c.hand.size() >= 10) c.hand.clear();
      c.hand.push_back(U32LE(m + 16));
      break;
    case 2:
      if (m[6] == c.seatMask && !g_draining) {
        Msg call{};
        call[3] = 3;
        call[11] = 2;  // decline
        Send(c, call);
      }
      break;
    case 6: {
      const int64_t now = NowUs();
      t.lastProgressUs = now;
      // The announcement of a game's first turn names the leader as the one
      // who acted and the one to act, with no cards: it answers no act.
      const bool firstTurn = m[17] == 0 && m[15] == 1 && m[6] == m[11];
      if (!firstTurn && c.seen < t.acts.size()) {
        Table::Act& act = t.acts[c.seen++];
        if (m[6] == c.seatMask) {
          ++c.echoed;
        } else {
          stats.eachUs.push_back(static_cast<uint32_t>(now - act.at));
          if (--act.left == 0) stats.allUs.push_back(static_cast<uint32_t>(now - act.at));
        }
      }
      if (m[15] == 1 || m[15] == 9 || m[15] == 10) c.tableSingle = 0;
      if (m[17] > 0)
        c.tableSingle = m[17] == 1 && m[18] == 1 ? ((m[22] & 15) == 1 ? m[20] >> 4 : m[21]) : 99;
      if (m[6] == c.seatMask && m[17] > 0) {
        for (int k = 0; k < m[17]; ++k) {
          auto it = std::find_if(c.hand.begin(), c.hand.end(),
                                 [&](uint32_t v) { return (v >> 24) == m[23 + 4 * k]; });
          if (it != c.hand.end()) c.hand.erase(it);
        }
      }
      if (m[11] == c.seatMask && m[15] != 10 && !g_draining) Act(c, m);
      break;
    }
    case 16:
      if (m[15] == 0) {
        if (c.index % 4 == 0) ++t.games;
        c.hand.clear();
        if (!g_draining) SendReady(c);
      }
      break;
    default:
      break;
  }
}

int64_t ProcCpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t i = close + 2;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    fields.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  // Fields 14 and 15 of the line (utime, stime); fields[0] is field 3.
  return std::stoll(fields[11]) + std::stoll(fields[12]);
}

std::string ProcStatus(pid_t pid, const char* key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return line.substr(std::strlen(key));
  return "?";
}

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  return a == std::string::npos ? s : s.substr(a);
}

// The one-minute load average: on a shared machine the figures depend on it.
std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string one;
  f >> one;
  return one;
}

uint32_t Percentile(std::vector<uint32_t> v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

int main(int argc, char** argv) {
  int tables = 250;
  int seconds = 30;
  std::string serverBin;
  std::string keepLog;
  if (const char* bin = std::getenv("TARNEL_BIN")) serverBin = std::string(bin) + "/tarnel-server";
#ifdef TARNEL_BIN_DIR
  if (serverBin.empty()) serverBin = std::string(TARNEL_BIN_DIR) + "/tarnel-server";
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tables" && i + 1 < argc) tables = std::atoi(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (a == "--server" && i + 1 < argc) serverBin = argv[++i];
    else if (a == "--keep-log" && i + 1 < argc) keepLog = argv[++i];
    else {
      std::fprintf(stderr, "usage: load_bench [--tables N] [--seconds S] [--server PATH] [--keep-log FILE]\n");
      return 2;
    }
  }
  const int clients = tables * 4;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes (a profiler waits for them)

  // 1,000 sockets here: the soft descriptor limit is raised to the hard one.
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < static_cast<rlim_t>(clients) + 64) {
    std::fprintf(stderr, "descriptor limit %llu is too low for %d clients\n",
                 static_cast<unsigned long long>(rl.rlim_cur), clients);
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);

  char tmpl[] = "/tmp/tarnel-load-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  {
    std::ofstream acc(dir + "/accounts");
    crypt_data data{};
    const std::string hash = crypt_r("pw", "$5$rounds=1000$loadbench$", &data);
    for (int i = 0; i < clients; ++i) acc << "p" << i << ":" << hash << "\n";
  }
  const std::string logPath = dir + "/server.log";
  const pid_t server = fork();
  if (server == 0) {
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(logFd, 1);
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    const std::string t = std::to_string(tables);
    execl(serverBin.c_str(), serverBin.c_str(), "--listen", "127.0.0.1:0", "--tables", t.c_str(), "--accounts",
          (dir + "/accounts").c_str(), "--gold", "1000000000000", "--seed", "7", static_cast<char*>(nullptr));
    _exit(127);
  }
  int port = 0;
  for (int i = 0; i < 500 && port == 0; ++i) {
    std::ifstream f(logPath);
    std::string line;
    if (std::getline(f, line) && line.rfind("listening on ", 0) == 0) port = std::atoi(line.c_str() + line.rfind(':') + 1);
    if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!port) {
    std::fprintf(stderr, "the server did not start (%s)\n", serverBin.c_str());
    kill(server, SIGKILL);
    return 1;
  }
  std::printf("server pid %d, port %d, %d tables, %d clients\n", server, port, tables, clients);
  std::fflush(stdout);

  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Table> tableState(tables);
  std::vector<Client> cs(clients);
  Stats stats;
  auto pump = [&](int timeoutMs) {
    epoll_event evs[256];
    const int n = epoll_wait(ep, evs, 256, timeoutMs);
    for (int k = 0; k < n; ++k) {
      Client& c = cs[evs[k].data.u32];
      if (evs[k].events & EPOLLOUT) Flush(c);
      if (!(evs[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      uint8_t buf[65536];
      for (;;) {
        const ssize_t r = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r > 0) {
          c.in.insert(c.in.end(), buf, buf + r);
          size_t off = 0;
          for (; c.in.size() - off >= 272; off += 272) {
            OnMessage(c, &c.in[off], stats);
          }
          c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(off));
          continue;
        }
        if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          if (!c.closed) {
            c.closed = true;
            epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
          }
        }
        break;
      }
    }
  };

  // Logins one after the other, so that client i sits at table i / 4.
  const auto loginStart = Clock::now();
  for (int i = 0; i < clients; ++i) {
    Client& c = cs[i];
    c.index = i;
    c.table = &tableState[i / 4];
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | static_cast<uint32_t>(i / 4 + 1));
    if (bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      std::perror("bind");
      return 1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      std::perror("connect");
      return 1;
    }
    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
    ev.data.u32 = static_cast<uint32_t>(i);
    epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    Msg login{};
    login[3] = 18;
    login[14] = 1;
    const std::string name = "p" + std::to_string(i);
    std::memcpy(&login[16], name.data(), name.size());
    std::memcpy(&login[32], "pw", 2);
    c.out.assign(reinterpret_cast<const char*>(login.data()), login.size());
    Flush(c);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!c.loggedIn && !c.refused && !c.closed && Clock::now() < until) pump(10);
    if (!c.loggedIn) {
      std::fprintf(stderr, "client %d was not logged in\n", i);
      return 1;
    }
  }
  const double loginSeconds = std::chrono::duration<double>(Clock::now() - loginStart).count();
  std::printf("logins: %d in %.2f s; measuring for %d s\n", clients, loginSeconds, seconds);

  // The window: everything measured from here.
  stats = Stats{};
  for (auto& t : tableState) t.games = 0;
  int64_t sentBefore = 0;
  for (auto& c : cs) sentBefore += c.sent;
  const std::string load0 = LoadAverage();
  const int64_t cpu0 = ProcCpuTicks(server);
  rusage ru0{};
  getrusage(RUSAGE_SELF, &ru0);
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) pump(50);
  const double window = std::chrono::duration<double>(Clock::now() - start).count();
  const int64_t cpu1 = ProcCpuTicks(server);
  rusage ru1{};
  getrusage(RUSAGE_SELF, &ru1);
  int64_t games = 0;
  for (auto& t : tableState) games += t.games;

  // Drain: no new acts; whatever was sent must come back.
  g_draining = true;
  const auto drainEnd = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < drainEnd) pump(50);
  int64_t sent = 0, echoed = 0;
  int closedConns = 0;
  for (auto& c : cs) {
    sent += c.sent;
    echoed += c.echoed;
    closedConns += c.closed ? 1 : 0;
  }
  int stalled = 0;
  const int64_t now = NowUs();
  for (auto& t : tableState)
    if (now - t.lastProgressUs > 4000000) ++stalled;
  const std::string hwm = ProcStatus(server, "VmHWM:");
  const std::string rss = ProcStatus(server, "VmRSS:");

  int refusedLines = 0, ignoredLines = 0, closedLines = 0, limitLines = 0;
  {
    std::ifstream f(logPath);
    std::string line;
    while (std::getline(f, line)) {
      if (line.find("refused from seat") != std::string::npos || line.find("login refused") != std::string::npos)
        ++refusedLines;
      if (line.find(": ignored ") != std::string::npos) ++ignoredLines;
      if (line.find(" closed: ") != std::string::npos) ++closedLines;
      if (line.rfind("refused a connection", 0) == 0 || line.find("throttled") != std::string::npos) ++limitLines;
    }
  }
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  for (auto& c : cs) close(c.fd);
  if (!keepLog.empty()) std::rename(logPath.c_str(), keepLog.c_str());
  unlink(logPath.c_str());
  unlink((dir + "/accounts").c_str());
  rmdir(dir.c_str());

  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double serverCpu = static_cast<double>(cpu1 - cpu0) / tick;
  auto secs = [](const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_usec - a.tv_usec) / 1e6;
  };
  const double benchCpu = secs(ru0.ru_utime, ru1.ru_utime) + secs(ru0.ru_stime, ru1.ru_stime);
  std::printf("window: %.1f s, games completed: %lld (%.1f per second), acts (plays and passes): %lld (%.0f per second)\n",
              window, static_cast<long long>(games), static_cast<double>(games) / window,
              static_cast<long long>(sent - sentBefore), static_cast<double>(sent - sentBefore) / window);
  std::printf("server CPU: %.2f s in %.1f s (%.0f%% of one core), %.2f ms per game, %.1f us per act; peak RSS %s, "
              "RSS at the end %s\n",
              serverCpu, window, 100.0 * serverCpu / window, games ? 1000.0 * serverCpu / static_cast<double>(games) : 0.0,
              sent > sentBefore ? 1e6 * serverCpu / static_cast<double>(sent - sentBefore) : 0.0, Trim(hwm).c_str(),
              Trim(rss).c_str());
  std::printf("machine: %d cores, load average at the start %s, at the end %s\n",
              static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), load0.c_str(), LoadAverage().c_str());
  std::printf("bench clients' CPU: %.2f s (%.0f%% of one core)\n", benchCpu, 100.0 * benchCpu / window);
  std::printf("play -> broadcast at each other player: median %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
              Percentile(stats.eachUs, 0.5) / 1000.0, Percentile(stats.eachUs, 0.99) / 1000.0,
              Percentile(stats.eachUs, 1.0) / 1000.0, stats.eachUs.size());
  std::printf("play -> broadcast at the last of the other three: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              Percentile(stats.allUs, 0.5) / 1000.0, Percentile(stats.allUs, 0.99) / 1000.0,
              Percentile(stats.allUs, 1.0) / 1000.0);
  std::printf("dropped or refused: acts sent %lld, broadcast back %lld (missing %lld); server lines: %d refused, "
              "%d ignored, %d closed, %d limit; connections closed on us %d; tables stalled at the end %d\n",
              static_cast<long long>(sent), static_cast<long long>(echoed), static_cast<long long>(sent - echoed),
              refusedLines, ignoredLines, closedLines, limitLines, closedConns, stalled);
  const bool clean = sent == echoed && refusedLines == 0 && ignoredLines == 0 && closedLines == 0 &&
                     limitLines == 0 && closedConns == 0;
  std::printf("%s\n", clean ? "no legal message dropped or refused" : "SOMETHING WAS DROPPED OR REFUSED");
  return clean ? 0 : 1;
}
