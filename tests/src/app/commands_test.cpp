// The application core's commands and the dispatch contract, through tovrin-invoke.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/core_commands.h"
#include "support/invoke.h"

namespace tovrin::test {
namespace {

namespace fs = std::filesystem;

// Lookup is an exact, case-sensitive match on the whole name, so each near miss must fail like a
// name that was never known. A failure means exit code 1, the message on stderr and nothing on
// stdout, which keeps stdout for answers alone.
TEST(Dispatch, UnknownNamesAreNotFound) {
  ScratchHome home;
  const std::string names[] = {
      "read_Note",  // case matters
      "Read_note",
      "data_fol",                        // 8 characters
      "pemro_account_sign_in_google_x",  // 30 characters
      "data_folder ",                    // no trimming
      "data_folde",                      // no prefix matching
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto r = home.invoke(name);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(trimmed(r.err), "Command " + name + " not found");
    EXPECT_EQ(r.out, "");
  }
  // The raw argument list is used here so that an empty string really arrives as the command name.
  // The message is built the same way for it, which leaves two spaces in a row where the name
  // would stand.
  auto r = home.run({"", "{}"});
  EXPECT_EQ(trimmed(r.err), "Command  not found");
}

// The first four cases fail while `theme` is read from the arguments, so their text carries the
// key, the command and the reason. The last two supply a proper string and fail in the command's
// own check, whose message comes through without that prefix; `Dark` shows that the accepted
// values are case-sensitive.
TEST(Dispatch, ArgumentErrorsNameKeyCommandAndReason) {
  ScratchHome home;
  auto body = home.path() / "body.bin";
  write_file(body, "bytes");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"set_titlebar_theme", "{}"},
       "invalid args `theme` for command `set_titlebar_theme`: command set_titlebar_theme missing required key theme"},
      {{"set_titlebar_theme", R"({"theme":null})"},
       "invalid args `theme` for command `set_titlebar_theme`: invalid type: null, expected a string"},
      {{"set_titlebar_theme", R"({"theme":1})"},
       "invalid args `theme` for command `set_titlebar_theme`: invalid type: integer `1`, expected a string"},
      {{"set_titlebar_theme", "--body-file", body.string(), "--header", "x-file-name:a.one"},
       "invalid args `theme` for command `set_titlebar_theme`: command set_titlebar_theme expected a value for "
       "key theme but the IPC call used a bytes payload"},
      {{"set_titlebar_theme", R"({"theme":"Dark"})"}, "unsupported titlebar theme"},
      {{"set_titlebar_theme", R"({"theme":""})"}, "unsupported titlebar theme"},
  };
  for (const auto& c : cases) {
    // The second argument labels the case: the JSON text for five of them and `--body-file` for
    // the one that sends bytes instead of JSON.
    SCOPED_TRACE(c.args[1]);
    auto r = home.run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(trimmed(r.err), c.error);
  }
  // The unknown key `extra` must be ignored and not refused. A command that has nothing to return
  // still prints `null`, so a successful answer on stdout can be parsed as JSON.
  for (const char* theme : {"dark", "light"}) {
    auto r = home.invoke("set_titlebar_theme", std::string(R"({"theme":")") + theme + "\",\"extra\":1}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(trimmed(r.out), "null");
  }
}

TEST(Dispatch, AFailedCommandLeavesTheNextOneAnswered) {
  ScratchHome home;
  // Each entry is a command name, a space and its JSON arguments, and the results come back in the
  // same order, holding either `error` or `ok`. The two failures come first so that the last entry
  // shows they did no harm to what follows.
  auto results = home.script({R"(set_titlebar_theme {"theme":"x"})", "no_such_command {}", "data_folder {}"});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["error"], "unsupported titlebar theme");
  EXPECT_EQ(results[1]["error"], "Command no_such_command not found");
  EXPECT_EQ(results[2]["ok"]["outcome"], "ready");
}

TEST(Dispatch, ArgumentsNestedTooDeeplyAreRefusedBeforeParsing) {
  ScratchHome home;
  // A million nested levels could exhaust the stack of a recursive parser, so the depth has to be
  // judged before parsing. The 500 levels must still pass; the exact limit lies somewhere between
  // the two and is not fixed by this test.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string fine = std::string(500, '[') + std::string(500, ']');
  // The third entry has four opening brackets and one closing bracket inside a string. They are
  // text and not structure, so the unbalanced count must not matter and the key is ignored like
  // any other extra one.
  auto results = home.script({R"(set_titlebar_theme {"theme":"dark","x":)" + deep + R"(,"y":1})",
                              R"(set_titlebar_theme {"theme":"dark","x":)" + fine + R"(,"y":1})",
                              R"(set_titlebar_theme {"theme":"dark","x":"[[[[ in a string ]"})", "data_folder {}"});
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], nlohmann::ordered_json::parse(R"({"error":"the arguments are nested too deeply"})"));
  EXPECT_EQ(results[1], nlohmann::ordered_json::parse(R"({"ok":null})"));
  EXPECT_EQ(results[2], nlohmann::ordered_json::parse(R"({"ok":null})"));
  EXPECT_EQ(results[3]["ok"]["outcome"], "ready");
}

// The output is compared as text, which also fixes the order of the keys. Asking where the notes
// live must have no side effect: the path is answered although the folder is not there, and it is
// still not there afterwards.
TEST(DataFolder, FreshHomeAnswersTheNotYetExistingTovrinFolder) {
  ScratchHome home;
  auto r = home.invoke("data_folder");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(trimmed(r.out), R"({"path":")" + home.notes().string() + R"(","outcome":"ready"})");
  EXPECT_FALSE(fs::exists(home.notes()));
}

// Each case lays out the Documents folder, starts twice, and checks outcomes, root and folders.
TEST(DataFolder, LegacyFolderMove) {
  // In "Pemro and Vestimor" both legacy folders exist: Pemro wins and is renamed to Tovrin, while
  // Vestimor stays where it is. In "a file named Tovrin" the name is taken by a regular file, so
  // no move is reported, the outcome is `ready` and Pemro goes on as the root.
  struct Case {
    const char* name;
    std::vector<std::string> folders;  // created under Documents
    std::vector<std::string> files;    // created under Documents
    const char* first_outcome;
    const char* root;                  // folder name of the notes root after the first start
    std::vector<std::string> present;  // entries of Documents afterwards
    std::vector<std::string> absent;
  } cases[] = {
      {"only Pemro", {"Pemro"}, {}, "moved", "Tovrin", {"Tovrin"}, {"Pemro"}},
      {"only Vestimor", {"Vestimor"}, {}, "moved", "Tovrin", {"Tovrin"}, {"Vestimor"}},
      {"Tovrin and Pemro", {"Tovrin", "Pemro"}, {}, "ready", "Tovrin", {"Tovrin", "Pemro"}, {}},
      {"Pemro and Vestimor", {"Pemro", "Vestimor"}, {}, "moved", "Tovrin", {"Tovrin", "Vestimor"}, {"Pemro"}},
      {"a file named Tovrin", {"Pemro"}, {"Tovrin"}, "ready", "Pemro", {"Tovrin", "Pemro"}, {}},
      {"nothing", {}, {}, "ready", "Tovrin", {}, {"Tovrin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    // The `Work` subfolder gives each folder some content, so that a real move can be told from a
    // fresh, empty Tovrin folder being created.
    for (const auto& f : c.folders) fs::create_directories(home.documents() / f / "Work");
    for (const auto& f : c.files) write_file(home.documents() / f, "x");
    auto first = home.invoke("data_folder");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.json()["outcome"], c.first_outcome);
    EXPECT_EQ(first.json()["path"], (home.documents() / c.root).string());
    for (const auto& p : c.present) EXPECT_TRUE(fs::exists(home.documents() / p)) << p;
    for (const auto& p : c.absent) EXPECT_FALSE(fs::exists(home.documents() / p)) << p;
    if (std::string(c.first_outcome) == "moved") {
      EXPECT_TRUE(fs::is_directory(home.notes() / "Work")) << "the moved folder keeps its content";
    }
    // A move is reported once. Whatever the first start found, the second one has nothing left to
    // do and must answer `ready`.
    auto second = home.invoke("data_folder");
    EXPECT_EQ(second.json()["outcome"], "ready");
  }
}

// The profile Documents folder is handled first, then the redirected one; a failed move in either
// is the outcome, whatever the other did.
TEST(DataFolder, RedirectedDocumentsAreMovedTooAndAFailureSticks) {
  struct Case {
    const char* name;
    bool profile_fails;
    bool redirected_fails;
    const char* outcome;
  } cases[] = {
      {"both move", false, false, "moved"},
      {"the first fails", true, false, "moveFailed"},
      {"the second fails", false, true, "moveFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    auto redirected = home.path() / "Elsewhere" / "Docs";
    // This is the file in which Linux desktops record the user's folders. It points Documents away
    // from the profile's own folder, so the program has two places in which a legacy folder may be
    // waiting.
    write_file(home.path() / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere/Docs\"\n");
    // The first element spells out std::pair so that the list has a type to deduce; the second
    // takes the same type. Both folders get a Pemro, and the flag decides which of them cannot be
    // moved.
    for (auto [documents, fails] : {std::pair{home.documents(), c.profile_fails}, {redirected, c.redirected_fails}}) {
      fs::create_directories(documents / "Pemro");
      // A dangling link named Tovrin is no folder, and a folder cannot be renamed over it.
      if (fails) fs::create_symlink(home.path() / "gone", documents / "Tovrin");
    }
    auto r = home.invoke("data_folder");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.json()["outcome"], c.outcome);
    // is_directory follows links, so the dangling Tovrin link counts as false here and true can
    // come only from a completed move. Checking both folders shows that a failure in the first
    // does not stop the second.
    EXPECT_EQ(fs::is_directory(home.documents() / "Tovrin"), !c.profile_fails);
    EXPECT_EQ(fs::is_directory(redirected / "Tovrin"), !c.redirected_fails) << "each folder is tried";
  }
}

TEST(DataFolder, AFailedMoveIsReportedAndTheLegacyFolderStaysTheRoot) {
  // A dangling link named Tovrin is no folder, and a folder cannot be renamed over it.
  ScratchHome home;
  fs::create_directories(home.documents() / "Pemro");
  fs::create_symlink(home.path() / "gone", home.documents() / "Tovrin");
  // A failed move is no command error: the exit code stays 0 and the failure travels in `outcome`,
  // while `path` names the legacy folder so that the user's notes can still be reached.
  auto failed = home.invoke("data_folder");
  ASSERT_EQ(failed.exit_code, 0) << failed.err;
  EXPECT_EQ(failed.json()["outcome"], "moveFailed");
  EXPECT_EQ(failed.json()["path"], (home.documents() / "Pemro").string());
  EXPECT_TRUE(fs::is_directory(home.documents() / "Pemro"));
}

// What is skipped depends on the exact name and, for caches, on being a folder. The tree therefore
// holds caches and locks at the top and one level down, next to near misses that must be copied: a
// lower-case `cache` folder and a regular file named `Cache`.
TEST(AppIdMigration, CopiesTheOldFolderOnceWithoutCachesAndLocks) {
  ScratchHome home;
  auto old_dir = home.data_home() / "com.pemro.notes-app";
  auto new_dir = home.data_home() / "com.pemro.notes";
  write_file(old_dir / "storage" / "localstorage.db", "library");
  write_file(old_dir / "Cache" / "c1", "cache");
  write_file(old_dir / "storage" / "GPUCache" / "g", "cache");
  write_file(old_dir / "cache" / "kept", "lower case is not a cache name");
  write_file(old_dir / "files" / "Cache", "a file named Cache is copied");
  write_file(old_dir / "LOCK", "");
  write_file(old_dir / "storage" / "lockfile", "");
  // A leftover staging folder from an interrupted start is cleared first.
  write_file(home.data_home() / "com.pemro.notes.migrating" / "stale", "x");

  // The command itself does not matter here; any start of the tool runs the migration first. An
  // empty stderr shows that nothing was reported as failed.
  auto r = home.invoke("data_folder");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(new_dir / "storage" / "localstorage.db"), "library");
  EXPECT_EQ(read_file(new_dir / "cache" / "kept"), "lower case is not a cache name");
  EXPECT_EQ(read_file(new_dir / "files" / "Cache"), "a file named Cache is copied");
  for (const char* skipped : {"Cache", "storage/GPUCache", "LOCK", "storage/lockfile", "stale"}) {
    EXPECT_FALSE(fs::exists(new_dir / skipped)) << skipped;
  }
  // The note left in the new folder is compared in full, including its final line break, because
  // it tells a user why two folders exist.
  EXPECT_EQ(read_file(new_dir / "migrated-from-old-app-id.txt"),
            "Copied from com.pemro.notes-app. The old folder was left in place.\n");
  EXPECT_FALSE(fs::exists(home.data_home() / "com.pemro.notes.migrating"));
  EXPECT_TRUE(fs::exists(old_dir / "Cache" / "c1")) << "the old folder is left as it was";

  // Once the new folder exists nothing is copied again, even when it is emptied.
  fs::remove_all(new_dir);
  fs::create_directories(new_dir);
  home.invoke("data_folder");
  // Not even the note file comes back, so the new folder's existence alone decides whether to
  // copy, and not its content. Otherwise data the user has deleted would return at the next start.
  EXPECT_TRUE(fs::is_empty(new_dir));
}

TEST(AppIdMigration, FailureIsReportedAndStartUpGoesOn) {
  // A dangling link is copied as a file, and reading its target fails.
  ScratchHome home;
  auto old_dir = home.data_home() / "com.pemro.notes-app";
  write_file(old_dir / "storage" / "f", "x");
  fs::create_symlink(home.path() / "gone", old_dir / "storage" / "dangling");
  auto r = home.invoke("data_folder");
  EXPECT_EQ(r.exit_code, 0);
  // Only the fixed start of the message is checked, since the reason after it comes from the
  // failed copy and can differ between systems.
  EXPECT_NE(r.err.find("[app_id_migration] could not carry the library over: "), std::string::npos);
  // Neither folder may remain. A half-filled new folder would count as already migrated, and the
  // next start would then not try the copy again.
  EXPECT_FALSE(fs::exists(home.data_home() / "com.pemro.notes"));
  EXPECT_FALSE(fs::exists(home.data_home() / "com.pemro.notes.migrating"));
}

TEST(MachineCommands, SystemSpecsReportThisMachinesMemory) {
  ScratchHome home;
  auto r = home.invoke("get_system_specs");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto specs = r.json();
  std::vector<std::string> keys;
  for (auto& [k, v] : specs.items()) keys.push_back(k);
  // The expected order is not alphabetical, so this checks the order in which the answer lists its
  // keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"ram_gb", "tier", "recommended_model"}));
  // MemTotal in /proc/meminfo is the same total in KiB.
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  std::uint64_t kib = 0;
  meminfo >> label >> kib;
  ASSERT_EQ(label, "MemTotal:");
  // The shift by 30 divides by one GiB and drops the remainder: 16,000,000 KiB are 16,384,000,000
  // bytes, about 15.26 GiB, and must be reported as 15.
  EXPECT_EQ(specs["ram_gb"].get<std::uint64_t>(), (kib * 1024) >> 30);
  // The tiers themselves are checked by SystemSpecs.TiersFollowTheRoundedDownGibibytes.
  auto tier = app::system_specs_for(kib * 1024);
  EXPECT_EQ(specs["tier"], tier.tier);
  EXPECT_EQ(specs["recommended_model"], tier.recommended_model);
}

}  // namespace
}  // namespace tovrin::test
