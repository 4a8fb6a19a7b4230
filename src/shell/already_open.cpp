#include "shell/already_open.h"

#include "core/json.h"
#include "platform/files.h"

namespace tovrin::shell {

namespace {

// settings.json is the page's small preferences file; anything larger is not one.
constexpr std::size_t kSettingsReadCap = 1 << 20;

// The language the page stores ("en" or "ar"), or empty where the file says none.
std::string chosen_language(const std::filesystem::path& notes) {
  auto text = platform::read_bounded(notes / "settings.json", kSettingsReadCap);
  if (!text) return {};
  const json settings = json::parse(*text, nullptr, false);
  if (!settings.is_object() || !settings.contains("app") || !settings["app"].is_object()) return {};
  const json& app = settings["app"];
  if (!app.contains("language") || !app["language"].is_string()) return {};
  const auto language = app["language"].get<std::string>();
  return language == "en" || language == "ar" ? language : std::string();
}

// The locale the user prefers most is the first; the others are fallbacks for missing translations.
std::string locale_language(std::span<const std::string_view> locales) {
  if (locales.empty()) return "en";
  const std::string_view locale = locales.front();
  const bool arabic =
      locale == "ar" || locale.starts_with("ar_") || locale.starts_with("ar.") || locale.starts_with("ar@");
  return arabic ? "ar" : "en";
}

}  // namespace

AlreadyOpenText already_open_text(const std::filesystem::path& notes, std::span<const std::string_view> locales) {
  std::string language = chosen_language(notes);
  if (language.empty()) language = locale_language(locales);
  if (language == "ar") {
    // The mark sets the paragraph's direction, which would otherwise follow the Latin name it opens with.
    return {"ar", "\u200fTovrin مفتوح بالفعل على مجلد الملاحظات هذا", "إغلاق", true};
  }
  return {"en", "Tovrin is already open on this notes folder", "Close", false};
}

}  // namespace tovrin::shell
