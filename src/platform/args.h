// The lobby's launch interface puts the account password on the command
// line, where /proc/PID/cmdline shows it to every local user for the life of
// the process. Once the program has read its arguments it removes the secret
// from its own argument memory.
#pragma once

#include <string>

namespace platform {

// The launch line: argv[1..argc-1] joined by single blanks (the lobby
// usually passes one argument).
std::string JoinArguments(int argc, const char* const* argv);

// Removes the text of field `field` (fields closed by '$', counted from 0
// over argv[1..argc-1] joined by single blanks, as the launch line is read)
// from the argument memory: the rest of each argument moves up and its freed
// tail is zeroed, so the field reads as empty. Nothing else changes.
void ScrubLaunchField(int argc, char** argv, int field);

// Zeroes one argument.
void ScrubArgument(char* arg);

}  // namespace platform
