// The spell-check commands from the outside: tovrin-invoke with the real Debian dictionaries that
// the build places beside it, or with a folder named in TOVRIN_DICTIONARIES_DIR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "support/invoke.h"

namespace {

using tovrin::test::ScratchHome;
using tovrin::test::trimmed;
using Json = nlohmann::ordered_json;

// Gives the result as compact JSON text, so a string keeps its quotes (`"ready"`) and an empty
// success is `null`. Anything without `ok` becomes a text starting with `error: `, which matches
// no expected value and shows the cause in the failure.
std::string ok(const Json& result) { return result.contains("ok") ? result["ok"].dump() : "error: " + result.dump(); }
// When there is no error the whole result is put in its place, so the failed comparison shows what
// came back instead.
std::string error(const Json& result) { return result.value("error", std::string("(no error) ") + result.dump()); }

TEST(SpellcheckCommands, ListsTheTwentyFourLanguages) {
  ScratchHome home;
  auto r = home.invoke("spellcheck_languages");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(trimmed(r.out),
            R"(["ar","cs","da","de","el","en-GB","en-US","es","fr","he","hu","id","it","ko","nl","no","pl",)"
            R"("pt-BR","pt-PT","ro","ru","sv","uk","vi"])");
}

TEST(SpellcheckCommands, EnsureThenCheckInOneProcess) {
  ScratchHome home;
  // The lines run in one process and share its state, which is why the check at index 0 reports
  // nothing and the same check at index 5 finds `helo` at 0-4. The second ensure, at index 3,
  // repeats a load already done and must answer just like the first.
  auto results = home.script({
      R"(spellcheck_check {"langs":["en-US"],"lines":["helo world"]})",
      R"(spellcheck_state {"lang":"en-US"})",
      R"(spellcheck_ensure {"lang":"en-US"})",
      R"(spellcheck_ensure {"lang":"en-US"})",
      R"(spellcheck_state {"lang":"en-US"})",
      R"(spellcheck_check {"langs":["en-US"],"lines":["helo world"]})",
      R"(spellcheck_check {"langs":["en-US"],"lines":[]})",
      R"(spellcheck_check {"langs":[],"lines":["helo","wrld"]})",
  });
  // ASSERT, not EXPECT: the indexes below would run past the end of a shorter answer.
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(ok(results[0]), "[[]]") << "nothing is reported before a language is loaded";
  EXPECT_EQ(ok(results[1]), R"("notLoaded")");
  EXPECT_EQ(ok(results[2]), "null");
  EXPECT_EQ(ok(results[3]), "null");
  EXPECT_EQ(ok(results[4]), R"("ready")");
  EXPECT_EQ(ok(results[5]), R"([[{"start":0,"end":4}]])");
  EXPECT_EQ(ok(results[6]), "[]");
  EXPECT_EQ(ok(results[7]), "[[],[]]");
}

TEST(SpellcheckCommands, RealDictionariesAcceptTheirWords) {
  struct Case {
    const char* lang;
    std::string line;
    std::string expected;
  } cases[] = {
      {"en-US", "\U0001F600 helo world, don't 'quote' https://exmaple.com NASA", R"([{"start":3,"end":7}])"},
      // Greek and German dictionaries are in 8-bit character sets.
      {"el",
       "\u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5 "
       "\u03BA\u03B1\u03BB\u03B7\u03BC\u03B5\u03C1\u03B1",
       R"([{"start":15,"end":23}])"},
      {"de", "Das M\u00E4dchen liest Stra\u00DFe Madchen", R"([{"start":25,"end":32}])"},
      {"ar",
       "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
       "\u0645\u0631\u062D\u0628\u0627\u0627\u0627\u0627",
       R"([{"start":14,"end":22}])"},
  };
  std::vector<std::string> lines;
  // All the ensure lines come before the first check line. With n cases, case i therefore has its
  // load at index i and its check at n + i, and each check runs with all four dictionaries loaded.
  for (const auto& c : cases) lines.push_back(std::string("spellcheck_ensure {\"lang\":\"") + c.lang + "\"}");
  for (const auto& c : cases) {
    // Building the arguments as JSON takes care of quoting the line; the command name is then put
    // in front of the text.
    lines.push_back(Json{{"langs", {c.lang}}, {"lines", {c.line}}}.dump().insert(0, "spellcheck_check "));
  }
  ScratchHome home;
  auto results = home.script(lines);
  ASSERT_EQ(results.size(), 2 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ok(results[i]), "null") << cases[i].lang;
    // One line was sent, so the expected list of ranges is wrapped in one more pair of brackets.
    EXPECT_EQ(ok(results[std::size(cases) + i]), "[" + cases[i].expected + "]") << cases[i].lang;
  }
}

TEST(SpellcheckCommands, Suggestions) {
  ScratchHome home;
  // The three loads take indexes 0 to 2, so the suggestions start at 3.
  auto results = home.script({
      R"(spellcheck_ensure {"lang":"en-US"})",
      R"(spellcheck_ensure {"lang":"en-GB"})",
      R"(spellcheck_ensure {"lang":"de"})",
      R"(spellcheck_suggest {"langs":["en-US"],"word":"helo"})",
      R"(spellcheck_suggest {"langs":["en-GB"],"word":"colr"})",
      R"(spellcheck_suggest {"langs":["en-US"],"word":"colr"})",
      R"(spellcheck_suggest {"langs":["en-GB","en-US"],"word":"colr"})",
      R"(spellcheck_suggest {"langs":["en-US","en-GB"],"word":"привет"})",
      R"(spellcheck_suggest {"langs":["de"],"word":"Madchen"})",
  });
  ASSERT_EQ(results.size(), 9u);
  // An error counts as an empty list, so the expectations fail with a message instead of an
  // exception from reading the wrong type.
  auto list = [](const Json& r) {
    return r.contains("ok") ? r["ok"].get<std::vector<std::string>>() : std::vector<std::string>{};
  };
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  EXPECT_TRUE(has(list(results[3]), "hello")) << results[3].dump();
  // Builds the expected merge from the two single answers: en-GB in its own order, then what en-US
  // adds. Asking the program for both parts keeps the test independent of the exact words in the
  // dictionaries.
  auto merged = list(results[4]);
  for (const auto& s : list(results[5])) {
    if (!has(merged, s)) merged.push_back(s);
  }
  EXPECT_EQ(list(results[6]), merged);
  // A Cyrillic word has no checker among Latin-script languages, and that is an empty list, not an
  // error.
  EXPECT_EQ(ok(results[7]), "[]");
  EXPECT_TRUE(has(list(results[8]), "M\u00E4dchen")) << results[8].dump();
}

TEST(SpellcheckCommands, CustomWords) {
  ScratchHome home;
  // Tovrinx is set before any language is loaded, so it must be handed over at load time; Pemrox
  // is set afterwards and must reach the loaded checker. The empty list then takes neither back.
  auto results = home.script({
      R"(spellcheck_set_custom_words {"words":["Tovrinx"]})",
      R"(spellcheck_ensure {"lang":"en-US"})",
      R"(spellcheck_check {"langs":["en-US"],"lines":["Tovrinx Pemrox"]})",
      R"(spellcheck_set_custom_words {"words":["Pemrox"]})",
      R"(spellcheck_set_custom_words {"words":[]})",
      R"(spellcheck_check {"langs":["en-US"],"lines":["Tovrinx Pemrox Zettelq"]})",
  });
  ASSERT_EQ(results.size(), 6u);
  EXPECT_EQ(ok(results[0]), "null");
  EXPECT_EQ(ok(results[2]), R"([[{"start":8,"end":14}]])");
  EXPECT_EQ(ok(results[4]), "null");
  // Tovrinx, Pemrox and their two spaces take 0-15, so the one word reported is Zettelq at 15-22.
  EXPECT_EQ(ok(results[5]), R"([[{"start":15,"end":22}]])");
}

TEST(SpellcheckCommands, UnknownLanguage) {
  ScratchHome home;
  // A failed command ends with exit code 1 and puts its message on the error stream as plain text,
  // not as JSON.
  auto r = home.invoke("spellcheck_ensure", R"({"lang":"xx"})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(trimmed(r.err), "no dictionary for xx");
  for (const char* code : {"xx", "en-us", "EN-US"}) {
    // Asking for the state of an unknown code is not an error: the answer comes on standard output
    // as a quoted JSON string.
    auto state = home.invoke("spellcheck_state", std::string(R"({"lang":")") + code + "\"}");
    EXPECT_EQ(trimmed(state.out), R"("unsupported")") << code;
  }
}

TEST(SpellcheckCommands, MissingFilesInTheNamedFolder) {
  ScratchHome home;
  const auto dir = home.path() / "dicts";
  // This comes first because create_directory below makes one level only and needs `dicts` to be
  // there already.
  tovrin::test::write_file(dir / "en-US.aff", "SET UTF-8\n");
  // The two languages fail for different reasons: en-US has no .dic at all, while el has a folder
  // in its place. Both must give the same message.
  std::filesystem::create_directory(dir / "el.dic");
  tovrin::test::write_file(dir / "el.aff", "SET ISO8859-7\n");
  // Has to be set before script starts the program.
  home.env["TOVRIN_DICTIONARIES_DIR"] = dir.string();
  auto results = home.script({
      R"(spellcheck_ensure {"lang":"en-US"})",
      R"(spellcheck_ensure {"lang":"el"})",
      R"(spellcheck_state {"lang":"en-US"})",
  });
  ASSERT_EQ(results.size(), 3u);
  for (std::string code : {"en-US", "el"}) {
    // The comparison serves as the index: false is 0 for en-US and true is 1 for el, the order of
    // the script lines.
    EXPECT_EQ(error(results[code == "el"]), code + " is listed in the manifest but its files are missing from " +
                                                dir.string() + " - run scripts/fetch-dictionaries.py");
  }
  EXPECT_EQ(ok(results[2]), R"("notLoaded")");
}

TEST(SpellcheckCommands, ArgumentErrors) {
  ScratchHome home;
  struct Case {
    const char* command;
    const char* args;
    // Only the start of the message is compared, so a case can stop where the rest of the wording
    // does not matter.
    const char* expected_start;
  } cases[] = {
      {"spellcheck_check", R"({"lines":[]})",
       "invalid args `langs` for command `spellcheck_check`: command spellcheck_check missing required key langs"},
      {"spellcheck_check", R"({"langs":"en-US","lines":5})",
       "invalid args `langs` for command `spellcheck_check`: invalid type: string \"en-US\", expected a sequence"},
      {"spellcheck_check", R"({"langs":[],"lines":[1]})", "invalid args `lines` for command `spellcheck_check`: "},
      {"spellcheck_suggest", R"({"langs":["en-US"]})",
       "invalid args `word` for command `spellcheck_suggest`: command spellcheck_suggest missing required key word"},
      {"spellcheck_ensure", R"({"lang":5})",
       "invalid args `lang` for command `spellcheck_ensure`: invalid type: integer `5`"},
      {"spellcheck_state", "{}",
       "invalid args `lang` for command `spellcheck_state`: command spellcheck_state missing"},
      {"spellcheck_set_custom_words", R"({"words":"a"})",
       "invalid args `words` for command `spellcheck_set_custom_words`: "},
  };
  for (const auto& c : cases) {
    auto r = home.invoke(c.command, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.command << " " << c.args;
    EXPECT_TRUE(r.err.starts_with(c.expected_start)) << c.command << " " << c.args << " -> " << r.err;
  }
}

}  // namespace
