#pragma once
// The theme the window is first drawn in, before the page has said which it shows: the one the
// notes folder's settings name. The page is told it before its first script runs, so its start-up
// theme script paints in it without reading the page's storage (whose first read waits for all of
// the storage to load), and the web view and the window's frame show its colour until the page
// paints.
#include <filesystem>
#include <string>

#include "config/context.h"

namespace tovrin::shell {

enum class StartTheme { unsaved, light, dark };

StartTheme saved_start_theme(const std::filesystem::path& notes);

// The script, run before any of the page's, that names the theme to the page as
// window.__TOVRIN_THEME__; empty when none is saved.
std::string start_theme_script(StartTheme theme);

// What the web view shows until the page paints: the light theme's background in the light theme,
// else the window's configured (dark) one.
config::Rgba start_background(StartTheme theme, const config::Rgba& configured);

}  // namespace tovrin::shell
