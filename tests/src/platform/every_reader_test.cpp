// Every command that reads a whole file, against what may stand in the file's place: a named
// pipe (answered at once, never waited on), a file past the reader's cap (refused without being
// read whole; sparse, so cheap to make) and a link leading out of its folder (not followed where
// the file belongs to a folder of ours). A file growing while read is the bounded reader's own
// test, which every one of these goes through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/invoke.h"
#include "support/pipe_watchdog.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

enum class Hostile { Pipe, Oversized, LinkOut };

const char* name_of(Hostile h) {
  switch (h) {
    case Hostile::Pipe: return "pipe";
    case Hostile::Oversized: return "oversized";
    case Hostile::LinkOut: return "link out";
  }
  return "";
}

struct Reader {
  const char* name;
  std::function<fs::path(const ScratchHome&)> file;  // where the hostile file is put
  std::uintmax_t cap;                                // the largest size the reader accepts
  std::function<std::vector<std::string>(const ScratchHome&)> script;
  // The answer of the script's last command for each hostile case.
  ojson pipe, oversized, link_out;
};

fs::path backups(const ScratchHome& home) { return home.path() / "data" / "Tovrin" / "Backups"; }

// The content put outside: a file any of these readers would take if it followed the link.
constexpr const char* kOutside =
    R"({"schemaVersion":1,"revision":7,"reminders":[],"settings":{"dailySummaryEnabled":true},"name":"2020-01-01","noteFiles":99,"savedAt":5})";

std::vector<Reader> readers() {
  const std::string not_regular = "Not a regular file";
  // A batch read answers the refused file's error beside the readable one's text.
  const auto batch = [](const std::string& error) {
    return ojson{{"ok", {{{"status", "error"}, {"error", error}}, {{"status", "ok"}, {"content", "fine"}}}}};
  };
  const std::string outside = "The path leads out of its folder";
  return {
      {"read_note",
       [](const ScratchHome& h) { return h.notes() / "n.md"; },
       256u << 20,
       [](const ScratchHome& h) {
         return std::vector<std::string>{"read_note " + ojson{{"path", (h.notes() / "n.md").string()}}.dump()};
       },
       {{"error", "Failed to read file: " + not_regular}},
       {{"error", "Failed to read file: File is too large"}},
       {{"error", "Pemro only reads and writes files inside its own notes folder."}}},
      {"read_notes", [](const ScratchHome& h) { return h.notes() / "n.md"; }, 256u << 20,
       [](const ScratchHome& h) {
         return std::vector<std::string>{
             "read_notes " + ojson{{"paths", {(h.notes() / "n.md").string(), (h.notes() / "ok.md").string()}}}.dump()};
       },
       batch("Failed to read file: " + not_regular), batch("Failed to read file: File is too large"),
       batch("Pemro only reads and writes files inside its own notes folder.")},
      {"read_notes_relative", [](const ScratchHome& h) { return h.notes() / "n.md"; }, 256u << 20,
       [](const ScratchHome&) {
         return std::vector<std::string>{"read_notes_relative " + ojson{{"paths", {"n.md", "ok.md"}}}.dump()};
       },
       batch("Failed to read file: " + not_regular), batch("Failed to read file: File is too large"),
       batch("Pemro only reads and writes files inside its own notes folder.")},
      {"read_settings_file",
       [](const ScratchHome& h) { return h.notes() / "settings.json"; },
       4'194'304,
       [](const ScratchHome&) { return std::vector<std::string>{"read_settings_file {}"}; },
       {{"error", "Failed to read settings.json: " + not_regular}},
       // The caps bound saves only: a larger file is read whole.
       {{"ok", std::string(4'194'305, '\0')}},
       {{"error", "Failed to read settings.json: " + outside}}},
      {"read_library_index",
       [](const ScratchHome& h) { return h.notes() / "library.json"; },
       33'554'432,
       [](const ScratchHome&) { return std::vector<std::string>{"read_library_index {}"}; },
       {{"error", "Failed to read library.json: " + not_regular}},
       {{"ok", std::string(33'554'433, '\0')}},
       {{"error", "Failed to read library.json: " + outside}}},
      {"load_reminders",
       [](const ScratchHome& h) { return h.notes() / ".reminders" / "reminders.json"; },
       8'000'000,
       [](const ScratchHome&) { return std::vector<std::string>{"load_reminders {}"}; },
       {{"error", "Could not read reminder file: " + not_regular + "; no readable backup is available"}},
       {{"error", "Reminder file is too large; no readable backup is available"}},
       {{"error", "Could not read reminder file: " + outside + "; no readable backup is available"}}},
      {"read_import_file",
       [](const ScratchHome& h) { return h.path() / "chosen" / "n.md"; },
       20'971'520,
       [](const ScratchHome& h) {
         return std::vector<std::string>{
             "pick_import_folder {}",
             "read_import_file " + ojson{{"root", (h.path() / "chosen").string()}, {"relativePath", "n.md"}}.dump()};
       },
       {{"error", "Couldn't read the file: " + not_regular}},
       {{"error", "This file is larger than 20 MB."}},
       {{"error", "That file isn't inside the chosen folder."}}},
      // A summary that cannot be read leaves the day listed by its own files, never by what the
      // link leads to.
      {"list_note_backups",
       [](const ScratchHome& h) { return backups(h) / "2024-05-01" / "backup.json"; },
       1u << 20,
       [](const ScratchHome&) { return std::vector<std::string>{"list_note_backups {}"}; },
       {{"ok", {{{"name", "2024-05-01"}, {"noteFiles", 0}, {"savedAt", 0}}}}},
       {{"ok", {{{"name", "2024-05-01"}, {"noteFiles", 0}, {"savedAt", 0}}}}},
       {{"ok", {{{"name", "2024-05-01"}, {"noteFiles", 0}, {"savedAt", 0}}}}}},
  };
}

TEST(EveryReader, AnswersAtOnceAndStaysInItsFolder) {
  for (const auto& reader : readers()) {
    for (Hostile hostile : {Hostile::Pipe, Hostile::Oversized, Hostile::LinkOut}) {
      ScratchHome home;
      home.env["XDG_DATA_HOME"] = (home.path() / "data").string();
      home.env["TOVRIN_INVOKE_PICK"] = (home.path() / "chosen").string();
      write_file(home.notes() / "ok.md", "fine");
      const fs::path file = reader.file(home);
      fs::create_directories(file.parent_path());
      std::optional<PipeWatchdog> watchdog;
      switch (hostile) {
        case Hostile::Pipe:
          ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
          watchdog.emplace(file);
          break;
        case Hostile::Oversized:
          write_file(file, "");
          fs::resize_file(file, reader.cap + 1);
          break;
        case Hostile::LinkOut:
          write_file(home.path() / "outside.json", kOutside);
          fs::create_symlink(home.path() / "outside.json", file);
          break;
      }
      auto answers = home.script(reader.script(home));
      watchdog.reset();
      ASSERT_FALSE(answers.empty()) << reader.name << ", " << name_of(hostile);
      const ojson& expected = hostile == Hostile::Pipe        ? reader.pipe
                              : hostile == Hostile::Oversized ? reader.oversized
                                                              : reader.link_out;
      EXPECT_EQ(answers.back(), expected) << reader.name << ", " << name_of(hostile);
    }
  }
}

}  // namespace
}  // namespace tovrin::test
