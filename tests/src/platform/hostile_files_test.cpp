// The core's file work against what a hostile or unlucky notes folder holds: links leading out
// of our folders, devices, long names, and two processes at once. Each case answers its failure
// or does the sound thing, and nothing outside the notes and backups folders changes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/invoke.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// Runs each command against a fresh scratch home with real notes and outside folders, so a link
// placed in the notes has an existing directory to lead to. A case prepares files, sends a command
// through run and compares the JSON answer, while outside_names shows whether anything landed
// beyond the link. The outside folder starts empty, so a single name found there means a command
// followed a link. The last test shares one such home between forked processes instead.
class Home : public ScratchHome {
 public:
  Home() {
    env["XDG_DATA_HOME"] = (path() / "data").string();
    fs::create_directories(notes());
    fs::create_directories(outside());
  }
  fs::path backups() const { return path() / "data" / "Tovrin" / "Backups"; }
  fs::path outside() const { return path() / "outside"; }
  // Every name below the outside folder, so that a case can tell nothing was added there.
  std::vector<std::string> outside_names() const {
    std::vector<std::string> out;
    // The iterator enters subfolders but does not follow directory links, so the list stays within
    // the outside folder itself.
    for (const auto& e : fs::recursive_directory_iterator(outside())) out.push_back(e.path().string());
    return out;
  }
  // Sends one line, the command followed by its arguments as compact JSON, and keeps the last
  // answer. With no answer it returns a JSON null, which equals none of the expected values, so
  // the case fails instead of calling back() on an empty list.
  ojson run(const std::string& command, const ojson& args = ojson::object()) const {
    auto answers = script({command + " " + args.dump()});
    return answers.empty() ? ojson() : answers.back();
  }
};

// The setup runs first, on its own home. The other two are evaluated as arguments of one
// comparison, in no fixed order, so expected must not rely on what act did. It takes the home
// because an error text can hold the scratch path.
struct Case {
  const char* name;
  std::function<void(const Home&)> setup;
  std::function<ojson(const Home&)> act;  // the answer of the command under test
  std::function<ojson(const Home&)> expected;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a restore target reached through a link to a folder outside is not written",
       [](const Home& h) {
         write_file(h.notes() / "NB" / "x.md", "from the backup");
         // An ASSERT in a lambda leaves only that lambda. The loop at the end looks for the fatal
         // failure before it runs the command.
         ASSERT_EQ(h.run("backup_notes_now", {{"today", "2024-05-01"}})["ok"]["status"], "saved");
         // The real folder has to go before a link can take its name. From then on NB/x.md is
         // missing from the notes, and writing it through the link would create outside/x.md.
         fs::remove_all(h.notes() / "NB");
         fs::create_directory_symlink(h.outside(), h.notes() / "NB");
       },
       [](const Home& h) {
         return h.run("restore_missing_from_backup",
                      {{"name", "2024-05-01"}, {"notes", {{{"target", "NB/x.md"}, {"sources", {"NB/x.md"}}}}}});
       },
       [](const Home&) {
         // The command as a whole succeeds; the refusal shows in the zero counts and in the
         // outside folder staying empty.
         return ojson{{"ok", {{"notes", 0}, {"other", 0}}}};
       }},
      {"a day whose summary is gone is listed first by its name and still restores its notes",
       [](const Home& h) {
         write_file(h.notes() / "NB" / "x.md", "x");
         ASSERT_EQ(h.run("backup_notes_now", {{"today", "2024-05-01"}})["ok"]["status"], "saved");
         ASSERT_EQ(h.run("backup_notes_now", {{"today", "2024-05-02"}})["ok"]["status"], "saved");
         // Only the summary goes; the day's folder and its copies stay, so the name has to be
         // found without backup.json.
         fs::remove(h.backups() / "2024-05-02" / "backup.json");
         // Restoring fills in missing notes, so the note must be gone for the expected count of 1.
         fs::remove(h.notes() / "NB" / "x.md");
       },
       [](const Home& h) {
         const ojson notes = {{{"target", "NB/x.md"}, {"sources", {"NB/x.md"}}}};
         // Elements in braces are evaluated from left to right, so the listing and the check both
         // run before the restore changes the notes.
         return ojson{h.run("list_note_backups")["ok"][0]["name"],
                      h.run("backup_has_note_files", {{"name", "2024-05-02"}, {"notes", {{"NB/x.md"}}}}),
                      h.run("restore_missing_from_backup", {{"name", "2024-05-02"}, {"notes", notes}})};
       },
       [](const Home&) {
         return ojson{"2024-05-02", {{"ok", {true}}}, {{"ok", {{"notes", 1}, {"other", 0}}}}};
       }},
      {"a link named like today in the backups folder receives nothing",
       [](const Home& h) {
         write_file(h.notes() / "a.md", "a");
         // No backup has run yet in this home, so the parent of the link must be created here.
         fs::create_directories(h.backups());
         fs::create_directory_symlink(h.outside(), h.backups() / "2024-05-01");
       },
       [](const Home& h) {
         return h.run("backup_notes_now", {{"today", "2024-05-01"}});
       },
       [](const Home& h) {
         // Error 40 is ELOOP on Linux. The message names the link in the backups folder, not the
         // folder it leads to.
         return ojson{{"error", "Could not create " + (h.backups() / "2024-05-01").string() +
                                    ": Too many levels of symbolic links (os error 40)"}};
       }},
      {"an images folder linked outside receives no image",
       [](const Home& h) { fs::create_directory_symlink(h.outside(), h.notes() / ".assets"); },
       [](const Home& h) {
         // The character literals become JSON numbers, since char is an integer type, so the bytes
         // travel as an array of eight numbers.
         return h.run("save_image_asset", {{"fileName", "0123456789abcdef0123.png"},
                                           {"bytes", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}}});
       },
       [](const Home&) {
         return ojson{{"error", "Failed to create assets directory: Too many levels of symbolic links (os error 40)"}};
       }},
      {"a reminders folder linked outside receives no reminders",
       [](const Home& h) { fs::create_directory_symlink(h.outside(), h.notes() / ".reminders"); },
       [](const Home& h) {
         // A single value in braces makes an array, so the settings are sent as [true].
         return h.run("save_reminders", {{"expectedRevision", 0}, {"reminders", ojson::array()}, {"settings", {true}}});
       },
       [](const Home&) {
         return ojson{{"error", "Could not create reminder folder: Too many levels of symbolic links (os error 40)"}};
       }},
      {"a note that is a link to a device is refused, not read",
       [](const Home& h) { fs::create_symlink("/dev/zero", h.notes() / "zero.md"); },
       [](const Home& h) {
         // /dev/zero has no end, so a read up to end of file would never finish. The refusal has
         // to come before the content is read.
         return h.run("read_note", {{"path", (h.notes() / "zero.md").string()}});
       },
       [](const Home&) {
         return ojson{{"error", "Pemro only reads and writes files inside its own notes folder."}};
       }},
      {"settings that are a link to a device are refused, not read",
       [](const Home& h) { fs::create_symlink("/dev/zero", h.notes() / "settings.json"); },
       [](const Home& h) { return h.run("read_settings_file"); },
       [](const Home&) {
         return ojson{{"error", "Failed to read settings.json: The path leads out of its folder"}};
       }},
      {"a note name of 255 bytes is saved and read back", [](const Home&) {},
       [](const Home& h) {
         // 252 letters and the three bytes of ".md" make 255, the longest file name common Linux
         // file systems take. A save that put a temporary beside the note under this name plus a
         // suffix would fail.
         const auto path = (h.notes() / (std::string(252, 'n') + ".md")).string();
         auto saved = h.run("save_note", {{"path", path}, {"content", "long"}});
         // A failed save is returned as it is, so the mismatch shows its error and not that of a
         // later read.
         if (!saved.contains("ok")) return saved;
         return h.run("read_note", {{"path", path}});
       },
       [](const Home&) {
         return ojson{{"ok", "long"}};
       }},
      {"a note larger than a read takes is refused whole, and the saved one stays",
       [](const Home& h) { write_file(h.notes() / "NB" / "big.md", "kept"); },
       [](const Home& h) {
         // 256 << 20 is 268,435,456 bytes, and the one added makes this the smallest content over
         // the limit.
         const std::string content((256u << 20) + 1, 'x');
         auto answer = h.run("save_note", {{"path", (h.notes() / "NB" / "big.md").string()}, {"content", content}});
         // The loop compares answers only, so the file is checked here. It has to be an EXPECT, as
         // ASSERT does not compile in a lambda that returns a value.
         EXPECT_EQ(read_file(h.notes() / "NB" / "big.md"), "kept");
         return answer;
       },
       [](const Home&) {
         return ojson{{"error", "This note is too large to save: a note holds at most 256 MB of text."}};
       }},
      {"a request longer than any note is refused by its length, before it is read as JSON",
       [](const Home& h) { write_file(h.notes() / "NB" / "big.md", "kept"); },
       [](const Home& h) {
         // Never closed: a parse of it would answer that it is no JSON.
         std::string text = R"({"path":")" + (h.notes() / "NB" / "big.md").string() + R"(","content":")";
         // The content alone is 1 MB and one byte above the 256 MB a note may hold, so the length
         // is too great whatever the JSON around it adds.
         text.append((257u << 20) + 1, 'x');
         // Sent through script directly, because run would dump a JSON value and could not carry
         // this unfinished text.
         auto answers = h.script({"save_note " + text});
         EXPECT_EQ(read_file(h.notes() / "NB" / "big.md"), "kept");
         return answers.empty() ? ojson() : answers.back();
       },
       [](const Home&) {
         return ojson{{"error", "This note is too large to save: a note holds at most 256 MB of text."}};
       }},
      {"a million reminders are refused by their count as they are read",
       [](const Home& h) {
         // A valid first save at revision 0 lets the request under test carry revision 1, so that
         // its count is what gets it refused.
         ASSERT_TRUE(
             h.run("save_reminders", {{"expectedRevision", 0}, {"reminders", ojson::array()}, {"settings", {true}}})
                 .contains("ok"));
       },
       [](const Home& h) {
         std::string records = "[";
         // The comma goes before each record but the first: three rounds give "[{},{},{}". The
         // full text is about 3 MB, far shorter than the request refused by its length above.
         for (int i = 0; i < 1'000'000; ++i) records += i ? ",{}" : "{}";
         records += "]";
         return h.run("save_reminders",
                      ojson::parse(R"({"expectedRevision": 1, "reminders": )" + records + R"(, "settings": [false]})"));
       },
       [](const Home&) {
         return ojson{{"error", "Unsupported reminder file version or size"}};
       }},
      // Once taken for "no arguments", which removed the key.
      {"own_ai_key_set with a string in place of its arguments is refused", [](const Home&) {},
       [](const Home& h) { return h.run("own_ai_key_set", "x"); },
       [](const Home&) {
         return ojson{
             {"error", "invalid args `key` for command `own_ai_key_set`: the arguments are not a JSON object"}};
       }},
  };
  return all;
}

TEST(HostileFiles, EachCaseAnswersSoundlyAndNothingOutsideChanges) {
  for (const auto& c : cases()) {
    // A new home for each case keeps the links and files of one from reaching the next.
    Home home;
    c.setup(home);
    // A setup that failed would make the answer meaningless, so the whole test stops here and the
    // remaining cases do not run.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(c.act(home), c.expected(home)) << c.name;
    EXPECT_TRUE(home.outside_names().empty()) << c.name;
  }
}

// Daily backups from several processes at once, for the same day and for days that push one
// another out of the kept seven: each one is saved, never "File exists" or a folder removed
// under a backup half way.
TEST(HostileFiles, BackupsFromSeveralProcessesAtOnceAllSucceed) {
  Home home;
  for (int i = 0; i < 40; ++i)
    write_file(home.notes() / "NB" / ("n" + std::to_string(i) + ".md"), std::string(4096, 'x'));
  write_file(home.notes() / ".assets" / "0123456789abcdef0123.png", "P");
  // Twelve processes over nine days: i from 0 to 8 takes the 1st to the 9th, and 9, 10 and 11 take
  // the 1st to the 3rd again. So three days are written by two processes each, and the day stays
  // one digit after the "0".
  constexpr int kProcesses = 12;
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = ::fork();
    // The child ends with _exit, so it runs neither the destructor of its copy of home nor the
    // rest of the test program.
    if (pid == 0) {
      const std::string day = "2024-05-0" + std::to_string(1 + i % 9);
      auto r = home.invoke("backup_notes_now", R"({"today":")" + day + R"("})");
      ::_exit(r.exit_code == 0 && r.json()["status"] == "saved" ? 0 : 1);
    }
    children.push_back(pid);
  }
  int failures = 0;
  // Each child is waited for before the backups are listed, so the listing sees no backup still
  // under way.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so it is counted through WIFEXITED.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
  }
  EXPECT_EQ(failures, 0);
  auto listed = home.run("list_note_backups")["ok"];
  EXPECT_GE(listed.size(), 7u);
  // A copy taken half way would count fewer than the 40 notes written above. The image is not part
  // of this number.
  for (const auto& day : listed) EXPECT_EQ(day["noteFiles"], 40) << day;
}

}  // namespace
}  // namespace tovrin::test
