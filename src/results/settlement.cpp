#include "results/settlement.h"

namespace results {

void ShowSettlement(session::Client& c) {
  c.g_bSettling = false;
  c.g_bInGame = false;
  if (c.props.deferredExit) {
    c.props.deferredExit = false;
    if (c.props.plugin && c.Prop_GameDllState >= 1) {
      c.props.plugin->InitExit(0);
      c.props.g_bPropReady = false;
      c.Prop_GameDllState = 0;
    }
  }
  c.props.endShowRunning = false;
}

}  // namespace results
