// Move batches, the moved-note search and the folder check through tovrin-invoke; the backup
// lock's poisoned mark directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "note_library/note_moves.h"
#include "notes_folder/backup_lock.h"
#include "notes_folder/note_paths.h"
#include "support/invoke.h"

namespace tovrin::test {
namespace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// The refusal for a move whose names or form don't fit. The table below expects it for a wrong
// extension, a dot name, a colon, a backslash, a doubled slash and a link as source. A link that
// leads out of the notes folder gets a different message.
constexpr const char* kRename = "Pemro only renames its own notes and folders.";

// GoogleTest builds a new fixture for each test, so every test gets its own ScratchHome, and files
// moved in one can't affect another.
class Moves : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(home.notes()); }
  fs::path note(const std::string& relative) const { return home.notes() / relative; }
  // Runs one batch as a single script line and returns its one answer: {"ok": [...]} with an entry
  // per move, or {"error": "..."} when the whole call is refused.
  ojson move(const ojson& moves) const {
    auto results = home.script({"move_note_paths " + ojson({{"moves", moves}}).dump()});
    EXPECT_EQ(results.size(), 1u);
    // ASSERT_EQ can't be used in a function that returns a value, so the size check above doesn't
    // stop the run. The null value keeps results[0] from being read on an empty list.
    return results.empty() ? ojson() : results[0];
  }
  ScratchHome home;
};

TEST_F(Moves, OneResultPerMoveInOrder) {
  write_file(note("W/S/2024-05-01/a.md"), "a");
  write_file(note("W/S/2024-05-01/b.md"), "b");
  write_file(note("W/S/2024-05-01/taken.md"), "taken");
  write_file(note("W/S/2024-05-01/c.md"), "c");
  // A move may be an object or a [from, to] pair, and both forms can share a batch. The unknown
  // key "extra" is ignored, and the third move changes only the case of the name.
  auto r = move(ojson::array({
      {{"from", "W/S/2024-05-01/a.md"}, {"to", "W/New/2024-05-02/a.md"}, {"extra", 1}},
      ojson::array({"W/S/2024-05-01/b.md", "W/S/2024-05-01/taken.md"}),
      {{"from", "W/S/2024-05-01/c.md"}, {"to", "W/S/2024-05-01/C.md"}},
  }));
  // null means the move left nothing to complain about, while a string says why it was refused.
  // The refusal in the middle doesn't stop the third move.
  EXPECT_EQ(r, ojson({{"ok", ojson::array({nullptr, "W/S/2024-05-01/taken.md already exists.", nullptr})}}));
  EXPECT_EQ(read_file(note("W/New/2024-05-02/a.md")), "a");
  EXPECT_EQ(read_file(note("W/S/2024-05-01/b.md")), "b");
  EXPECT_EQ(read_file(note("W/S/2024-05-01/taken.md")), "taken");
  EXPECT_EQ(read_file(note("W/S/2024-05-01/C.md")), "c");
  // This needs a case-sensitive file system: elsewhere c.md would still be found through C.md.
  EXPECT_FALSE(fs::exists(note("W/S/2024-05-01/c.md")));
}

TEST_F(Moves, EachMoveIsJudgedOnItsOwn) {
  write_file(note("N/a.md"), "a");
  write_file(note("N/t.md"), "t");
  write_file(note("N/notes.txt"), "x");
  fs::create_directories(note("Folder"));
  fs::create_directories(home.path() / "Outside");
  // Link leads out of the notes folder and InLink stays inside it. Both are refused as sources,
  // but with different messages, so the table needs one of each.
  fs::create_directory_symlink(home.path() / "Outside", note("Link"));
  fs::create_directory_symlink(note("Folder"), note("InLink"));
  // The cases run in this order as one batch on the same tree. The first two show which check
  // wins: a missing source answers null if the target is free, but a target that exists is
  // reported even when there is nothing to move.
  struct Case {
    const char* from;
    const char* to;
    ojson result;
  } cases[] = {
      {"N/missing.md", "N/gone/none.md", nullptr},
      {"N/missing.md", "N/t.md", "N/t.md already exists."},
      {"N/a.md", "N/a.txt", kRename},
      {"N/notes.txt", "N/notes.md", kRename},
      {"InLink", "Renamed", kRename},
      {"Link", "Renamed", "Pemro only reads and writes files inside its own notes folder."},
      {"N\\a.md", "N/b.md", kRename},
      {"N//a.md", "N/b.md", kRename},
      {"N/a.md", ".hidden/a.md", kRename},
      {"N/a.md", "N/a:b.md", kRename},
      {"N/a.md", "Link/a.md", "Pemro only reads and writes files inside its own notes folder."},
      {"Folder", "Folder.md", nullptr},
  };
  ojson moves = ojson::array();
  ojson expected = ojson::array();
  for (const auto& c : cases) {
    moves.push_back({{"from", c.from}, {"to", c.to}});
    expected.push_back(c.result);
  }
  EXPECT_EQ(move(moves), ojson({{"ok", expected}}));
  EXPECT_FALSE(fs::exists(note("N/gone"))) << "a move with nothing to do creates nothing";
  EXPECT_EQ(read_file(note("N/a.md")), "a");
  // A folder may take a name ending in ".md"; the extension rule that refuses a.md to a.txt
  // concerns files.
  EXPECT_TRUE(fs::is_directory(note("Folder.md")));
  // Neither the move of Link itself nor the one into Link/a.md may have put anything behind the
  // link.
  EXPECT_TRUE(fs::is_empty(home.path() / "Outside"));
}

TEST_F(Moves, LaterMovesSeeEarlierOnes) {
  write_file(note("Old/S/2024-05-01/a.md"), "a");
  // The first move takes the whole Old folder away, so the second finds its source gone. That
  // counts as nothing to do: it answers null, and X is never created.
  auto r = move(ojson::array({ojson::array({"Old", "New"}), ojson::array({"Old/S/2024-05-01/a.md", "X/a.md"})}));
  EXPECT_EQ(r, ojson({{"ok", ojson::array({nullptr, nullptr})}}));
  EXPECT_EQ(read_file(note("New/S/2024-05-01/a.md")), "a");
  EXPECT_FALSE(fs::exists(note("X")));
}

TEST_F(Moves, BatchLimitAndArgumentShape) {
  write_file(note("a.md"), "a");
  ojson many = ojson::array();
  // Builds 501 moves of the same source, a.md to b0.md up to b500.md, which is one over the limit.
  // The call is refused as a whole, so a.md is still there afterwards.
  for (int i = 0; i < 501; ++i) many.push_back(ojson::array({"a.md", "b" + std::to_string(i) + ".md"}));
  EXPECT_EQ(move(many), ojson({{"error", "Too many renames in one call."}}));
  EXPECT_TRUE(fs::exists(note("a.md")));
  // Dropping the move to b0.md leaves exactly 500, which is allowed. The first one left renames
  // a.md to b1.md, and the other 499 answer null because their source is gone.
  many.erase(many.begin());
  auto done = move(many);
  ASSERT_TRUE(done.contains("ok")) << done;
  EXPECT_EQ(done["ok"].size(), 500u);
  EXPECT_EQ(done["ok"][0], nullptr);
  EXPECT_EQ(done["ok"][1], nullptr) << "the source is gone after the first move";
  EXPECT_TRUE(fs::exists(note("b1.md")));
  EXPECT_EQ(move(ojson::array()), ojson({{"ok", ojson::array()}}));

  const std::string prefix = "invalid args `moves` for command `move_note_paths`: ";
  // An argument of the wrong shape gives one error for the whole call, not an entry in "ok". The
  // texts are compared in full, so any change of wording on the command's side shows up here.
  struct Case {
    ojson moves;
    std::string reason;
  } cases[] = {
      {ojson::array({ojson::array({"a", "b", "c"})}), "invalid length 3, expected fewer elements in array"},
      {ojson::array({ojson::array({"a"})}), "invalid length 1, expected struct NoteMove with 2 elements"},
      {ojson::array({{{"from", "a"}}}), "missing field `to`"},
      {ojson::array({{{"from", "a"}, {"to", nullptr}}}), "invalid type: null, expected a string"},
      {ojson::array({5}), "invalid type: integer `5`, expected struct NoteMove"},
      {ojson::object(), "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(move(c.moves), ojson({{"error", prefix + c.reason}})) << c.moves;
}

// The page never sends a key twice, but a record that names one twice is ambiguous: the whole
// argument is refused and nothing runs, while other arguments and a key repeated at the top are
// the parser's business.
TEST_F(Moves, ARecordWithAKeyGivenTwiceIsRefused) {
  write_file(note("a.md"), "a");
  // The lines are written out as raw text because an ojson object holds a key only once, so a
  // repeated key would be lost before it was sent.
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {R"(move_note_paths {"moves":[{"from":"a.md","from":"b.md","to":"c.md"}]})",
       "invalid args `moves` for command `move_note_paths`: duplicate field `from`"},
      {R"(move_note_paths {"moves":[["a.md","x.md"],{"to":"c.md","from":"a.md","to":"d.md"}]})",
       "invalid args `moves` for command `move_note_paths`: duplicate field `to`"},
      {R"(move_note_paths {"moves":[{"from":"a.md","to":"c.md","extra":1,"extra":2}]})",
       "invalid args `moves` for command `move_note_paths`: duplicate field `extra`"},
      {R"(find_moved_note_files {"queries":[{"dateFolder":"2024-05-01","fileName":"a","fileName":"b"}]})",
       "invalid args `queries` for command `find_moved_note_files`: duplicate field `fileName`"},
      {R"(restore_missing_from_backup {"name":"2024-05-01","notes":[{"target":"a.md","sources":[],"target":"b.md"}]})",
       "invalid args `notes` for command `restore_missing_from_backup`: duplicate field `target`"},
  };
  for (const auto& c : cases) {
    auto results = home.script({c.line});
    ASSERT_EQ(results.size(), 1u) << c.line;
    EXPECT_EQ(results[0], ojson({{"error", c.error}})) << c.line;
  }
  EXPECT_EQ(read_file(note("a.md")), "a");
  // The second case opens with a sound record, a.md to x.md. That x.md doesn't exist shows that
  // all records are checked before the first move runs.
  EXPECT_FALSE(fs::exists(note("x.md")));
  // Keys repeated in separate records, or in the argument object itself, are no fault.
  auto separate =
      home.script({R"(move_note_paths {"moves":[{"from":"a.md","to":"b.md"},{"from":"b.md","to":"c.md"}]})"});
  ASSERT_EQ(separate.size(), 1u);
  EXPECT_EQ(separate[0], ojson({{"ok", ojson::array({nullptr, nullptr})}}));
  // The second move starts from the b.md that the first one made, so the text "a" ends up in c.md
  // after two renames.
  EXPECT_EQ(read_file(note("c.md")), "a");
}

// A target that appears between the existence check and the rename must not be replaced. A
// dangling link is such a target: the check (which follows links) sees nothing there.
TEST(MoveNoteRename, NeverReplacesATargetThatAppearsAfterTheCheck) {
  ScratchHome home;
  fs::create_directories(home.notes());
  write_file(home.notes() / "a.md", "a");
  // nowhere.md is never created, so an existence check that follows b.md reports nothing, although
  // the name is taken.
  fs::create_symlink(home.path() / "nowhere.md", home.notes() / "b.md");
  auto result = note_library::move_note_path(home.notes(), {"a.md", "b.md"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "b.md already exists.");
  // A plain POSIX rename would have replaced the link without an error, so the link still being
  // there shows that the rename itself refuses a taken name.
  EXPECT_TRUE(fs::is_symlink(home.notes() / "b.md"));
  EXPECT_EQ(read_file(home.notes() / "a.md"), "a");
}

TEST(BackupLock, AnAbnormalEndPoisonsEveryLaterUser) {
  using notes_folder::with_backup_lock;
  using Result = std::expected<int, std::string>;
  // This call has to come before the throwing one: once the mark is set, the callback no longer
  // runs and the result would be the error text.
  EXPECT_EQ(with_backup_lock("A backup failed", [] { return Result(1); }), Result(1));
  // The exception reaches the caller unchanged as well as setting the mark. The lambda names its
  // return type because a body that only throws would be deduced as void.
  EXPECT_THROW(with_backup_lock("A backup failed", []() -> Result { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_TRUE(notes_folder::backup_lock_poisoned());
  bool ran = false;
  // A poisoned lock answers with the message passed to this call, not the one from the call that
  // failed, and the callback is skipped.
  auto r = with_backup_lock("Another backup failed", [&] {
    ran = true;
    return Result(2);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(r, Result(std::unexpected(std::string("Another backup failed"))));
  // The lock itself is free again.
  EXPECT_TRUE(notes_folder::backup_lock().try_lock());
  // The successful try_lock above took the lock, so it has to be given back or the next user in
  // this process would wait for it.
  notes_folder::backup_lock().unlock();
}

class MovedNotes : public ::testing::Test {
 protected:
  // Work/Old/2024-05-01/Plan.md is the one real note here. The rest are near misses: a day folder
  // without the note, dot names at notebook and section level, a notebook that is a link, a folder
  // named like a note, and a file where a section would be.
  void SetUp() override {
    write_file(home.notes() / "Work/Old/2024-05-01/Plan.md", "");
    fs::create_directories(home.notes() / "Work/Ideas/2024-05-01");
    write_file(home.notes() / ".hidden/S/2024-05-01/Plan.md", "");
    write_file(home.notes() / "Work/.dot/2024-05-01/Plan.md", "");
    write_file(home.path() / "Outside/S/2024-05-01/Plan.md", "");
    fs::create_directory_symlink(home.path() / "Outside", home.notes() / "Linked");
    fs::create_directories(home.notes() / "Work/Old/2024-05-01/Dir.md");
    write_file(home.notes() / "Work/file.md", "");
    // Links leading out, as a day folder and as a note: what lies behind them is not the library's.
    write_file(home.path() / "Outside/S/2024-05-03/Plan.md", "");
    fs::create_directory_symlink(home.path() / "Outside/S/2024-05-03", home.notes() / "Work/Ideas/2024-05-03");
    write_file(home.path() / "Outside/secret.md", "");
    // Here the day folder is real and only the note is a link, whereas 2024-05-03 is itself a
    // link. The two cases test different steps of the search.
    fs::create_directories(home.notes() / "Work/Ideas/2024-05-04");
    fs::create_symlink(home.path() / "Outside/secret.md", home.notes() / "Work/Ideas/2024-05-04/Plan.md");
  }
  ojson run(const std::string& command, const ojson& args) const {
    auto results = home.script({command + " " + args.dump()});
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? ojson() : results[0];
  }
  ScratchHome home;
};

TEST_F(MovedNotes, FindsTheNoteUnderOtherSections) {
  // Each query is a day folder and a file name without ".md", as a pair or an object. Only the
  // first matches. "plan" differs in case, the next five have a malformed day or name, and the
  // last four name a day that isn't there, a folder, a linked day and a linked note.
  auto queries = ojson::array({
      ojson::array({"2024-05-01", "Plan"}),
      {{"dateFolder", "2024-05-01"}, {"fileName", "plan"}},
      ojson::array({"2024-5-01", "Plan"}),
      ojson::array({"2024/05/01", "Plan"}),
      ojson::array({"2024-05-01", ""}),
      ojson::array({"2024-05-01", "a/Plan"}),
      ojson::array({"2024-05-01", "..Plan"}),
      ojson::array({"9999-99-99", "Plan"}),
      ojson::array({"2024-05-01", "Dir"}),
      ojson::array({"2024-05-03", "Plan"}),
      ojson::array({"2024-05-04", "Plan"}),
  });
  auto r = run("find_moved_note_files", {{"queries", queries}});
  // There is one list per query, in query order. An unfit query gives an empty list and not an
  // error, so the answers still line up with the queries.
  EXPECT_EQ(r,
            ojson({{"ok", ojson::array({ojson::array({"Work/Old/2024-05-01/Plan.md"}), ojson::array(), ojson::array(),
                                        ojson::array(), ojson::array(), ojson::array(), ojson::array(), ojson::array(),
                                        ojson::array(), ojson::array(), ojson::array()})}}));
}

TEST_F(MovedNotes, FolderCheckAnswersRealFoldersOnly) {
  // "Linked" and ".hidden" do exist on disk but still answer false, as does "", which does not
  // stand for the notes folder itself. The backslash is no separator here, so "Work\Old" names
  // nothing.
  auto paths = ojson::array({"Work", "Work/Old", "Work/file.md", "Work/Missing", "Linked", "Work\\Old", "", ".hidden"});
  EXPECT_EQ(run("note_folders_exist", {{"paths", paths}}),
            ojson({{"ok", ojson::array({true, true, false, false, false, false, false, false})}}));
}

// Only files laid out as notes are: notebook, section, day folder, ".md" file; no dot names, no
// links, no folders named like notes, nothing at other depths.
TEST_F(MovedNotes, NoteFilesAreListedInTheLibraryLayoutOnly) {
  write_file(home.notes() / "Work/Ideas/2024-05-02/b.md", "");
  write_file(home.notes() / "Work/Ideas/2024-05-02/.hidden.md", "");
  write_file(home.notes() / "Work/Ideas/2024-05-02/notes.txt", "");
  write_file(home.notes() / "Work/Ideas/not-a-day/c.md", "");
  write_file(home.notes() / "Work/Ideas/2024-05-02/deeper/d.md", "");
  write_file(home.notes() / ".quick-notes/q.md", "");
  write_file(home.notes() / ".backups/Work/Ideas/2024-05-02/v.md", "");
  // The byte 0xFF can't occur in UTF-8, so this name has no faithful form in a JSON answer. The
  // file is left out and the rest of the list still comes back.
  write_file(home.notes() / std::string("Work/Ideas/2024-05-02/bad\xff.md"), "");
  // The link's target lies inside the notes folder, which makes no difference: links are not
  // listed wherever they lead.
  fs::create_symlink(home.notes() / "Work/file.md", home.notes() / "Work/Ideas/2024-05-02/link.md");
  // The expected list holds b.md from this test and Plan.md from SetUp, in path order, with Ideas
  // before Old.
  EXPECT_EQ(run("list_note_files", ojson::object()),
            ojson({{"ok", ojson::array({"Work/Ideas/2024-05-02/b.md", "Work/Old/2024-05-01/Plan.md"})}}));
}

TEST_F(MovedNotes, LimitsAndEmptyCalls) {
  struct Case {
    const char* command;
    const char* key;
    ojson item;
    const char* too_many;
  } cases[] = {
      {"find_moved_note_files", "queries", ojson::array({"2024-05-01", "Plan"}), "Too many notes in one search."},
      {"note_folders_exist", "paths", "Work", "Too many folders in one check."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command, {{c.key, ojson::array()}}), ojson({{"ok", ojson::array()}}));
    // The same item 500 times must give 500 answers, so duplicates are not merged. One more item
    // and the whole call is refused.
    auto r = run(c.command, {{c.key, ojson(std::vector<ojson>(500, c.item))}});
    ASSERT_TRUE(r.contains("ok")) << r;
    EXPECT_EQ(r["ok"].size(), 500u);
    EXPECT_EQ(run(c.command, {{c.key, ojson(std::vector<ojson>(501, c.item))}}), ojson({{"error", c.too_many}}));
  }
}

// The notes folder is not created here. Its absence is no error, and the single query still gets
// its own empty list, so the answer is [[]] and not [].
TEST(MovedNotesWithoutFolder, EveryQueryAnswersEmpty) {
  ScratchHome home;
  auto results = home.script({R"(find_moved_note_files {"queries":[["2024-05-01","Plan"]]})"});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], ojson({{"ok", ojson::array({ojson::array()})}}));
}

}  // namespace
}  // namespace tovrin::test
