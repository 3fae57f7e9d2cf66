// The gateway's command line:
//   morvex-web --listen ADDRESS:PORT --ini FILE [--sessions N] [--allow-origin URL]...
//              [--per-address N] [--grace SECONDS] [--state FOLDER]
#pragma once

#include <string>
#include <vector>

#include "platform/info_options.h"
#include "terminal/web/gateway.h"

namespace terminal::web {

extern const platform::UsageText kGatewayUsage;

// Fills `config` from the arguments after the program name; false with
// `error` set for a wrong one. The state folder defaults to
// $STATE_DIRECTORY (a service's), else $XDG_STATE_HOME/morvex-web, else
// ~/.local/state/morvex-web.
bool ParseGatewayOptions(const std::vector<std::string>& args, GatewayConfig& config,
                         std::string& error);

}  // namespace terminal::web
