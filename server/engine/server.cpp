#include "server/engine/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

namespace server {

namespace {

constexpr size_t kMaxOut = 4 << 20;  // a client that stops reading is dropped past this
constexpr int kMaxInvalid = 1000;    // a client sending this much nonsense is dropped
constexpr size_t kMaxHeld = 127;     // what a client's receive ring can take at once

bool SetNonBlocking(int fd) {
  int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

}  // namespace

Server::Server(const ServerOptions& options, Accounts accounts, LogFn log)
    : opt_(options),
      accounts_(std::move(accounts)),
      log_(std::move(log)),
      tokenRng_(static_cast<uint32_t>(options.seed)) {
  opt_.settings.bots = opt_.bots;
  spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  const int n = std::max(1, opt_.tables);
  sessions_.resize(static_cast<size_t>(n) * 4);
  for (int t = 0; t < n; ++t) {
    tables_.push_back(std::make_unique<Table>(t, opt_.settings, opt_.seed, *this, gameCounter_));
    if (opt_.bots) tables_.back()->FillWithBots(0);
  }
}

Server::~Server() {
  for (auto& [id, c] : conns_) close(c.fd);
  if (listenFd_ >= 0) close(listenFd_);
  if (spareFd_ >= 0) close(spareFd_);
  if (epollFd_ >= 0) close(epollFd_);
}

bool Server::Watch(int fd, uint64_t key, uint32_t events, bool add) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = key;
  return epoll_ctl(epollFd_, add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev) == 0;
}

void Server::WatchCommands(int fd) {
  commandFd_ = fd;
  // A regular file or /dev/null cannot be watched (and is always ready): it
  // is read once a round until its end instead.
  commandAlwaysReady_ = !Watch(fd, kCommandKey, EPOLLIN, true);
}

void Server::ReadCommands() {
  char buf[1024];
  ssize_t r = read(commandFd_, buf, sizeof buf);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (r <= 0) {
    // End of the command input: keep serving.
    if (!commandAlwaysReady_) epoll_ctl(epollFd_, EPOLL_CTL_DEL, commandFd_, nullptr);
    commandFd_ = -1;
    return;
  }
  commandBuf_.append(buf, r);
  size_t nl;
  while ((nl = commandBuf_.find('\n')) != std::string::npos) {
    std::string line = commandBuf_.substr(0, nl);
    commandBuf_.erase(0, nl + 1);
    Command(line);
  }
}

int64_t Server::Now() const {
  if (opt_.clock) return opt_.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Server::Listen(std::string* error) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(opt_.port));
  if (inet_pton(AF_INET, opt_.host.c_str(), &a.sin_addr) != 1) {
    if (error) *error = "not an IPv4 address: " + opt_.host;
    return false;
  }
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, SOMAXCONN) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  SetNonBlocking(listenFd_);
  if (!Watch(listenFd_, kListenKey, EPOLLIN, true)) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  socklen_t len = sizeof a;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  return true;
}

int64_t Server::NextDeadline() const {
  int64_t due = Table::kNever;
  for (const auto& t : tables_) due = std::min(due, t->NextDeadline());
  if (!connDeadlines_.empty()) due = std::min(due, connDeadlines_.top().at);
  return due;
}

void Server::AdvanceTables() {
  const int64_t now = Now();
  for (auto& t : tables_) {
    // A table that settles a game stops its round there; go on while due.
    for (int i = 0; i < 64 && t->NextDeadline() <= now; ++i) t->Advance(now);
  }
}

void Server::RunOnce(int maxWaitMs) {
  // epoll, not poll: a round costs what is ready, not what is open (with a
  // thousand connections poll's scan of every descriptor, and ours of every
  // connection, showed in the profile; tests/bench/server/README.md).
  int wait = maxWaitMs;
  const int64_t due = NextDeadline();
  if (due != Table::kNever) wait = static_cast<int>(std::clamp<int64_t>(due - Now(), 0, maxWaitMs));
  if (commandAlwaysReady_ && commandFd_ >= 0) wait = 0;
  epoll_event events[256];
  const int n = epoll_wait(epollFd_, events, 256, wait);
  for (int i = 0; i < n; ++i) {
    const uint64_t key = events[i].data.u64;
    if (key == kListenKey) {
      Accept();
    } else if (key == kCommandKey) {
      if (commandFd_ >= 0) ReadCommands();
    } else {
      const int id = static_cast<int>(key);
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        if (!conns_.count(id)) continue;
        ReadFrom(id);
      }
      if ((events[i].events & EPOLLOUT) && conns_.count(id)) {
        WriteTo(id);
        MarkDirty(id);  // to stop watching for room, or to close once all is out
      }
    }
  }
  if (commandAlwaysReady_ && commandFd_ >= 0) ReadCommands();
  CheckConnDeadlines();
  AdvanceTables();
  ForgetIdleAddresses();
  // Flush what this round produced, and close what is done: only the
  // connections that were given something.
  std::vector<int> dirty;
  dirty.swap(dirty_);
  for (int id : dirty) {
    auto it = conns_.find(id);
    if (it == conns_.end()) continue;
    it->second.dirty = false;
    if (!it->second.out.empty()) WriteTo(id);
    it = conns_.find(id);
    if (it == conns_.end()) continue;
    Conn& c = it->second;
    if (c.closeAfterFlush && c.out.empty()) {
      CloseConn(id, "done");
      continue;
    }
    // Room to write is watched for only while something waits.
    const bool want = !c.out.empty();
    if (want != c.watchingOut) {
      c.watchingOut = want;
      Watch(c.fd, static_cast<uint64_t>(id), EPOLLIN | (want ? EPOLLOUT : 0u), false);
    }
  }
}

void Server::MarkDirty(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.dirty) return;
  it->second.dirty = true;
  dirty_.push_back(id);
}

void Server::Run(volatile std::sig_atomic_t* stop, const std::function<void()>& afterRound) {
  while (!(stop && *stop) && !quit_) {
    RunOnce(500);
    if (afterRound) afterRound();
  }
  log_("stopping");
  if (afterRound) afterRound();
}

void Server::Accept() {
  for (;;) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
      // No descriptor left: the reserve one takes the connection off the
      // queue to close it, or the listening socket would wake us for ever.
      close(spareFd_);
      len = sizeof a;
      fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
      const int taken = fd;
      if (fd >= 0) {
        char host[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        close(fd);
        ++stats_.refusedConnections;
        LogRefusal(host, "no file descriptor left");
      }
      spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (taken < 0) return;  // the queue was empty (EMFILE comes before the wait)
      continue;
    }
    if (fd < 0) return;
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
    const std::string refusal = RefusalReason(host);
    if (!refusal.empty()) {
      // Reset rather than close: a refused connection leaves nothing behind
      // here (no TIME-WAIT state per attempt).
      linger lg{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
      close(fd);
      ++stats_.refusedConnections;
      LogRefusal(host, refusal);
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string peer = std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
    const int id = AddConn(fd, peer, host);
    log_("connection " + std::to_string(id) + " from " + peer);
  }
}

std::string Server::RefusalReason(const std::string& addr) const {
  const Limits& l = opt_.limits;
  if (static_cast<int>(conns_.size()) >= l.maxConnections)
    return std::to_string(conns_.size()) + " open in all (--max-connections " + std::to_string(l.maxConnections) +
           ")";
  auto it = openPerAddress_.find(addr);
  if (it != openPerAddress_.end() && it->second >= l.maxPerAddress)
    return std::to_string(it->second) + " open from this address (--max-per-address " +
           std::to_string(l.maxPerAddress) + ")";
  return {};
}

void Server::LogRefusal(const std::string& addr, const std::string& reason) {
  // Once per address per period: a flood of attempts is one line a minute.
  AddressRecord& r = addresses_[addr];
  const int64_t now = Now();
  if (r.refusalLoggedAt >= 0 && now - r.refusalLoggedAt < opt_.limits.refusalLogMs) return;
  r.refusalLoggedAt = now;
  log_("refused a connection from " + addr + ": " + reason);
}

int Server::AddConn(int fd, const std::string& peer, const std::string& addr) {
  Conn c;
  c.fd = fd;
  c.peer = peer;
  c.addr = addr;
  const int id = nextConnId_++;
  conns_[id] = std::move(c);
  Watch(fd, static_cast<uint64_t>(id), EPOLLIN, true);
  ++openPerAddress_[addr];
  ++stats_.connections;
  connDeadlines_.push({Now() + opt_.limits.loginTimeoutMs, id, Due::Login});
  return id;
}

int Server::Adopt(int fd, const std::string& peer) {
  SetNonBlocking(fd);
  const auto colon = peer.rfind(':');
  return AddConn(fd, peer, colon == std::string::npos ? peer : peer.substr(0, colon));
}

void Server::CloseAfterFlush(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.closeAfterFlush) return;
  it->second.closeAfterFlush = true;
  MarkDirty(id);
  // A peer that does not read its last messages is not waited for long.
  connDeadlines_.push({Now() + opt_.limits.loginTimeoutMs, id, Due::Flush});
}

void Server::CheckConnDeadlines() {
  const int64_t now = Now();
  while (!connDeadlines_.empty() && connDeadlines_.top().at <= now) {
    const ConnDeadline d = connDeadlines_.top();
    connDeadlines_.pop();
    auto it = conns_.find(d.id);
    if (it == conns_.end()) continue;
    Conn& c = it->second;
    const Limits& l = opt_.limits;
    if (d.what == Due::Login && !c.loggedIn) {
      ++stats_.timedOut;
      CloseConn(d.id, ("not logged in within " + std::to_string(l.loginTimeoutMs / 1000) + " s").c_str());
    } else if (d.what == Due::Partial && c.partialSince >= 0 && c.partialSince + l.partialTimeoutMs == d.at) {
      ++stats_.timedOut;
      CloseConn(d.id, ("incomplete message for " + std::to_string(l.partialTimeoutMs / 1000) + " s").c_str());
    } else if (d.what == Due::Flush && c.closeAfterFlush) {
      CloseConn(d.id, ("last messages not read within " + std::to_string(l.loginTimeoutMs / 1000) + " s").c_str());
    }
  }
}

void Server::LoginFailed(const std::string& addr) {
  const Limits& l = opt_.limits;
  if (l.loginBlockMs <= 0) return;  // --login-block 0: no throttle
  const int64_t now = Now();
  AddressRecord& r = addresses_[addr];
  r.failures.push_back(now);
  while (!r.failures.empty() && r.failures.front() <= now - l.loginWindowMs) r.failures.pop_front();
  if (static_cast<int>(r.failures.size()) < l.loginFailures) return;
  r.failures.clear();
  r.blockedUntil = now + l.loginBlockMs;
  log_(addr + ": " + std::to_string(l.loginFailures) + " failed logins within " +
       std::to_string(l.loginWindowMs / 1000) + " s; its logins are refused for " +
       std::to_string(l.loginBlockMs / 1000) + " s");
}

int64_t Server::ThrottledFor(const std::string& addr) {
  auto it = addresses_.find(addr);
  const int64_t now = Now();
  if (it == addresses_.end() || it->second.blockedUntil <= now) return 0;
  return (it->second.blockedUntil - now + 999) / 1000;
}

void Server::ForgetIdleAddresses() {
  // What is kept per address lives no longer than its longest period, so a
  // stream of addresses that come and go does not make the table grow.
  const int64_t now = Now();
  if (now < nextAddressSweep_) return;
  const Limits& l = opt_.limits;
  nextAddressSweep_ = now + std::max(1000, std::min(l.loginWindowMs, l.refusalLogMs));
  for (auto it = addresses_.begin(); it != addresses_.end();) {
    AddressRecord& r = it->second;
    while (!r.failures.empty() && r.failures.front() <= now - l.loginWindowMs) r.failures.pop_front();
    const bool logged = r.refusalLoggedAt >= 0 && now - r.refusalLoggedAt < l.refusalLogMs;
    if (r.failures.empty() && r.blockedUntil <= now && !logged)
      it = addresses_.erase(it);
    else
      ++it;
  }
}

void Server::ReadFrom(int id) {
  Conn& c = conns_[id];
  uint8_t buf[4096];
  for (;;) {
    ssize_t r = read(c.fd, buf, sizeof buf);
    if (r > 0) {
      c.in.insert(c.in.end(), buf, buf + r);
      // Framing: every 272 bytes are one message; no prefix, no delimiter.
      size_t off = 0;
      while (c.in.size() - off >= kMsgSize) {
        Msg m;
        std::copy_n(c.in.begin() + off, kMsgSize, m.begin());
        off += kMsgSize;
        HandleFrame(id, m);
        if (!conns_.count(id)) return;
      }
      Conn& cc = conns_[id];
      cc.in.erase(cc.in.begin(), cc.in.begin() + off);
      // The time-out of an incomplete message runs from its first byte: a
      // peer trickling a message byte by byte gains nothing.
      if (cc.in.empty()) {
        cc.partialSince = -1;
      } else if (off > 0 || cc.partialSince < 0) {
        cc.partialSince = Now();
        connDeadlines_.push({cc.partialSince + opt_.limits.partialTimeoutMs, id, Due::Partial});
      }
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (r < 0 && errno == EINTR) continue;
    CloseConn(id, r == 0 ? "closed by peer" : "read error");
    return;
  }
}

void Server::WriteTo(int id) {
  Conn& c = conns_[id];
  while (!c.out.empty()) {
    ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (w > 0) {
      c.out.erase(0, w);
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (w < 0 && errno == EINTR) continue;
    CloseConn(id, "write error");
    return;
  }
}

void Server::CloseConn(int id, const char* why) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Conn c = std::move(it->second);
  conns_.erase(it);
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
  close(c.fd);
  if (auto a = openPerAddress_.find(c.addr); a != openPerAddress_.end() && --a->second <= 0)
    openPerAddress_.erase(a);
  log_("connection " + std::to_string(id) + " closed: " + why);
  if (c.table >= 0) {
    SeatSession& s = Session(c.table, c.seat);
    if (s.conn == id) {
      s.conn = -1;
      tables_[c.table]->Disconnect(c.seat, Now());
    }
  }
}

void Server::SendRaw(int id, Msg m, uint16_t token) {
  auto it = conns_.find(id);
  // A closing connection gets nothing more: its last messages are queued
  // before it is marked, and one dropped for not reading must not start a
  // new stream behind the part of a message the kernel already holds.
  if (it == conns_.end() || it->second.closeAfterFlush) return;
  m[260] = static_cast<uint8_t>(token & 0xFF);
  m[261] = static_cast<uint8_t>(token >> 8);
  it->second.out.append(reinterpret_cast<const char*>(m.data()), m.size());
  MarkDirty(id);
  if (it->second.out.size() > kMaxOut) {
    it->second.out.clear();
    CloseAfterFlush(id);
    log_("connection " + std::to_string(id) + " does not read; dropping it");
  }
}

void Server::Deliver(int table, int seat, const Msg& m) {
  SeatSession& s = Session(table, seat);
  if (s.conn >= 0) {
    SendRaw(s.conn, m, s.token);
    return;
  }
  const Seat& st = tables_[table]->seat(seat);
  // A dropped player's messages wait for his return (as many as his client
  // can take in; the rest of a long absence is lost).
  if (st.human && !st.connected && !st.leaving && !st.graceOver && s.held.size() < kMaxHeld)
    s.held.push_back(m);
}

void Server::SeatReleased(int table, int seat) {
  SeatSession& s = Session(table, seat);
  if (s.conn >= 0) {
    auto it = conns_.find(s.conn);
    if (it != conns_.end()) {
      it->second.table = -1;
      it->second.seat = -1;
      CloseAfterFlush(it->first);
    }
  }
  s = SeatSession{};
}

void Server::Invalid(int id, const char* why) {
  ++stats_.invalidFrames;
  Conn& c = conns_[id];
  if (++c.invalid == 1 || c.invalid % 100 == 0)
    log_("connection " + std::to_string(id) + ": ignored " + why + " (" + std::to_string(c.invalid) + ")");
  if (c.invalid >= kMaxInvalid) {
    c.in.clear();
    CloseConn(id, "too many invalid messages");
  }
}

void Server::HandleFrame(int id, const Msg& m) {
  Conn& c = conns_[id];
  if (c.closeAfterFlush) return;
  const uint8_t type = m[3];
  if (c.table < 0) {
    if (type == kLogin)
      HandleLogin(id, m);
    else if (type == kReconnect)
      HandleReconnect(id, m);
    else
      Invalid(id, "message before login");
    return;
  }
  if (type == kLogin || type == kReconnect) {
    Invalid(id, "second login");
    return;
  }
  SeatSession& s = Session(c.table, c.seat);
  // The leave message is written without the token; everything else carries it.
  const bool leave = type == kTableNotice && m[15] == 0;
  const uint16_t token = static_cast<uint16_t>(m[260] | (m[261] << 8));
  if (!leave && token != s.token) {
    Invalid(id, "wrong session token");
    return;
  }
  Table& t = *tables_[c.table];
  const int64_t before = t.stats().invalid;
  t.OnClientMessage(c.seat, m, Now());
  if (conns_.count(id) && t.stats().invalid != before) Invalid(id, "message refused by the table");
}

void Server::HandleLogin(int id, const Msg& m) {
  // Type 18: bytes 16-31 account, 32-47 password, one byte per character.
  const std::string name = GetField(m, 16, 16);
  std::string password = GetField(m, 32, 16);
  Msg reply = NewMsg(kLogin);
  const std::string shown = ValidAccountName(name) ? name : "?";
  const std::string addr = conns_[id].addr;
  if (const int64_t left = ThrottledFor(addr)) {
    // Not checked at all: no answer about the password, and no hashing time
    // spent on a guesser. Byte 15 = 2 (the game could not be started), not
    // 3, which would say the password was wrong.
    std::fill(password.begin(), password.end(), '\0');
    ++stats_.refusedLogins;
    ++stats_.throttledLogins;
    log_("connection " + std::to_string(id) + ": login refused for '" + shown + "' unchecked: " + addr +
         " is throttled for " + std::to_string(left) + " s more");
    reply[15] = 2;
    SendRaw(id, reply, 0);
    CloseAfterFlush(id);
    return;
  }
  conns_[id].loggedIn = true;  // the login came in time, whatever its answer
  const bool ok = ValidAccountName(name) && accounts_.Check(name, password);
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) {
    ++stats_.refusedLogins;
    log_("connection " + std::to_string(id) + ": login refused for '" + shown + "'");
    LoginFailed(addr);
    reply[15] = 3;  // verification failed
    SendRaw(id, reply, 0);
    CloseAfterFlush(id);
    return;
  }
  int table = -1, seat = -1;
  bool seated = false;
  for (auto& t : tables_)
    if (t->FindSeat(name) >= 0 && t->seat(t->FindSeat(name)).human) seated = true;
  if (!seated) {
    for (auto& t : tables_) {
      int s = t->SeatForHuman();
      if (s >= 0) {
        table = t->index();
        seat = s;
        break;
      }
    }
  }
  if (table < 0) {
    ++stats_.refusedLogins;
    log_("connection " + std::to_string(id) + ": no seat for " + name + (seated ? " (already seated)" : ""));
    reply[15] = 2;  // the game could not be started
    SendRaw(id, reply, 0);
    CloseAfterFlush(id);
    return;
  }
  ++stats_.logins;
  auto& player = players_[name];
  if (!player) {
    player = std::make_shared<Player>();
    player->name = name;
    player->nickname = name;
    player->gold = opt_.settings.startGold;
  }
  SeatSession& s = Session(table, seat);
  s = SeatSession{};
  s.conn = id;
  s.token = static_cast<uint16_t>(1 + tokenRng_() % 65535);
  conns_[id].table = table;
  conns_[id].seat = seat;
  log_("connection " + std::to_string(id) + ": " + name + " logged in, table " + std::to_string(table) +
       " seat " + std::to_string(seat));
  // Reply 18: byte 15 = 1, 11 the turn seconds, 16-115 the advertisement address.
  reply[15] = 1;
  reply[11] = static_cast<uint8_t>(opt_.settings.turnSeconds);
  PutField(reply, 16, 100, opt_.settings.adName);
  SendRaw(id, reply, s.token);
  tables_[table]->SeatHuman(seat, player, Now());
}

void Server::HandleReconnect(int id, const Msg& m) {
  // Type 28: the login with byte 3 = 28, the old token at 260-261 and the
  // game number at 268-271.
  const std::string name = GetField(m, 16, 16);
  std::string password = GetField(m, 32, 16);
  const uint32_t game = GetU32LE(m, 268);
  Msg reply = NewMsg(kReconnectReply);
  const std::string shown = ValidAccountName(name) ? name : "?";
  const std::string addr = conns_[id].addr;
  if (const int64_t left = ThrottledFor(addr)) {
    std::fill(password.begin(), password.end(), '\0');
    ++stats_.throttledLogins;
    log_("connection " + std::to_string(id) + ": reconnection refused for '" + shown + "' unchecked: " + addr +
         " is throttled for " + std::to_string(left) + " s more");
    SendRaw(id, reply, 0);  // byte 15 = 0: refused
    CloseAfterFlush(id);
    return;
  }
  conns_[id].loggedIn = true;
  const bool ok = ValidAccountName(name) && accounts_.Check(name, password);
  std::fill(password.begin(), password.end(), '\0');
  // A wrong password counts against the address; a right one that finds no
  // seat kept for it does not.
  if (!ok) LoginFailed(addr);
  int table = -1, seat = -1;
  if (ok) {
    for (auto& t : tables_) {
      int s = t->FindSeat(name);
      if (s >= 0 && t->seat(s).human && Session(t->index(), s).conn < 0 && t->GameNo() == game) {
        table = t->index();
        seat = s;
      }
    }
  }
  if (table < 0 || !tables_[table]->Reconnect(seat, Now())) {
    log_("connection " + std::to_string(id) + ": reconnection refused for '" + shown + "'");
    SendRaw(id, reply, 0);  // byte 15 = 0: refused
    CloseAfterFlush(id);
    return;
  }
  SeatSession& s = Session(table, seat);
  s.conn = id;
  conns_[id].table = table;
  conns_[id].seat = seat;
  log_("connection " + std::to_string(id) + ": " + name + " reconnected to table " + std::to_string(table) +
       " seat " + std::to_string(seat));
  reply[15] = 1;
  SendRaw(id, reply, s.token);
  for (const Msg& held : s.held) SendRaw(id, held, s.token);
  s.held.clear();
}

void Server::Command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  auto findPlayer = [&](const std::string& name, int& table, int& seat) {
    for (auto& t : tables_) {
      int s = t->FindSeat(name);
      if (s >= 0) {
        table = t->index();
        seat = s;
        return true;
      }
    }
    return false;
  };
  std::string rest;
  if (cmd == "gold") {
    std::string name;
    long long delta = 0;
    in >> name >> delta;
    int t, s;
    if (findPlayer(name, t, s)) {
      tables_[t]->ChangeGold(s, delta);
      log_("gold " + name + " " + std::to_string(delta));
    } else {
      log_("no player " + name);
    }
  } else if (cmd == "notice") {
    std::string name;
    in >> name;
    std::getline(in >> std::ws, rest);
    int t, s;
    if (name == "*") {
      for (auto& tb : tables_) tb->Notice(-1, rest);
    } else if (findPlayer(name, t, s)) {
      tables_[t]->Notice(s, rest);
    } else {
      log_("no player " + name);
    }
  } else if (cmd == "say") {
    std::getline(in >> std::ws, rest);
    for (auto& tb : tables_) tb->SystemChat(rest);
  } else if (cmd == "status") {
    for (auto& t : tables_) {
      std::string l = "table " + std::to_string(t->index()) +
                      (t->InGame() ? " in game " : " waiting, last game ") + std::to_string(t->GameNo()) +
                      ":";
      for (int s = 0; s < 4; ++s) {
        const Seat& st = t->seat(s);
        l += " " +
             (st.player ? st.player->name + "(" + std::to_string(st.player->gold) + ")" : std::string("-"));
      }
      log_(l);
    }
    log_("connections: " + std::to_string(conns_.size()) + " open from " + std::to_string(openPerAddress_.size()) +
         " addresses; " + std::to_string(stats_.refusedConnections) + " refused at accept, " +
         std::to_string(stats_.throttledLogins) + " logins refused by the throttle, " +
         std::to_string(stats_.timedOut) + " closed by a time-out");
  } else if (cmd == "quit") {
    quit_ = true;
  } else if (!cmd.empty()) {
    log_("unknown command: " + cmd);
  }
}

}  // namespace server
