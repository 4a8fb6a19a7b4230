#pragma once
// The application shell on GTK 3 and WebKitGTK: the main window with its web view, the app's own
// URI scheme serving the embedded front-end, the command channel, events to the page, the asset
// protocol and the navigation guard.
#include "config/context.h"
#include "core/app_state.h"
#include "core/command.h"

namespace tovrin::shell {

// True when the program was started in its test-only automation mode (WebDriver): built with
// TOVRIN_AUTOMATION and started with "--automation". Release builds always answer false.
bool automation_requested(int argc, char** argv);

// Builds the shell from the context and runs the GTK main loop until the main window closes.
// Returns the process exit status.
int run(config::Context context, AppState& state, CommandTable commands, int argc, char** argv);

}  // namespace tovrin::shell
