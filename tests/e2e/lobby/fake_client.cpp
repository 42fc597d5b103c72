// A stand-in for the table client in the demo test: reads the lobby's
// command line, logs in to the game server it names, checks the login reply
// and the four player records, writes what it saw to $FAKE_CLIENT_OUT and
// exits with status 5.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* outPath = std::getenv("FAKE_CLIENT_OUT");
  if (argc < 2 || !outPath) return 100;
  std::ofstream out(outPath);
  std::vector<std::string> f;
  std::string cur;
  for (const char* p = argv[argc - 1]; *p; ++p) {
    if (*p == '$') {
      f.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(*p);
    }
  }
  if (f.size() != 15) return 101;
  out << "port " << f[3] << "\n";
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(f[3].c_str())));
  inet_pton(AF_INET, f[2].c_str(), &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 102;
  std::array<uint8_t, 272> m{};
  m[3] = 18;
  m[14] = 1;
  std::memcpy(&m[16], f[0].data(), std::min<size_t>(16, f[0].size()));
  std::memcpy(&m[32], f[1].data(), std::min<size_t>(16, f[1].size()));
  if (send(fd, m.data(), m.size(), 0) != 272) return 103;
  std::vector<uint8_t> got;
  while (got.size() < 5 * 272) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    uint8_t buf[4096];
    ssize_t r = read(fd, buf, sizeof buf);
    if (r <= 0) break;
    got.insert(got.end(), buf, buf + r);
  }
  if (got.size() >= 5 * 272) {
    out << "login " << int(got[15]) << "\n";
    for (int i = 1; i < 5; ++i) out << "type " << int(got[i * 272 + 3]) << "\n";
  }
  out.close();
  close(fd);
  return 5;
}
