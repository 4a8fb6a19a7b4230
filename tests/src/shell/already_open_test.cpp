/*
 * Checks the two notices about a notes folder that is in use elsewhere, in English and in Arabic.
 * A fixture supplies a temporary notes folder, and a table pairs a settings text and a locale list
 * with the expected language. For each row the test sets up settings.json, asks for both messages
 * and compares their language, direction, button label and wording.
 */
#include "shell/already_open.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

class AlreadyOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in the buffer it is given, so the pattern must be writable
    // and end in them. Afterwards the same string holds the name of the new folder.
    std::string pattern = (fs::path(::testing::TempDir()) / "already_open.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    notes = pattern;
  }
  void TearDown() override { fs::remove_all(notes); }
  fs::path notes;
};

// The language chosen in the app wins; without one (no file, a damaged file, an unknown value) the
// system's first locale decides. Both of the shell's messages follow it.
TEST_F(AlreadyOpenTest, SpeaksTheLanguageTheUserChose) {
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no settings.json
    // Order matters: {"fr_FR.UTF-8", "fr", "ar", "C"} expects "en", because the "ar" further down
    // the list is not consulted.
    std::vector<std::string_view> locales;
    const char* language;
  } cases[] = {
      {"Arabic chosen, English system",
       R"({"format":"pemro-settings","app":{"language":"ar"}})",
       {"en_US.UTF-8", "C"},
       "ar"},
      {"English chosen, Arabic system", R"({"app":{"language":"en"}})", {"ar_EG.UTF-8", "ar", "C"}, "en"},
      {"no settings file, Arabic system", nullptr, {"ar_EG.UTF-8", "ar_EG", "ar", "C"}, "ar"},
      {"no settings file, bare ar", nullptr, {"ar", "C"}, "ar"},
      {"no settings file, C locale", nullptr, {"C"}, "en"},
      {"Arabic only as a fallback", nullptr, {"fr_FR.UTF-8", "fr", "ar", "C"}, "en"},
      {"a language name that only starts like Arabic", nullptr, {"arn_CL.UTF-8", "C"}, "en"},
      {"damaged settings", R"({"app":{"language":)", {"ar_SA.UTF-8"}, "ar"},
      {"an unknown language", R"({"app":{"language":"de"}})", {"en_GB.UTF-8"}, "en"},
      {"language of the wrong type", R"({"app":{"language":1}})", {"ar_SA.UTF-8"}, "ar"},
      {"no locales at all", nullptr, {}, "en"},
  };
  for (const auto& c : cases) {
    // The rows share one folder, so the previous row's file must go first; otherwise a row without
    // settings would read the language chosen by an earlier one.
    fs::remove(notes / "settings.json");
    if (c.settings) std::ofstream(notes / "settings.json") << c.settings;
    const bool arabic = std::string(c.language) == "ar";
    const ShellMessage open = already_open_text(notes, c.locales);
    const ShellMessage stopped = stopped_writing_text(notes, c.locales);
    for (const ShellMessage& text : {open, stopped}) {
      EXPECT_EQ(text.language, c.language) << c.what;
      EXPECT_EQ(text.right_to_left, arabic) << c.what;
      EXPECT_EQ(text.close, arabic ? "إغلاق" : "Close") << c.what;
    }
    // The Arabic text starts with U+200F, the right-to-left mark: its first word is in Latin
    // letters, which would otherwise set a left-to-right base direction where that is taken from
    // the first strong character.
    EXPECT_EQ(open.message, arabic ? "\u200fTovrin مفتوح بالفعل على مجلد الملاحظات هذا"
                                   : "Tovrin is already open on this notes folder")
        << c.what;
    EXPECT_EQ(stopped.message,
              arabic ? "\u200fنافذة أخرى من Tovrin تكتب في مجلد ملاحظاتك الآن، لذا توقفت هذه النافذة عن الحفظ فيه. "
                       "أغلق هذه النافذة وتابع في النافذة الأخرى."
                     : "Another Tovrin window is writing your notes folder now, so this window stopped saving to it. "
                       "Close this window and go on in the other one.")
        << c.what;
  }
}

}  // namespace
}  // namespace tovrin::shell
