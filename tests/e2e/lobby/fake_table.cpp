// fake_table OUTFILE EXITCODE COMMANDLINE: plays the table's side of the
// lobby link. Writes the command line to OUTFILE, listens under the table's
// caption (field 13 in hall mode, "Tarnel" otherwise), posts to the lobby
// (field 12 in hall mode, "Quillmere" otherwise) what a table posts while it
// logs in, waits for the lobby's answer, notes it, and exits with EXITCODE.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 4) return 100;
  std::ofstream out(argv[1]);
  out << argv[3] << "\n";
  std::vector<std::string> fields;
  std::string s = argv[3], f;
  for (char c : s) {
    if (c == '$') {
      fields.push_back(f);
      f.clear();
    } else {
      f.push_back(c);
    }
  }
  if (fields.size() < 15) return 101;
  const bool hall = fields[10] == "1";
  const std::string lobbyCaption = hall ? fields[11] : "Quillmere";
  const std::string ownCaption = hall ? fields[12] : "Tarnel";
  platform::Loop loop;
  std::string error;
  auto link = platform::OpenUnixLobbyLink(loop, platform::UserRuntimeFolder(), &error);
  if (!link) return 102;
  std::vector<uint32_t> got;
  auto listener = link->Listen(ownCaption, [&](const platform::WindowMessage& m) {
    got.push_back(m.msg);
    loop.Quit(0);
  });
  if (!listener) return 103;
  out << "lobby exists " << link->WindowExists(lobbyCaption) << "\n";
  // What other local users see of the lobby (this table's parent).
  std::ifstream cmdline("/proc/" + std::to_string(getppid()) + "/cmdline", std::ios::binary);
  std::string lobbyArgs((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  for (char& ch : lobbyArgs)
    if (ch == '\0') ch = ' ';
  out << "lobby cmdline " << lobbyArgs << "\n";
  link->Post(lobbyCaption, 22, 0, 0);
  link->Post(lobbyCaption, 274, 0xF120, 0);
  link->Post(lobbyCaption, 771, 0, 0);
  link->Post(lobbyCaption, 274, 0xF020, 7);
  platform::Timer giveUp(
      loop, [&] { loop.Quit(1); }, 5000);
  giveUp.SetEnabled(true);
  loop.Run();
  for (uint32_t m : got) out << "answer " << m << "\n";
  out.close();
  return std::atoi(argv[2]);
}
