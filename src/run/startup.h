// Start-up (Form_Load) and shutdown (Form_Unload) of the table window, and
// the launch command line the lobby passes.
#pragma once

#include <optional>
#include <string>

#include "state/client.h"

namespace run {

using protocol::Msg;
using state::Client;

// Converts a launch field as a 16-bit integer: surrounding blanks allowed, a
// decimal number (fractions rounded half to even, "1.0" and "01" are 1),
// nothing else; out of the 16-bit range does not convert.
std::optional<int16_t> ToInt16(const std::string& field);
// A port field: the same decimal conversion, range 0 to 65535.
std::optional<uint16_t> ToPort(const std::string& field);
// Converts a text to a double (decimal, optional fraction and exponent).
std::optional<double> ToDouble(const std::string& field);

// Reads the fifteen launch fields into the client. Returns false for a
// malformed command line (a numeric field that does not convert, an account
// name or password that is not single-byte text of at most 16 characters, a
// proxy user or password longer than a byte can count).
bool ParseCommandLine(Client& c, const std::string& line);

// The login message: type 18, byte 14 = 1, account and password one byte per
// character at 16 and 32.
Msg BuildLoginMsg(const Client& c);

// The whole start-up. Ends the program (platform::ProgramEnded) when it
// refuses to run.
void Form_Load(Client& c, const std::string& commandLine);
// The orderly shutdown; ends the program.
void Form_Unload(Client& c);
// The window is activated: the chat box takes the keyboard.
void Form_Activate(Client& c);

}  // namespace run
