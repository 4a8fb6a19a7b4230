// Loading languages, their states, custom words, checking and suggestions against tiny
// dictionaries written by the tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "spellcheck/dictionary.h"
#include "spellcheck/languages.h"
#include "spellcheck/line_check.h"
#include "tiny_dictionaries.h"

namespace tovrin::spellcheck {
namespace {

using test::TinyDictionaries;
using Ranges = std::vector<Misspelling>;

// Spells out the whole error text, so the tests can compare for equality. `dir` must be the path
// that was passed to ensure_language.
std::string missing_message(const std::string& code, const std::filesystem::path& dir) {
  return code + " is listed in the manifest but its files are missing from " + dir.string() +
         " - run scripts/fetch-dictionaries.py";
}

// GoogleTest builds a new fixture object for each test, so a dictionary loaded or a custom word
// set in one test is gone in the next.
class Languages : public ::testing::Test {
 protected:
  TinyDictionaries dicts;
  SpellcheckState state;

  // ASSERT_TRUE returns from this helper alone: a failed load is recorded, but the calling test
  // runs on.
  void load(const std::string& code) {
    auto loaded = ensure_language(state, dicts.dir(), code);
    ASSERT_TRUE(loaded) << loaded.error();
  }
  Ranges check(const std::vector<std::string>& codes, const std::string& line) {
    return check_line(state, codes, line);
  }
};

// Codes are compared exactly, so `en-us` is as unknown as `xx`, and the error repeats the code as
// it was given.
TEST_F(Languages, UnknownCodeIsRefusedAndUnsupported) {
  for (const char* code : {"xx", "en-us", "EN-US", ""}) {
    auto loaded = ensure_language(state, dicts.dir(), code);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), std::string("no dictionary for ") + code);
    EXPECT_EQ(language_state(state, code), LanguageState::Unsupported);
  }
}

TEST_F(Languages, MissingOrUnusableFilesAnswerTheMissingFilesMessage) {
  struct Case {
    const char* name;
    void (*prepare)(const TinyDictionaries&);
  } cases[] = {
      {"nothing there", [](const TinyDictionaries&) {}},
      {"dictionary file absent", [](const TinyDictionaries& d) { d.write_file("en-US.aff", "SET UTF-8\n"); }},
      {"affix file absent", [](const TinyDictionaries& d) { d.write_file("en-US.dic", "1\nhello\n"); }},
      // A folder or a dangling link in a file's place is a broken install, not a dictionary.
      {"dictionary file is a folder",
       [](const TinyDictionaries& d) {
         d.write_file("en-US.aff", "SET UTF-8\n");
         std::filesystem::create_directory(d.dir() / "en-US.dic");
       }},
      {"affix file is a dangling link",
       [](const TinyDictionaries& d) {
         // The link exists but its target is never created, so looking for the name alone would
         // not be enough.
         std::filesystem::create_symlink(d.dir() / "nowhere.aff", d.dir() / "en-US.aff");
         d.write_file("en-US.dic", "1\nhello\n");
       }},
  };
  // Each case has its own folder and state; otherwise the lone .aff of one case and the lone .dic
  // of the next would make a usable pair. A failed load must leave the language NotLoaded.
  for (const auto& c : cases) {
    TinyDictionaries fresh;
    c.prepare(fresh);
    SpellcheckState empty;
    auto loaded = ensure_language(empty, fresh.dir(), "en-US");
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error(), missing_message("en-US", fresh.dir())) << c.name;
    EXPECT_EQ(language_state(empty, "en-US"), LanguageState::NotLoaded) << c.name;
  }
}

TEST_F(Languages, UnreadableFileIsMissing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  dicts.write("en-US", {"hello"});
  std::filesystem::permissions(dicts.dir() / "en-US.dic", std::filesystem::perms::none);
  auto loaded = ensure_language(state, dicts.dir(), "en-US");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), missing_message("en-US", dicts.dir()));
}

TEST_F(Languages, LoadedLanguageIsReadyAndStaysLoadedWithoutItsFiles) {
  dicts.write("en-US", {"hello", "world"});
  EXPECT_EQ(language_state(state, "en-US"), LanguageState::NotLoaded);
  load("en-US");
  EXPECT_EQ(language_state(state, "en-US"), LanguageState::Ready);
  EXPECT_EQ(language_state(state, "en-GB"), LanguageState::NotLoaded);
  // With the .dic gone a new load would fail, so success below shows that a loaded language is
  // answered from the state.
  std::filesystem::remove(dicts.dir() / "en-US.dic");
  EXPECT_TRUE(ensure_language(state, dicts.dir(), "en-US"));
  EXPECT_EQ(check({"en-US"}, "hello wrld"), (Ranges{{6, 10}}));
}

TEST_F(Languages, NothingIsReportedWithoutALoadedRequestedChecker) {
  const std::vector<std::string> lines = {"helo wrld", "", "zzzz"};
  // The answer holds one list for each line even when no checker applies: three lines give three
  // empty lists, so results can be paired with lines by index.
  EXPECT_EQ(check_lines(state, {"en-US"}, lines), (std::vector<Ranges>(3)));
  dicts.write("en-US", {"hello"});
  load("en-US");
  EXPECT_EQ(check_lines(state, {}, lines), (std::vector<Ranges>(3)));
  // en-US is loaded but not asked for; en-GB is not loaded and xx is unknown, and both are passed
  // over without an error.
  EXPECT_EQ(check_lines(state, {"en-GB", "xx"}, lines), (std::vector<Ranges>(3)));
  EXPECT_EQ(check_lines(state, {"en-US"}, {}), (std::vector<Ranges>{}));
}

TEST_F(Languages, RangesAreUtf16Units) {
  dicts.write("en-US", {"hello", "world", "caf\u00E9"});
  load("en-US");
  // A character above U+FFFF counts as two units: in the second line the emoji is 0-2 and the
  // space 2-3, so `helo` starts at 3. An é is two bytes in UTF-8 but one unit, so `wrld` after
  // `café ` starts at 5, not 6.
  const std::pair<std::string, Ranges> cases[] = {
      {"helo world", {{0, 4}}},
      {"\U0001F600 helo", {{3, 7}}},
      {"\U0001F600\U0001F44D\U0001F3FD helo", {{7, 11}}},
      {"caf\u00E9 wrld \U0001F600wrld", {{5, 9}, {12, 16}}},
      {"'hello' 'helo' \u2018wrld\u2019", {{9, 13}, {16, 20}}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(check({"en-US"}, line), expected) << line;
}

TEST_F(Languages, EachWordIsJudgedByTheCheckersOfItsScript) {
  dicts.write("en-US", {"hello", "house"});
  dicts.write("ru", {"\u043C\u0438\u0440"});  // мир
  // The literal is cut after \xE4 because a hex escape takes in all hex digits that follow, and
  // the d and c of `dchen` are hex digits.
  dicts.write("de",
              {"Haus",
               "M\xE4"
               "dchen"},
              "ISO8859-1");  // Mädchen in Latin-1
  load("en-US");
  load("ru");
  // Positions: hello 0-5, мир 6-9, мирр 10-14, Haus 15-19, helo 20-24.
  const std::string line = "hello \u043C\u0438\u0440 \u043C\u0438\u0440\u0440 Haus helo";  // hello мир мирр Haus helo
  // Cyrillic words go to ru alone, Latin words to en-US alone.
  EXPECT_EQ(check({"en-US", "ru"}, line), (Ranges{{10, 14}, {15, 19}, {20, 24}}));
  // With en-US alone, a Cyrillic word is never reported.
  EXPECT_EQ(check({"en-US"}, line), (Ranges{{15, 19}, {20, 24}}));
  // de requested but not loaded: en-US alone decides.
  EXPECT_EQ(check({"de", "en-US"}, line), (Ranges{{15, 19}, {20, 24}}));
  // de loaded too: a Latin word is reported only when both reject it.
  load("de");
  // The first part is 24 units long, so Mädchen lies at 25-32 and Madchen at 33-40. de accepts
  // Haus and Mädchen, en-US accepts hello; helo and Madchen are refused by both.
  EXPECT_EQ(check({"de", "en-US"}, line + " M\u00E4dchen Madchen"), (Ranges{{20, 24}, {33, 40}}));
  // Words of no listed script are never reported.
  EXPECT_EQ(check({"en-US", "ru"}, "\u1E00\u1E01\u1E02 \u0E44\u0E17\u0E22"), Ranges{});
}

TEST_F(Languages, EightBitDictionariesTakeAndGiveUtf8) {
  // καλημέρα, κόσμος in ISO-8859-7.
  dicts.write("el", {"\xEA\xE1\xEB\xE7\xEC\xDD\xF1\xE1", "\xEA\xFC\xF3\xEC\xEF\xF2"}, "ISO8859-7");
  load("el");
  const std::string kalimera = "\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1";
  const std::string unaccented = "\u03BA\u03B1\u03BB\u03B7\u03BC\u03B5\u03C1\u03B1";  // καλημερα
  // Eight letters, a space, six letters and a space put the unaccented word at 16-24.
  EXPECT_EQ(check({"el"}, kalimera + " \u03BA\u03CC\u03C3\u03BC\u03BF\u03C2 " + unaccented), (Ranges{{16, 24}}));
  auto suggestions = suggest_word(state, {"el"}, unaccented);
  EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), kalimera), suggestions.end())
      << "suggestions come back as UTF-8";
  // A custom Greek word reaches the checker in its own character set.
  const std::string custom = "\u03C4\u03BF\u03B2\u03C1\u03AF\u03BD";  // τοβρίν
  // Refused first, so that the acceptance below is due to set_custom_words, which has to reach a
  // checker that is already loaded.
  EXPECT_EQ(check({"el"}, custom), (Ranges{{0, 6}}));
  set_custom_words(state, {custom});
  EXPECT_EQ(check({"el"}, custom), Ranges{});
}

TEST_F(Languages, CustomWordsReachLoadedAndLaterCheckersAndAreNeverTakenBack) {
  dicts.write("en-US", {"hello"});
  dicts.write("en-GB", {"hello"});
  // The explicit length keeps the NUL inside the third word; without it the string would end at
  // `nu`. The other two words must still get through.
  set_custom_words(state, {"tovrin", "pemro", std::string("nu\0ll", 5)});
  load("en-US");
  EXPECT_EQ(check({"en-US"}, "tovrin pemro helo"), (Ranges{{13, 17}}));
  set_custom_words(state, {"zettel"});
  set_custom_words(state, {});
  // en-US keeps every word it was given; en-GB, loaded now, gets only the current (empty) list.
  load("en-GB");
  EXPECT_EQ(check({"en-US"}, "tovrin zettel"), Ranges{});
  EXPECT_EQ(check({"en-GB"}, "tovrin zettel"), (Ranges{{0, 6}, {7, 13}}));
  std::lock_guard lock(state.custom_words_mutex);
  EXPECT_TRUE(state.custom_words.empty());
}

TEST_F(Languages, SuggestionsMergeInRequestOrderWithoutRepeats) {
  dicts.write("en-GB", {"colour", "cold", "collar"});
  dicts.write("en-US", {"color", "cold", "colon"});
  load("en-GB");
  load("en-US");
  const auto gb = suggest_word(state, {"en-GB"}, "colr");
  const auto us = suggest_word(state, {"en-US"}, "colr");
  // Both lists must hold `cold`, or the merge would have no repeat to drop and the test would not
  // cover that rule.
  ASSERT_NE(std::find(gb.begin(), gb.end(), "cold"), gb.end());
  ASSERT_NE(std::find(us.begin(), us.end(), "cold"), us.end());
  auto expected = gb;
  for (const auto& s : us) {
    if (std::find(expected.begin(), expected.end(), s) == expected.end()) expected.push_back(s);
  }
  EXPECT_EQ(suggest_word(state, {"en-GB", "en-US"}, "colr"), expected);
  // Other scripts, unloaded codes and a word holding NUL get nothing.
  EXPECT_TRUE(suggest_word(state, {"en-GB", "en-US"}, "\u043A\u043E\u043B\u0440").empty());
  EXPECT_TRUE(suggest_word(state, {"de", "xx"}, "colr").empty());
  EXPECT_TRUE(suggest_word(state, {"en-US"}, std::string("co\0lr", 5)).empty());
}

TEST_F(Languages, ConcurrentLoadsAndChecks) {
  // Loads of one language and of several, at once, with checks running meanwhile. (Under the
  // sanitizers this also shows that checkers are created and destroyed safely side by side.)
  const std::vector<std::string> codes = {"en-US", "en-GB", "de", "ru"};
  for (const auto& code : codes) dicts.write(code, {"hello"});
  for (int round = 0; round < 5; ++round) {
    SpellcheckState fresh;
    std::vector<std::thread> threads;
    // Eight loaders share four codes by i % 4, so two threads load each code: i = 0 and i = 4 both
    // take en-US. `i` is captured by value because the loop goes on changing it.
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] { EXPECT_TRUE(ensure_language(fresh, dicts.dir(), codes[i % codes.size()])); });
      threads.emplace_back([&] { check_line(fresh, codes, "hello helo"); });
    }
    // The threads hold references to `fresh`, so they are joined before it is read here and
    // destroyed at the end of the round.
    for (auto& t : threads) t.join();
    EXPECT_EQ(fresh.dictionaries.size(), codes.size());
    EXPECT_EQ(check_line(fresh, {"en-US"}, "hello helo"), (Ranges{{6, 10}}));
  }
}

TEST(Utf8, ValidityCheck) {
  EXPECT_TRUE(base::is_valid_utf8("plain \u00E9 \U0001F600"));
  // In order: a lead byte with nothing after it, an overlong form of `/`, a surrogate, a value
  // above U+10FFFF, and a three-byte sequence cut after two.
  for (const char* bad : {"\xE4", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(base::is_valid_utf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace tovrin::spellcheck
