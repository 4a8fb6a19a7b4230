#include "shell/already_open.h"

#include "shell/saved_settings.h"

namespace tovrin::shell {

namespace {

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
  std::string language = saved_app_choice(notes, "language", {"en", "ar"});
  if (language.empty()) language = locale_language(locales);
  if (language == "ar") {
    // The mark sets the paragraph's direction, which would otherwise follow the Latin name it opens with.
    return {"ar", "\u200fTovrin مفتوح بالفعل على مجلد الملاحظات هذا", "إغلاق", true};
  }
  return {"en", "Tovrin is already open on this notes folder", "Close", false};
}

}  // namespace tovrin::shell
