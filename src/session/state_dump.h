// The automation endpoint's answer to {"cmd":"state"}: every shared table
// variable under its own name, custom and userinfo as lists of four objects.
// The password appears nowhere.
#pragma once

#include <nlohmann/json.hpp>

#include "session/client.h"

namespace session {

nlohmann::json StateJson(const Client& c);

}  // namespace session
