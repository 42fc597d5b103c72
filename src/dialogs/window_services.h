// Window services shared by the table and its dialogs: the table's window
// procedure for the lobby's numbered messages, the leave routine, the web
// views and the small window mechanics.
#pragma once

#include <cstdint>

#include "platform/lobby_link.h"
#include "state/client.h"

namespace dialogs {

// The table window's procedure for the lobby's messages 22, 771, 1024 and
// 1125. Returns true when the message was one of them (handled, result 0);
// anything else belongs to the previous procedure.
bool TableWndProc(state::Client& c, const platform::WindowMessage& m);
// Starts listening under the table's caption (installing the procedure) and
// stops again (putting the previous one back).
void InstallTableWndProc(state::Client& c);
void RestoreWndProc(state::Client& c);

// Tells the server the local player leaves (written directly, not queued),
// stops the tick and keep-alive, waits 0.4 s (0.8 s after a reconnection)
// while handling events, and ends the seat-change display.
void SendLeave(state::Client& c);

// Navigates a web view; only http and https pages are opened. Anything else
// counts as a navigation error: the view is hidden (WebBrowser1 for good).
// Returns false when the view is not to be shown.
bool NavigateView(state::Client& c, platform::ui::WebView* view, const std::string& url);
// Installs the web views' completion and error handlers.
void WireWebViews(state::Client& c);

// Centre a window over the table window and keep it topmost.
void CentreAndFloat(state::Client& c, platform::ui::Form& form);
// Centre a window over the table window (no topmost marker).
void CentreOverTable(state::Client& c, platform::ui::Form& form);
// When the table window is restored: topmost and at once not topmost again.
void BringToFrontOnRestore(platform::ui::Form& form);
// Constant opacity of 200 of 255 where the display supports layered windows.
void SetConstantOpacity(platform::ui::Form& form);

}  // namespace dialogs
