// The network side of the game server: one thread, epoll, a listening TCP
// socket, 272-byte framing per connection, login and reconnection against
// the account list, and the tables. Client messages reach a table only after
// the checks here (framing, session state, session token). The limits that
// keep a server reachable by strangers standing (connections per address and
// in all, the login and message time-outs, the failed-login throttle) are
// enforced here too, on the server's clock.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/engine/accounts.h"
#include "server/engine/table.h"
#include "server/engine/wire.h"

namespace server {

// What a server reachable by anyone holds to (server/README.md, "Limits").
// Every one of them acts only on connections that are not seated players
// keeping up with the game.
struct Limits {
  int maxConnections = 1024;  // open client connections in all; more are refused at accept
  int maxPerAddress = 16;     // open connections from one source address
  int loginTimeoutMs = 10000;  // a connection not logged in by then is closed
  int partialTimeoutMs = 30000;  // a message begun and not complete by then: the connection is closed
  int loginFailures = 5;         // failed logins from one address within the window...
  int loginWindowMs = 60000;
  int loginBlockMs = 60000;      // ...refuse its logins for this long
  int refusalLogMs = 60000;      // a refused connection is logged once per address in this time
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  int tables = 1;
  bool bots = true;  // fill empty seats with bots (without, a table waits for four humans)
  uint64_t seed = 1;
  Settings settings;
  Limits limits;
  // Milliseconds of a monotonic clock; the steady clock when empty. Tests
  // put a virtual clock here and move it themselves.
  std::function<int64_t()> clock;
};

struct ServerStats {
  int64_t connections = 0;
  int64_t logins = 0;
  int64_t refusedLogins = 0;
  int64_t invalidFrames = 0;       // messages refused before reaching a table
  int64_t refusedConnections = 0;  // closed at accept: a connection limit or no descriptor left
  int64_t throttledLogins = 0;     // refused unchecked while their address was throttled
  int64_t timedOut = 0;            // closed by the login or the message time-out
};

class Server : public Outbox {
 public:
  using LogFn = std::function<void(const std::string&)>;
  Server(const ServerOptions& options, Accounts accounts, LogFn log);
  ~Server() override;

  // Binds and listens; false with a reason when it cannot.
  bool Listen(std::string* error);
  int port() const { return port_; }

  // One round: waits at most maxWaitMs for sockets or the next table
  // deadline, then handles what is ready and advances the tables.
  void RunOnce(int maxWaitMs);
  // Until *stop becomes non-zero (set from a signal handler) or "quit";
  // `afterRound` runs after every round (the program flushes its log there).
  void Run(volatile std::sig_atomic_t* stop, const std::function<void()>& afterRound = {});
  // Operator and test commands, one line: see server/README.md.
  void Command(const std::string& line);
  // Takes an already connected stream socket as a client connection (tests
  // and fuzzing use one end of a socket pair). Returns the connection id.
  int Adopt(int fd, const std::string& peer);
  // Watches this descriptor for command lines (standard input).
  void WatchCommands(int fd);
  bool QuitRequested() const { return quit_; }

  Table& table(int i) { return *tables_[i]; }
  int tableCount() const { return static_cast<int>(tables_.size()); }
  const ServerStats& stats() const { return stats_; }
  int64_t Now() const;
  // The next time something is due (a table's deadline or a connection's
  // time-out); Table::kNever when nothing is.
  int64_t NextDeadline() const;

  // Outbox
  void Deliver(int table, int seat, const Msg& m) override;
  void Log(const std::string& line) override { log_(line); }
  void SeatReleased(int table, int seat) override;

 private:
  struct Conn {
    int fd = -1;
    std::string peer;  // address:port, for the log
    std::string addr;  // the source address the limits count by
    std::vector<uint8_t> in;
    std::string out;
    int table = -1, seat = -1;
    bool loggedIn = false;  // logged in or reconnected once (the login time-out is over)
    bool closeAfterFlush = false;
    int invalid = 0;
    int64_t partialSince = -1;  // when the first byte of the incomplete message came
    bool dirty = false;        // in dirty_: to be flushed (or closed) at the end of the round
    bool watchingOut = false;  // epoll also waits for room to write
  };
  // A time a connection is looked at again; stale entries (the connection
  // gone, logged in, or its partial message completed) are skipped.
  enum class Due { Login, Partial, Flush };
  struct ConnDeadline {
    int64_t at;
    int id;
    Due what;
    // Equal times in the order the connections came.
    bool operator>(const ConnDeadline& o) const { return at != o.at ? at > o.at : id > o.id; }
  };
  // Per source address: its failed logins and its throttle, and when a
  // refused connection from it was last logged.
  struct AddressRecord {
    std::deque<int64_t> failures;
    int64_t blockedUntil = 0;
    int64_t refusalLoggedAt = -1;
  };
  struct SeatSession {
    int conn = -1;  // connection id, -1 when none
    uint16_t token = 0;
    std::vector<Msg> held;  // messages kept for a dropped player, sent after reconnecting
  };

  // epoll registration of `fd` under `key` (a connection id, or one of the
  // keys below).
  bool Watch(int fd, uint64_t key, uint32_t events, bool add);
  void ReadCommands();
  void MarkDirty(int id);
  void Accept();
  // A new connection from `addr`: counted, and its login time-out set.
  int AddConn(int fd, const std::string& peer, const std::string& addr);
  // Why a connection from `addr` is refused at accept, or empty.
  std::string RefusalReason(const std::string& addr) const;
  void LogRefusal(const std::string& addr, const std::string& reason);
  void CloseAfterFlush(int id);
  // True (and logs the start of the throttle when this failure starts it)
  // after each failed login; the throttle is per source address only, so
  // nobody can lock an account out of another address.
  void LoginFailed(const std::string& addr);
  // Seconds left of the address's throttle; 0 when it may log in.
  int64_t ThrottledFor(const std::string& addr);
  void CheckConnDeadlines();
  void ForgetIdleAddresses();
  void ReadFrom(int id);
  void WriteTo(int id);
  void CloseConn(int id, const char* why);
  void HandleFrame(int id, const Msg& m);
  void HandleLogin(int id, const Msg& m);
  void HandleReconnect(int id, const Msg& m);
  void SendRaw(int id, Msg m, uint16_t token);
  void Invalid(int id, const char* why);
  void AdvanceTables();
  SeatSession& Session(int table, int seat) { return sessions_[table * 4 + seat]; }

  ServerOptions opt_;
  Accounts accounts_;
  LogFn log_;
  int listenFd_ = -1;
  int port_ = 0;
  int commandFd_ = -1;
  bool commandAlwaysReady_ = false;
  int epollFd_ = -1;
  static constexpr uint64_t kListenKey = 0;  // connection ids start at 1
  static constexpr uint64_t kCommandKey = ~uint64_t{0};
  std::vector<int> dirty_;  // connections given something this round
  std::string commandBuf_;
  bool quit_ = false;
  int nextConnId_ = 1;
  // Looked up by id for every message in and out: hashed, not a tree (the
  // tree walk showed in the profile with a thousand connections). Elements
  // stay where they are when the table grows, so references held across a
  // handler stay good.
  std::unordered_map<int, Conn> conns_;
  std::map<std::string, int> openPerAddress_;
  std::map<std::string, AddressRecord> addresses_;
  int64_t nextAddressSweep_ = 0;
  std::priority_queue<ConnDeadline, std::vector<ConnDeadline>, std::greater<ConnDeadline>> connDeadlines_;
  // A descriptor held in reserve: when accept() finds none left it is given
  // up for a moment to take the waiting connection and close it, instead of
  // leaving it in the queue and waking the loop again at once.
  int spareFd_ = -1;
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<SeatSession> sessions_;
  std::map<std::string, std::shared_ptr<Player>> players_;
  uint32_t gameCounter_ = 0;
  std::mt19937 tokenRng_;
  ServerStats stats_;
};

}  // namespace server
