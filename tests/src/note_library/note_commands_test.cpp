// The note file, settings and library commands through tovrin-invoke, in a scratch home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/invoke.h"
#include "support/pipe_watchdog.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

constexpr const char* kGuard = "Pemro only reads and writes files inside its own notes folder.";

std::string q(const std::string& text) { return ojson(text).dump(); }
std::string path_arg(const fs::path& path) { return "{\"path\":" + q(path.string()) + "}"; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class NoteCommands : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home.notes()); }
  fs::path note(const std::string& relative) const { return home.notes() / relative; }
  InvokeResult save(const fs::path& path, const std::string& content) const {
    return home.invoke("save_note", "{\"path\":" + q(path.string()) + ",\"content\":" + q(content) + "}");
  }
  ScratchHome home;
};

TEST_F(NoteCommands, SaveCreatesFoldersAndReadReturnsTheText) {
  auto path = note("Work/Plans/2024-05-01/Plan.md");
  auto saved = save(path, "<p>x</p>");
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_EQ(trimmed(saved.out), "null");
  EXPECT_EQ(read_file(path), "<p>x</p>");
  auto read = home.invoke("read_note", path_arg(path));
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.json(), "<p>x</p>");

  // Saving again replaces the content and leaves no temporary or previous sibling behind.
  ASSERT_EQ(save(path, "second, with a byte-order mark \xEF\xBB\xBF kept").exit_code, 0);
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"Plan.md"});
  EXPECT_EQ(home.invoke("read_note", path_arg(path)).json(), "second, with a byte-order mark \xEF\xBB\xBF kept");
}

// A note path that ends in a separator (or "/.") still names the note, not a folder to create:
// the save fails without leaving a folder in the note's place.
// A save that names the stamp of the file the page knows writes only over that file: one another
// program wrote to in place or replaced by a rename stays as it is, byte for byte.
TEST_F(NoteCommands, AStampedSaveNeverWritesOverAFileChangedMeanwhile) {
  auto path = note("Work/Plans/2024-05-01/Hour.md");
  auto checked = [&](const std::string& content, const std::string& expected) {
    return home.invoke("save_note",
                       ojson({{"path", path.string()}, {"content", content}, {"expected", expected}}).dump());
  };
  auto stamp_read = [&] {
    auto read = home.invoke("read_notes_relative",
                            ojson({{"paths", {"Work/Plans/2024-05-01/Hour.md"}}, {"stamps", true}}).dump());
    return read.json()[0];
  };
  // "" stands for no file: a new note's file.
  auto first = checked("<p>one</p>", "");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string stamp = first.json().get<std::string>();
  EXPECT_EQ(stamp_read(), ojson({{"status", "ok"}, {"content", "<p>one</p>"}, {"stamp", stamp}}));
  EXPECT_EQ(
      home.invoke("note_file_stamps", ojson({{"paths", {path.string(), note("Gone.md").string()}}}).dump()).json(),
      ojson({stamp, nullptr}));

  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"appended to in place", [&] { std::ofstream(path, std::ios::app) << "<p>EXTERNAL EDIT</p>"; }},
      {"replaced by a rename over it, same size",
       [&] {
         std::ofstream(note("Work/Plans/2024-05-01/.other.tmp")) << "<p>two</p>";
         fs::rename(note("Work/Plans/2024-05-01/.other.tmp"), path);
       }},
  };
  std::string known = stamp;
  for (const auto& c : cases) {
    c.change();
    const std::string outside = read_file(path);
    auto refused = checked("<p>the page's old copy</p>", known);
    EXPECT_NE(refused.exit_code, 0) << c.name;
    EXPECT_EQ(trimmed(refused.err), "The note file was changed by another program.") << c.name;
    EXPECT_EQ(read_file(path), outside) << c.name;
    EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"Hour.md"}) << c.name;
    // Read again, the file's stamp lets the page save over it.
    known = stamp_read()["stamp"].get<std::string>();
    auto saved = checked(outside + "<p>after</p>", known);
    ASSERT_EQ(saved.exit_code, 0) << c.name << saved.err;
    EXPECT_EQ(read_file(path), outside + "<p>after</p>") << c.name;
    known = saved.json().get<std::string>();
  }
  // "" refuses a file that is there; "*" takes whatever is; a save without a stamp still answers null.
  EXPECT_EQ(trimmed(checked("x", "").err), "The note file was changed by another program.");
  EXPECT_EQ(checked("<p>any</p>", "*").exit_code, 0);
  EXPECT_EQ(read_file(path), "<p>any</p>");
  EXPECT_EQ(trimmed(save(path, "<p>plain</p>").out), "null");
}

TEST_F(NoteCommands, SaveToAPathEndingInASeparatorLeavesNoFolderBehind) {
  for (const char* tail : {"/", "/.", "//./"}) {
    const std::string path = note("New/a.md").string() + tail;
    auto r = home.invoke("save_note", "{\"path\":" + q(path) + ",\"content\":\"x\"}");
    EXPECT_EQ(trimmed(r.err), "Invalid note filename") << path;
    EXPECT_FALSE(fs::exists(note("New/a.md"))) << path;
  }
  ASSERT_EQ(save(note("New/a.md"), "x").exit_code, 0) << "the note's name is still free";
  EXPECT_EQ(read_file(note("New/a.md")), "x");
}

TEST_F(NoteCommands, GuardRefusesPathsOutsideTheNotesFolder) {
  fs::create_directories(home.path() / "Elsewhere");
  write_file(home.path() / "Elsewhere" / "secret.md", "secret");
  fs::create_directory_symlink(home.path() / "Elsewhere", home.notes() / "Out");
  const std::vector<fs::path> refused = {
      home.path() / "Elsewhere" / "secret.md",
      note("a.txt"),
      note("Out/secret.md"),
      note("Out/new.md"),
      home.documents() / "TOVRIN" / "a.md",  // another folder on a case-sensitive file system
      note("../Tovrin/a.md"),
      note("a.md:stream"),
  };
  for (const auto& path : refused) {
    for (const char* command : {"read_note", "delete_note"}) {
      auto r = home.invoke(command, path_arg(path));
      EXPECT_EQ(r.exit_code, 1) << command << " " << path;
      EXPECT_EQ(trimmed(r.err), kGuard) << command << " " << path;
    }
    auto r = save(path, "x");
    EXPECT_EQ(trimmed(r.err), kGuard) << path;
  }
  EXPECT_EQ(read_file(home.path() / "Elsewhere" / "secret.md"), "secret");
  EXPECT_EQ(names_in(home.path() / "Elsewhere"), std::vector<std::string>{"secret.md"});
  EXPECT_FALSE(fs::exists(home.documents() / "TOVRIN"));
}

// Links that stay inside the notes folder are followed; links that leave it are refused, for a
// batch read as for a single one.
TEST_F(NoteCommands, ReadsFollowLinksThatStayInside) {
  write_file(note("Notebook/a.md"), "inside");
  write_file(home.path() / "Elsewhere/b.md", "outside");
  fs::create_directory_symlink(home.notes() / "Notebook", note("Absolute"));
  fs::create_directory_symlink("Notebook", note("Relative"));
  fs::create_symlink(home.path() / "Elsewhere/b.md", note("out.md"));
  fs::create_symlink("../../Elsewhere/b.md", note("up.md"));
  fs::create_directory_symlink("/", note("Root"));
  struct Case {
    fs::path path;
    ojson entry;
  } cases[] = {
      {note("Absolute/a.md"), {{"status", "ok"}, {"content", "inside"}}},
      {note("Relative/a.md"), {{"status", "ok"}, {"content", "inside"}}},
      {note("Absolute/missing.md"), {{"status", "missing"}}},
      {note("out.md"), {{"status", "error"}, {"error", kGuard}}},
      {note("up.md"), {{"status", "error"}, {"error", kGuard}}},
      {note("Root/tmp/x.md"), {{"status", "error"}, {"error", kGuard}}},
  };
  std::vector<std::string> paths;
  ojson expected = ojson::array();
  for (const auto& c : cases) {
    paths.push_back(c.path.string());
    expected.push_back(c.entry);
    auto single = home.invoke("read_note", path_arg(c.path));
    if (c.entry["status"] == "ok") {
      EXPECT_EQ(single.json(), c.entry["content"]) << c.path;
    } else if (c.entry["status"] == "error") {
      EXPECT_EQ(trimmed(single.err), kGuard) << c.path;
    }
  }
  auto batch = home.invoke("read_notes", ojson({{"paths", paths}}).dump());
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  EXPECT_EQ(batch.json(), expected);
}

// Paths relative to the notes folder are read as the same notes' absolute paths are; a relative
// path that leads out of the folder, by "..", by a link or by being absolute, is refused.
TEST_F(NoteCommands, RelativeReadsStayInsideTheNotesFolder) {
  write_file(note("Work/Plans/2024-05-01/Plan.md"), "plan");
  write_file(note("v.backup"), "version");
  write_file(home.path() / "Elsewhere/secret.md", "secret");
  fs::create_directory_symlink(home.path() / "Elsewhere", note("Out"));
  fs::create_directory_symlink("Work", note("Linked"));
  const ojson refused = {{"status", "error"}, {"error", kGuard}};
  struct Case {
    std::string path;
    ojson entry;
  } cases[] = {
      {"Work/Plans/2024-05-01/Plan.md", {{"status", "ok"}, {"content", "plan"}}},
      {"Linked/Plans/2024-05-01/Plan.md", {{"status", "ok"}, {"content", "plan"}}},
      {"Work/Plans/2024-05-02/Gone.md", {{"status", "missing"}}},
      {"../Elsewhere/secret.md", refused},
      {"Work/../../Elsewhere/secret.md", refused},
      {(home.path() / "Elsewhere/secret.md").string(), refused},
      {note("Work/Plans/2024-05-01/Plan.md").string(), refused},
      {"Out/secret.md", refused},
      {"v.backup", refused},
      {"", refused},
  };
  std::vector<std::string> paths;
  ojson expected = ojson::array();
  for (const auto& c : cases) {
    paths.push_back(c.path);
    expected.push_back(c.entry);
  }
  auto batch = home.invoke("read_notes_relative", ojson({{"paths", paths}}).dump());
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  EXPECT_EQ(batch.json(), expected);
  auto over = home.script({"read_notes_relative " + ojson({{"paths", std::vector<std::string>(501, "a.md")}}).dump()});
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0], ojson({{"error", "Too many notes in one read."}}));
}

TEST_F(NoteCommands, ReadFailuresCarryTheSystemReason) {
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {note("Missing/a.md"), "Failed to read file: No such file or directory (os error 2)"},
      {note("bad.md"), "Failed to read file: stream did not contain valid UTF-8"},
  };
  write_file(note("bad.md"), "ok \xFF\xFE not text");
  for (const auto& c : cases) {
    auto r = home.invoke("read_note", path_arg(c.path));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(trimmed(r.err), c.error);
  }
}

TEST_F(NoteCommands, ReadNotesAnswersOneEntryPerPath) {
  write_file(note("a.md"), "A");
  write_file(note("v.backup"), "version");
  write_file(note("bad.md"), "\xC3");
  std::vector<std::string> paths = {note("a.md"),     note("Missing/b.md"), home.path() / "x.md",
                                    note("v.backup"), note("a.md"),         note("bad.md")};
  ojson args = {{"paths", paths}};
  auto r = home.invoke("read_notes", args.dump());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(trimmed(r.out),
            "[{\"status\":\"ok\",\"content\":\"A\"},{\"status\":\"missing\"},"
            "{\"status\":\"error\",\"error\":\"" +
                std::string(kGuard) +
                "\"},"
                "{\"status\":\"error\",\"error\":\"" +
                std::string(kGuard) +
                "\"},"
                "{\"status\":\"ok\",\"content\":\"A\"},"
                "{\"status\":\"error\",\"error\":\"Failed to read file: stream did not contain valid UTF-8\"}]");
  // A version copy is readable one by one.
  EXPECT_EQ(home.invoke("read_note", path_arg(note("v.backup"))).json(), "version");
}

TEST_F(NoteCommands, ReadNotesCapsTheBatchAt500) {
  for (std::size_t count : {500u, 501u}) {
    ojson args = {{"paths", std::vector<std::string>(count, note("a.md").string())}};
    auto results = home.script({"read_notes " + args.dump()});
    ASSERT_EQ(results.size(), 1u);
    if (count == 500) {
      ASSERT_TRUE(results[0].contains("ok")) << results[0];
      EXPECT_EQ(results[0]["ok"].size(), 500u);
      EXPECT_EQ(results[0]["ok"][499], ojson({{"status", "missing"}}));
    } else {
      EXPECT_EQ(results[0], ojson({{"error", "Too many notes in one read."}}));
    }
  }
}

TEST_F(NoteCommands, DeleteRemovesFilesOnly) {
  write_file(note("a.md"), "A");
  write_file(note("v.backup"), "V");
  fs::create_directories(note("folder.md"));
  EXPECT_EQ(home.invoke("delete_note", path_arg(note("a.md"))).exit_code, 0);
  EXPECT_EQ(home.invoke("delete_note", path_arg(note("v.backup"))).exit_code, 0);
  EXPECT_FALSE(fs::exists(note("a.md")));
  EXPECT_FALSE(fs::exists(note("v.backup")));
  auto gone = home.invoke("delete_note", path_arg(note("a.md")));
  EXPECT_EQ(trimmed(gone.err), "Failed to delete file: No such file or directory (os error 2)");
  auto folder = home.invoke("delete_note", path_arg(note("folder.md")));
  EXPECT_TRUE(trimmed(folder.err).starts_with("Failed to delete file: ")) << folder.err;
  EXPECT_TRUE(fs::is_directory(note("folder.md")));
}

TEST_F(NoteCommands, ListNotesListsDirectMdEntriesSorted) {
  for (const char* name : {"b.md", "a.md", "A.MD", "c.Md", ".md", "x.txt", "Sub/deep.md"}) write_file(note(name), "");
  fs::create_directories(note("folder.md"));
  // Saving with a capital extension is allowed, and that name is not listed.
  ASSERT_EQ(save(note("Upper.MD"), "x").exit_code, 0);
  EXPECT_TRUE(fs::exists(note("Upper.MD")));

  const std::string root = home.notes().string();
  struct Case {
    std::string directory;
    std::string separator;
  } cases[] = {{root, "/"}, {root + "/", ""}};
  for (const auto& c : cases) {
    auto r = home.invoke("list_notes", "{\"directory\":" + q(c.directory) + "}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected;
    for (const char* name : {"a.md", "b.md", "folder.md"}) expected.push_back(c.directory + c.separator + name);
    EXPECT_EQ(r.json(), ojson(expected)) << c.directory;
  }
  EXPECT_EQ(trimmed(home.invoke("list_notes", "{\"directory\":" + q(root + "/Nothing") + "}").out), "[]");
  EXPECT_EQ(trimmed(home.invoke("list_notes", "{\"directory\":" + q(home.documents().string()) + "}").err), kGuard);
  auto file = home.invoke("list_notes", "{\"directory\":" + q(note("a.md").string()) + "}");
  EXPECT_EQ(trimmed(file.err), "Failed to read directory: Not a directory (os error 20)");
}

TEST_F(NoteCommands, MissingArgumentIsRefusedBeforeAnyWork) {
  auto r = home.invoke("save_note", path_arg(note("a.md")));
  EXPECT_EQ(trimmed(r.err),
            "invalid args `content` for command `save_note`: command save_note missing required key content");
  EXPECT_FALSE(fs::exists(note("a.md")));
}

// settings.json and library.json

class RootFiles : public ::testing::Test {
 protected:
  ojson run(const std::string& command, const std::string& content) const {
    auto results = home.script({command + " " + ojson({{"content", content}}).dump()});
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? ojson() : results[0];
  }
  ScratchHome home;
};

TEST_F(RootFiles, ReadsAnswerNullWithoutANotesFolderAndSavesCreateIt) {
  for (const char* command : {"read_settings_file", "read_library_index"}) {
    auto r = home.invoke(command);
    EXPECT_EQ(trimmed(r.out), "null") << command << r.err;
  }
  EXPECT_EQ(run("save_library_index", "{}\n"), ojson({{"ok", nullptr}}));
  EXPECT_EQ(read_file(home.notes() / "library.json"), "{}\n");
  EXPECT_EQ(home.invoke("read_library_index").json(), "{}\n");
}

TEST_F(RootFiles, SizeCapsCountUtf8Bytes) {
  // A JSON string of exactly `size` bytes, ending in a two-byte character.
  auto json_text = [](std::size_t size) { return "\"" + std::string(size - 4, 'a') + "\xC3\xA9\""; };
  struct Case {
    const char* command;
    const char* file;
    std::size_t cap;
  } cases[] = {{"save_settings_file", "settings.json", 4'194'304}, {"save_library_index", "library.json", 33'554'432}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command, json_text(c.cap)), ojson({{"ok", nullptr}})) << c.command;
    EXPECT_EQ(fs::file_size(home.notes() / c.file), c.cap);
    EXPECT_EQ(run(c.command, json_text(c.cap + 1)), ojson({{"error", std::string(c.file) + " is too large."}}));
    EXPECT_EQ(fs::file_size(home.notes() / c.file), c.cap) << "a refused save leaves the file as it was";
  }
}

TEST_F(RootFiles, OnlyValidJsonIsSaved) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string content;
    bool valid;
  } cases[] = {
      {"[1,2", false},
      {"[] []", false},
      {"[1,]", false},
      {"", false},
      {"1e400", false},
      {"\"\\ud800\"", false},
      {"{\"a\":1} x", false},
      {"\f1", false},
      {"\xEF\xBB\xBF{}", false},
      {"/*c*/1", false},
      {nested(129), false},
      {"null", true},
      {"42", true},
      {" \t\r\n{\"a\":1,\"a\":2}\n", true},
      {nested(128), true},
      {"[{\"k\":" + nested(126) + "}]", true},
      {"[{\"k\":" + nested(127) + "}]", false},
  };
  for (const auto& c : cases) {
    auto result = run("save_settings_file", c.content);
    if (c.valid) {
      EXPECT_EQ(result, ojson({{"ok", nullptr}})) << c.content;
      EXPECT_EQ(read_file(home.notes() / "settings.json"), c.content) << "stored byte for byte";
    } else {
      EXPECT_EQ(result, ojson({{"error", "settings.json is not valid JSON."}})) << c.content;
    }
  }
}

// The caps bound what a save accepts, not what is read: a library grown past the cap by another
// copy of the app, or written by hand, must still open.
TEST_F(RootFiles, ReadsTakeFilesLargerThanTheSaveCaps) {
  struct Case {
    const char* command;
    const char* file;
    std::size_t size;
  } cases[] = {{"read_settings_file", "settings.json", 4'194'306}, {"read_library_index", "library.json", 33'554'434}};
  for (const auto& c : cases) {
    const std::string text = "\"" + std::string(c.size - 2, 'a') + "\"";
    write_file(home.notes() / c.file, text);
    auto r = home.invoke(c.command);
    EXPECT_EQ(r.exit_code, 0) << c.command << ": " << r.err.substr(0, 200);
    EXPECT_TRUE(r.json() == text) << c.command << " answered " << r.json().size() << " bytes";
  }
}

// A settings.json or library.json that stands there damaged is kept beside it before a save
// replaces it; a sound one, an empty one or one this run wrote itself is simply replaced.
TEST_F(RootFiles, ADamagedFileIsKeptBesideItBeforeASaveReplacesIt) {
  struct Case {
    const char* command;
    const char* file;
    std::string standing;  // what the file holds before the save
    bool kept;
  } cases[] = {
      {"save_library_index", "library.json", "{\"format\":\"pemro-library\",\"notebooks\":[{\"id\":\"a", true},
      {"save_library_index", "library.json", std::string("\0\0\0\0", 4), true},
      {"save_settings_file", "settings.json", "{\"theme\":\"dark\"", true},
      {"save_library_index", "library.json", "{\"format\":\"pemro-library\",\"version\":9}", false},
      {"save_settings_file", "settings.json", "", false},
  };
  for (const auto& c : cases) {
    ScratchHome scratch;
    write_file(scratch.notes() / c.file, c.standing);
    auto save = [&](const std::string& content) {
      return scratch.script({std::string(c.command) + " " + ojson({{"content", content}}).dump()});
    };
    // Two saves in one run, and one more in another: the damaged file is kept once.
    auto answers = save("{\"first\":1}");
    answers.push_back(scratch.script({std::string(c.command) + " " + ojson({{"content", "{\"second\":2}"}}).dump(),
                                      std::string(c.command) + " " + ojson({{"content", "{\"third\":3}"}}).dump()})[1]);
    for (const auto& a : answers) EXPECT_EQ(a, ojson({{"ok", nullptr}})) << c.standing;
    EXPECT_EQ(read_file(scratch.notes() / c.file), "{\"third\":3}");
    std::vector<std::string> copies;
    for (const auto& name : names_in(scratch.notes())) {
      if (name.starts_with(std::string(c.file) + ".damaged-")) copies.push_back(name);
    }
    ASSERT_EQ(copies.size(), c.kept ? 1u : 0u) << c.standing;
    if (c.kept) {
      EXPECT_EQ(read_file(scratch.notes() / copies[0]), c.standing);
    }
  }
}

// library.json may come as the request's own bytes: saved byte for byte, with the same checks as
// the text under "content".
TEST_F(RootFiles, LibraryIndexSentAsBytesIsSavedAsSentOrRefused) {
  const std::string first = "{\n \"notebooks\": [\"\xD9\x83\xD8\xAA\xD8\xA8 \xF0\x9F\x98\x80\"]\n}";
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {first, ""},
      {"{\"notebooks\": [", "library.json is not valid JSON."},
      {"", "library.json is not valid JSON."},
      {"{\"a\":\"\xFF\"}", "library.json is not valid JSON."},
  };
  EXPECT_EQ(trimmed(home.invoke("save_library_index_bytes", "{}").err), "library.json didn't arrive.");
  for (const auto& c : cases) {
    const auto body = home.path() / "body";
    write_file(body, c.body);
    auto r = home.run({"save_library_index_bytes", "--body-file", body.string()});
    if (c.error.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    } else {
      EXPECT_EQ(trimmed(r.err), c.error) << c.body;
    }
    EXPECT_EQ(read_file(home.notes() / "library.json"), first) << "a refused save leaves the file as it was";
  }
}

// The reads run on the UI thread: a named pipe in a file's place must not hold them.
// A pipe is no settings file: the read fails at once instead of waiting or answering "".
TEST_F(RootFiles, ANamedPipeInTheFilesPlaceIsARefusedRead) {
  fs::create_directories(home.notes());
  for (const auto& [command, file] :
       {std::pair{"read_settings_file", "settings.json"}, std::pair{"read_library_index", "library.json"}}) {
    ASSERT_EQ(::mkfifo((home.notes() / file).c_str(), 0600), 0);
    PipeWatchdog watchdog(home.notes() / file);
    auto r = home.invoke(command);
    EXPECT_EQ(r.exit_code, 1) << command;
    EXPECT_EQ(trimmed(r.err), std::string("Failed to read ") + file + ": Not a regular file") << command;
  }
}

// Before the page's first save of a run: library.json is kept aside when the page cannot use it as
// it stands or it is no JSON; the answer names the copy. One this run wrote is never kept.
TEST_F(RootFiles, LibraryIndexIsKeptAsideWhenThePageCannotUseIt) {
  struct Case {
    std::string standing;  // what the file holds; empty: no file
    bool unusable;
    bool kept;
  } cases[] = {
      {"{\"format\":\"pemro-library\",\"version\":2,\"tags\":[{\"id\":\"t\"}]}", true, true},
      {"{\"format\":\"pemro-library\",\"version\":1}", false, false},
      {"{\"format\":\"pemro-library\",\"notebooks\":[{\"name\":\"\xFF\"}]}", false, true},
      {"{\"format\":\"pemro-library\",\"notebooks\":[", false, true},
      {"", true, false},
  };
  for (const auto& c : cases) {
    ScratchHome scratch;
    fs::create_directories(scratch.notes());
    if (!c.standing.empty()) write_file(scratch.notes() / "library.json", c.standing);
    const std::string keep =
        std::string("keep_library_index_copy ") + (c.unusable ? "{\"unusable\":true}" : "{\"unusable\":false}");
    const auto answers = scratch.script({keep, "save_library_index {\"content\":\"{}\"}", keep});
    std::vector<std::string> copies;
    for (const auto& name : names_in(scratch.notes())) {
      if (name.starts_with("library.json.damaged-")) copies.push_back(name);
    }
    ASSERT_EQ(copies.size(), c.kept ? 1u : 0u) << c.standing;
    EXPECT_EQ(answers[0], c.kept ? ojson({{"ok", copies[0]}}) : ojson({{"ok", nullptr}})) << c.standing;
    if (c.kept) EXPECT_EQ(read_file(scratch.notes() / copies[0]), c.standing);
    // the file this run wrote is passed over, even when called unusable
    EXPECT_EQ(answers[2], ojson({{"ok", nullptr}})) << c.standing;
    EXPECT_EQ(read_file(scratch.notes() / "library.json"), "{}");
  }
}

// One byte that is not UTF-8 in library.json reads as U+FFFD, so the rest of the library (its ids
// above all) still reads; settings.json stays a read failure.
TEST_F(RootFiles, LibraryIndexBytesThatAreNotUtf8ReadAsReplacementCharacters) {
  write_file(home.notes() / "library.json", "{\"name\":\"Caf\xC3\",\"id\":\"nb-1\"}");
  EXPECT_EQ(home.invoke("read_library_index").json(), "{\"name\":\"Caf\xEF\xBF\xBD\",\"id\":\"nb-1\"}");
}

TEST_F(RootFiles, ReadAnswersTheStoredTextOrAReadFailure) {
  write_file(home.notes() / "library.json", "not json at all");
  EXPECT_EQ(home.invoke("read_library_index").json(), "not json at all");
  write_file(home.notes() / "settings.json", "{\"a\":\"\xFF\"}");
  auto r = home.invoke("read_settings_file");
  EXPECT_EQ(trimmed(r.err), "Failed to read settings.json: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace tovrin::test
