// The network side of the game server: one thread, poll(), a listening TCP
// socket, 272-byte framing per connection, login and reconnection against
// the account list, and the tables. Client messages reach a table only after
// the checks here (framing, session state, session token).
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "server/engine/accounts.h"
#include "server/engine/table.h"
#include "server/engine/wire.h"

namespace server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  int tables = 1;
  bool bots = true;  // fill empty seats with bots (without, a table waits for four humans)
  uint64_t seed = 1;
  Settings settings;
};

struct ServerStats {
  int64_t connections = 0;
  int64_t logins = 0;
  int64_t refusedLogins = 0;
  int64_t invalidFrames = 0;  // messages refused before reaching a table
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
  // Until *stop becomes non-zero (set from a signal handler) or "quit".
  void Run(volatile std::sig_atomic_t* stop);
  // Operator and test commands, one line: see server/README.md.
  void Command(const std::string& line);
  // Takes an already connected stream socket as a client connection (tests
  // and fuzzing use one end of a socket pair). Returns the connection id.
  int Adopt(int fd, const std::string& peer);
  // Watches this descriptor for command lines (standard input).
  void WatchCommands(int fd) { commandFd_ = fd; }
  bool QuitRequested() const { return quit_; }

  Table& table(int i) { return *tables_[i]; }
  int tableCount() const { return static_cast<int>(tables_.size()); }
  const ServerStats& stats() const { return stats_; }
  int64_t Now() const;

  // Outbox
  void Deliver(int table, int seat, const Msg& m) override;
  void Log(const std::string& line) override { log_(line); }
  void SeatReleased(int table, int seat) override;

 private:
  struct Conn {
    int fd = -1;
    std::string peer;
    std::vector<uint8_t> in;
    std::string out;
    int table = -1, seat = -1;
    bool closeAfterFlush = false;
    int invalid = 0;
  };
  struct SeatSession {
    int conn = -1;  // connection id, -1 when none
    uint16_t token = 0;
    std::vector<Msg> held;  // messages kept for a dropped player, sent after reconnecting
  };

  void Accept();
  void ReadFrom(int id);
  void WriteTo(int id);
  void CloseConn(int id, const char* why);
  void HandleFrame(int id, const Msg& m);
  void HandleLogin(int id, const Msg& m);
  void HandleReconnect(int id, const Msg& m);
  void SendRaw(int id, Msg m, uint16_t token);
  void Invalid(int id, const char* why);
  void AdvanceTables();
  int64_t NextDeadline() const;
  SeatSession& Session(int table, int seat) { return sessions_[table * 4 + seat]; }

  ServerOptions opt_;
  Accounts accounts_;
  LogFn log_;
  int listenFd_ = -1;
  int port_ = 0;
  int commandFd_ = -1;
  std::string commandBuf_;
  bool quit_ = false;
  int nextConnId_ = 1;
  std::map<int, Conn> conns_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<SeatSession> sessions_;
  std::map<std::string, std::shared_ptr<Player>> players_;
  uint32_t gameCounter_ = 0;
  std::mt19937 tokenRng_;
  ServerStats stats_;
};

}  // namespace server
