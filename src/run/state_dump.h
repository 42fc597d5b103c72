// The automation endpoint's answer to {"cmd":"state"}: every shared table
// variable under its own name, custom and userinfo as lists of four objects.
// The password appears nowhere.
#pragma once

#include <nlohmann/json.hpp>

#include "state/client.h"

namespace run {

using protocol::Msg;
using state::Client;

nlohmann::json StateJson(const Client& c);

}  // namespace run
