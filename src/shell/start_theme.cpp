/*
 * Turns the saved theme choice into what a window needs before its page paints: a script and a
 * background colour, both picked from the same StartTheme value.
 */
#include "shell/start_theme.h"

#include "shell/saved_settings.h"

namespace tovrin::shell {

namespace {

// The light theme's page background (index.html's and the window frame's light colour).
constexpr config::Rgba kLightBackground{250, 248, 243, 255};

}  // namespace

StartTheme saved_start_theme(const std::filesystem::path& notes) {
  const std::string theme = saved_app_choice(notes, "theme", {"light", "dark"});
  if (theme.empty()) return StartTheme::unsaved;
  return theme == "light" ? StartTheme::light : StartTheme::dark;
}

std::string start_theme_script(StartTheme theme) {
  if (theme == StartTheme::unsaved) return {};
  // The property can be neither reassigned nor redefined, so scripts that run later read the value
  // set here.
  return std::string("Object.defineProperty(window,\"__TOVRIN_THEME__\",{value:\"") +
         (theme == StartTheme::light ? "light" : "dark") + "\",writable:false,configurable:false,enumerable:false});";
}

config::Rgba start_background(StartTheme theme, const config::Rgba& configured) {
  return theme == StartTheme::light ? kLightBackground : configured;
}

}  // namespace tovrin::shell
