// The programs' version and their answers to --help and --version.
#pragma once

namespace platform {

// The version of this build: the one number set in the top CMakeLists.txt.
const char* ProgramVersion();

// When the first argument is --help (or -h) or --version: prints `usage`
// (followed by the version line), or "<name> <version>", on standard output
// and returns true; the program then ends with status 0. false otherwise.
bool AnswerInfoOption(int argc, const char* const* argv, const char* name, const char* usage);

}  // namespace platform
