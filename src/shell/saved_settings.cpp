/*
 * Looks up one string in the "app" object of settings.json and returns it only when the caller's
 * list holds exactly that text; each step that fails gives an empty string.
 */
#include "shell/saved_settings.h"

#include <algorithm>

#include "core/json.h"
#include "platform/files.h"

namespace tovrin::shell {

namespace {

// settings.json is the page's small preferences file; anything larger is not one.
constexpr std::size_t kSettingsReadCap = 1 << 20;

}  // namespace

std::string saved_app_choice(const std::filesystem::path& notes, std::string_view key,
                             std::initializer_list<std::string_view> allowed) {
  auto text = platform::read_bounded(notes / "settings.json", kSettingsReadCap);
  if (!text) return {};
  // With exceptions off, damaged text parses to a discarded value, which the is_object test turns
  // away.
  const json settings = json::parse(*text, nullptr, false);
  // The order matters: on a const json, [] with a missing key is undefined, so contains comes
  // first.
  if (!settings.is_object() || !settings.contains("app") || !settings["app"].is_object()) return {};
  const json& app = settings["app"];
  const auto found = app.find(key);
  if (found == app.end() || !found->is_string()) return {};
  const auto& value = found->get_ref<const std::string&>();
  return std::ranges::find(allowed, value) != allowed.end() ? value : std::string();
}

}  // namespace tovrin::shell
