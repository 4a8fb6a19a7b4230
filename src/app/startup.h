#pragma once
// The start-up steps that run before the window exists, shared by the application and by
// tovrin-invoke, and the creation of the application context on its own thread.
#include <expected>
#include <functional>
#include <string>

#include "config/context.h"
#include "core/app_state.h"

namespace tovrin::app {

// Variables that would let the environment steer or attach to the web view. The WebView2 names
// are kept so a setting carried over from the Windows build is dropped as well.
inline constexpr const char* kRemovedVariables[] = {
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER",
    "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",    "WEBVIEW2_USER_DATA_FOLDER",
    "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",   "WEBKIT_INSPECTOR_SERVER",
    "WEBKIT_INSPECTOR_HTTP_SERVER",
};

// Removes the variables above. `keep_inspector` keeps WEBKIT_INSPECTOR_SERVER, which a WebDriver
// session needs; only the test-only automation mode passes true. The error names the variable.
std::expected<void, std::string> clean_environment(bool keep_inspector = false);

// Environment clean-up, the legacy notes-folder move (once per process, its outcome stored in
// `state`), the application-identifier migration and the sweep of conversion folders a crash
// left. Exits the process when the environment cannot be cleaned, as nothing may start with it.
void run_headless_steps(AppState& state, bool keep_inspector = false);

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "gen-app-context";

using ContextBuilder = std::function<std::expected<config::Context, std::string>(config::FrontEndAssets)>;

// Builds the context on a thread named for it, with an 8 MiB stack, and waits for it. The error is
// the line start-up prints before it exits with status 101.
std::expected<config::Context, std::string> create_context_on_thread(
    config::FrontEndAssets assets, const ContextBuilder& builder = config::create_generated_context);

}  // namespace tovrin::app
