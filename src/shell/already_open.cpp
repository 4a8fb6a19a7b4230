/*
 * Builds the messages the shell words itself, each with its language, text, button word and
 * direction. Each builder first settles the language: the folder's saved choice wins, and the
 * system's first locale decides only when that choice comes back empty. The outcome is Arabic or,
 * for anything else, English, so the caller gets a complete message whatever the locales hold.
 */
#include "shell/already_open.h"

#include <glib.h>

#include "notes_folder/writer_lock.h"
#include "shell/saved_settings.h"

namespace tovrin::shell {

namespace {

// The locale the user prefers most is the first; the others are fallbacks for missing translations.
std::string locale_language(std::span<const std::string_view> locales) {
  // An empty list has no front to read, so it must be answered before the next line.
  if (locales.empty()) return "en";
  const std::string_view locale = locales.front();
  // The separator is part of the test, so a longer code that merely begins alike does not match:
  // "ar_EG.UTF-8" gives "ar", "arn" gives "en".
  const bool arabic =
      locale == "ar" || locale.starts_with("ar_") || locale.starts_with("ar.") || locale.starts_with("ar@");
  return arabic ? "ar" : "en";
}

std::string chosen_language(const std::filesystem::path& notes, std::span<const std::string_view> locales) {
  std::string language = saved_app_choice(notes, "language", {"en", "ar"});
  return language.empty() ? locale_language(locales) : language;
}

}  // namespace

// In Arabic, a leading mark sets the paragraph's direction, which would otherwise follow the Latin
// name it opens with.

ShellMessage already_open_text(const std::filesystem::path& notes, std::span<const std::string_view> locales) {
  if (chosen_language(notes, locales) == "ar") {
    return {"ar", "\u200fTovrin مفتوح بالفعل على مجلد الملاحظات هذا", "إغلاق", true};
  }
  return {"en", "Tovrin is already open on this notes folder", "Close", false};
}

ShellMessage stopped_writing_text(const std::filesystem::path& notes, std::span<const std::string_view> locales) {
  if (chosen_language(notes, locales) == "ar") {
    return {"ar",
            "\u200fنافذة أخرى من Tovrin تكتب في مجلد ملاحظاتك الآن، لذا توقفت هذه النافذة عن الحفظ فيه. "
            "أغلق هذه النافذة وتابع في النافذة الأخرى.",
            "إغلاق", true};
  }
  return {"en", notes_folder::kAnotherWriter, "Close", false};
}

ShellMessage page_failed_text(const std::filesystem::path& notes, std::span<const std::string_view> locales) {
  if (chosen_language(notes, locales) == "ar") {
    return {"ar", "\u200fتوقفت صفحة Tovrin عن العمل عدة مرات متتالية. ما كتبته محفوظ.", "إعادة التحميل", true};
  }
  return {"en", "Tovrin's page stopped working several times in a row. What you typed is kept.", "Reload", false};
}

std::vector<std::string_view> system_locales() {
  std::vector<std::string_view> locales;
  // GLib ends the list with a null pointer and owns the strings: the views are not to be freed.
  for (const gchar* const* name = g_get_language_names(); *name; ++name) locales.emplace_back(*name);
  return locales;
}

}  // namespace tovrin::shell
