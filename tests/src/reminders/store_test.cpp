// The reminder store from the outside: load_reminders and save_reminders through tovrin-invoke,
// the files they leave, and a second process holding the lock file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "support/invoke.h"

namespace tovrin::reminders {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScratchHome;
using test::trimmed;
using test::write_file;
using ojson = nlohmann::ordered_json;

// The keys stand in the order in which a save writes them, since the first test compares whole
// texts. The values cover what could be lost on the way: escaped quotes and a line break, a
// non-ASCII letter, a slash in an ID, and nulls that must stay nulls.
const std::string kRecord =
    R"({"id":"reminder-0001","title":"Water the plants","description":"Zoë \"said\"\nso","dueDate":"2024-02-29",)"
    R"("dueTime":"08:30","status":"pending","sourceType":"note","sourceId":"n/a.md","sourceTitle":"A",)"
    R"("sourceBlockId":7,"sourceLineText":"line","sourceTaskId":"abcd","createdAt":1700000000000,)"
    R"("updatedAt":1700000000001,"completedAt":null,"acknowledgedOn":"2024-02-28","snoozedUntil":null,)"
    R"("history":[{"action":"created","at":1700000000000,"previousDate":null},)"
    R"({"action":"edited","at":1700000000001,"previousDate":"2024-02-27"}]})";

// Pastes the arguments together as text, so a test can pass a list or settings of the wrong shape
// and see how the command refuses them.
std::string save_args(std::uint64_t revision, const std::string& reminders = "[" + kRecord + "]",
                      const std::string& settings = R"({"dailySummaryEnabled":false})") {
  return R"({"expectedRevision":)" + std::to_string(revision) + R"(,"reminders":)" + reminders + R"(,"settings":)" +
         settings + "}";
}

// A stored collection with the given revision and one reminder titled `title`.
std::string stored_file(std::uint64_t revision, const std::string& title = "Stored") {
  // The revision is added after the other keys and so ends up last, which is not where a save puts
  // it. Files built here are read all the same, as loading does not depend on key order.
  ojson c = ojson::parse(R"({"schemaVersion":1,"reminders":[],"settings":{"dailySummaryEnabled":true}})");
  c["revision"] = revision;
  ojson r = ojson::parse(kRecord);
  r["title"] = title;
  c["reminders"].push_back(r);
  return c.dump(2);
}

// The commands run in processes of their own, so nothing but the files in the scratch home carries
// over from one call to the next.
class Store : public testing::Test {
 protected:
  fs::path folder() const { return home.notes() / ".reminders"; }
  fs::path main_file() const { return folder() / "reminders.json"; }
  fs::path backup() const { return folder() / "reminders.json.bak"; }

  // Every file in the reminder folder with its bytes.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    // Listing a folder that doesn't exist would throw; a missing folder counts as one without
    // files.
    if (!fs::exists(folder())) return files;
    for (const auto& e : fs::directory_iterator(folder())) files[e.path().filename()] = read_file(e.path());
    return files;
  }
  std::vector<std::string> corrupt_files() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : snapshot()) {
      if (name.starts_with("reminders.json.") && name.ends_with(".corrupt")) names.push_back(name);
    }
    return names;
  }

  ojson load() const {
    auto r = home.invoke("load_reminders");
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.json();
  }
  std::string load_error() const {
    auto r = home.invoke("load_reminders");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    return trimmed(r.err);
  }
  test::InvokeResult save(const std::string& args) const { return home.invoke("save_reminders", args); }

  ScratchHome home;
};

TEST_F(Store, FirstSaveCreatesTheFileAndReadsBackTheSameBytes) {
  auto loaded = load();
  // Compared as text, so the order of the keys is checked along with the defaults: revision 0, no
  // reminders and the daily summary on.
  EXPECT_EQ(loaded.dump(), R"({"collection":{"schemaVersion":1,"revision":0,"reminders":[],)"
                           R"("settings":{"dailySummaryEnabled":true}},"recoveredFromBackup":false})");
  EXPECT_FALSE(fs::exists(folder())) << "a load creates nothing";

  auto saved = save(save_args(0));
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  auto collection = saved.json();
  EXPECT_EQ(collection["revision"], 1);
  EXPECT_EQ(collection["reminders"][0], ojson::parse(kRecord));
  EXPECT_EQ(collection["settings"]["dailySummaryEnabled"], false);
  auto files = snapshot();
  EXPECT_EQ((std::set<std::string>{"reminders.json", "reminders.json.lock"}),
            (std::set<std::string>{files.begin()->first, std::next(files.begin())->first}));
  EXPECT_EQ(files.size(), 2u);
  // The lock file holds no data, and it stays behind after the save.
  EXPECT_EQ(files["reminders.json.lock"], "");
  // The file is the saved collection in two-space form, and loading gives it back unchanged.
  EXPECT_EQ(files["reminders.json"], collection.dump(2));
  auto again = load();
  EXPECT_EQ(again["collection"], collection);
  EXPECT_EQ(again["recoveredFromBackup"], false);

  // Saving what was loaded writes the same bytes apart from the revision.
  auto second = save(save_args(1, again["collection"]["reminders"].dump(), R"([false])"));
  ASSERT_EQ(second.exit_code, 0) << second.err;
  // The expected text is the first file with its revision digit changed from 1 to 2. The second
  // save gave its settings as [false], so a match also shows that the array form means the same as
  // the object form.
  std::string expected = files["reminders.json"];
  expected.replace(expected.find("\"revision\": 1"), 13, "\"revision\": 2");
  EXPECT_EQ(read_file(main_file()), expected);
  EXPECT_EQ(read_file(backup()), files["reminders.json"]) << "the backup copy holds the first save";
}

// The main file is at revision 4 and the backup at 3. Both a revision ahead of the file and one
// that matches the backup are refused: while the main file can be read, the backup's revision does
// not count.
TEST_F(Store, StaleRevisionChangesNothing) {
  write_file(main_file(), stored_file(4));
  write_file(backup(), stored_file(3));
  auto before = snapshot();
  for (int expected : {5, 3}) {
    auto r = save(save_args(static_cast<std::uint64_t>(expected)));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(trimmed(r.err), "Reminder data changed elsewhere. Reload before saving.");
    auto after = snapshot();
    // A refused save may still create the lock file, which says nothing about the data, so it is
    // left out of the comparison.
    after.erase("reminders.json.lock");
    EXPECT_EQ(after, before);
  }
  // The same arguments with the right revision go through, so the refusals above were due to the
  // revision alone.
  EXPECT_EQ(save(save_args(4)).exit_code, 0);
}

TEST_F(Store, HighestRevisionIsNotWrappedToZero) {
  // One more save would wrap the revision to 0, where a front-end holding an old 0 would pass
  // the check; the save is refused instead and the file stays.
  write_file(main_file(), stored_file(18446744073709551615u));
  // The expected revision does match the stored one, 2^64 - 1, so this refusal comes from the
  // limit and not from a stale number, though the message is the same.
  auto r = save(save_args(18446744073709551615u));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(trimmed(r.err), "Reminder data changed elsewhere. Reload before saving.");
  EXPECT_EQ(read_file(main_file()), stored_file(18446744073709551615u));
  // The number comes back exactly. Read as a floating-point value, it would have been rounded to
  // 2^64.
  EXPECT_EQ(load()["collection"]["revision"], 18446744073709551615u);
}

TEST_F(Store, DamagedMainFileRecoversFromBackupAndIsKeptAsideByTheNextSave) {
  // Cut off where a value should follow, so it can't be parsed.
  const std::string damaged = "{\"schemaVersion\": 1, \"revision\": ";
  write_file(main_file(), damaged);
  write_file(backup(), stored_file(6, "From backup"));
  auto before = snapshot();

  auto loaded = load();
  EXPECT_EQ(loaded["recoveredFromBackup"], true);
  EXPECT_EQ(loaded["collection"]["revision"], 6);
  EXPECT_EQ(loaded["collection"]["reminders"][0]["title"], "From backup");
  EXPECT_EQ(snapshot(), before) << "a load never writes";

  // The save is made against 6, the revision the backup answered with, and so writes 7.
  auto saved = save(save_args(6));
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_EQ(saved.json()["revision"], 7);
  auto corrupt = corrupt_files();
  ASSERT_EQ(corrupt.size(), 1u);
  // The unreadable bytes are moved to a name of their own instead of being overwritten, so they
  // can still be looked at by hand.
  EXPECT_EQ(read_file(folder() / corrupt[0]), damaged);
  // reminders.json.<nanoseconds>.corrupt
  std::string stamp = corrupt[0].substr(15, corrupt[0].size() - 15 - 8);
  // The slice leaves out the 15 characters of "reminders.json." in front and the 8 of ".corrupt"
  // at the end. What remains must be digits, at least one.
  EXPECT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << corrupt[0];
  // Had this save rotated as usual, the damaged main file would have replaced the one good copy.
  EXPECT_EQ(read_file(backup()), before["reminders.json.bak"]) << "the recovered backup stays as it was";
  EXPECT_EQ(load()["recoveredFromBackup"], false);

  // The save after that rotates the backup copy as usual.
  std::string seventh = read_file(main_file());
  // The main file is readable again by now, so it becomes the backup and no second file is put
  // aside.
  ASSERT_EQ(save(save_args(7)).exit_code, 0);
  EXPECT_EQ(read_file(backup()), seventh);
  EXPECT_EQ(corrupt_files().size(), 1u);
}

// Which file answers when one or both can't be used. If neither can, the message names the trouble
// with the main file, even where the backup is damaged in another way, and adds that no backup
// helps.
TEST_F(Store, UnusableFilesAndTheirMessages) {
  struct Case {
    const char* name;
    std::optional<std::string> main, backup;
    std::string load;  // error text, or "backup" when the backup copy is answered
  };
  std::string big_valid = stored_file(2);
  // Spaces after the value are valid JSON, so they bring the file to exactly 8,000,000 bytes
  // without changing what it says. One space more makes it too large in the OverCap cases.
  big_valid.append(8'000'000 - big_valid.size(), ' ');
  // The file that should answer has revision 2. Most of the unusable main files say 1, so reading
  // the wrong one would show; with OverCap, where both say 2, recoveredFromBackup tells them
  // apart.
  const Case cases[] = {
      {"TextAfterValue", stored_file(1) + " x", stored_file(2), "backup"},
      {"RuleBroken", stored_file(1, "   "), stored_file(2), "backup"},
      {"ExactlyAtCap", big_valid, std::nullopt, "main"},
      {"OverCap", big_valid + " ", stored_file(2), "backup"},
      {"OverCapNoBackup", big_valid + " ", std::nullopt, "Reminder file is too large; no readable backup is available"},
      {"RuleBrokenNoBackup", stored_file(1, "  "), "[]",
       "Invalid reminder title, description, or date; no readable backup is available"},
      {"ByteOrderMark", "\xEF\xBB\xBF" + stored_file(1), "{",
       "Reminder file is damaged: expected value at line 1 column 1; no readable backup is available"},
      {"OnlyBackup", std::nullopt, stored_file(2), "backup"},
      {"OnlyDamagedBackup", std::nullopt, "{",
       "Could not read reminder file: No such file or directory (os error 2); no readable backup is available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the case before left, or an old backup could answer for a case that has none.
    fs::remove_all(folder());
    if (c.main) write_file(main_file(), *c.main);
    if (c.backup) write_file(backup(), *c.backup);
    // "main" is a marker as well: the main file itself must answer, with no recovery.
    if (c.load == "backup" || c.load == "main") {
      auto loaded = load();
      EXPECT_EQ(loaded["recoveredFromBackup"], c.load == "backup");
      EXPECT_EQ(loaded["collection"]["revision"], 2);
    } else {
      EXPECT_EQ(load_error(), c.load);
      // A save is impossible too, and answers the same.
      auto r = save(save_args(2));
      // The revision asked for makes no difference here. A save has to read the stored list before
      // it can compare revisions, so it fails in the same way as the load.
      EXPECT_EQ(trimmed(r.err), c.load);
    }
  }
}

// With no main file there is nothing to rotate and nothing damaged to put aside. The save against
// the backup's revision 2 writes a new main file with revision 3 and leaves the backup's bytes as
// they were.
TEST_F(Store, MainAbsentSaveLeavesTheBackupAlone) {
  write_file(backup(), stored_file(2));
  auto loaded = load();
  EXPECT_EQ(loaded["recoveredFromBackup"], true);
  ASSERT_EQ(save(save_args(2)).exit_code, 0);
  EXPECT_EQ(read_file(backup()), stored_file(2));
  EXPECT_TRUE(corrupt_files().empty());
  EXPECT_EQ(load()["collection"]["revision"], 3);
}

TEST_F(Store, RefusedSavesLeaveTheDiskAsItWas) {
  struct Case {
    std::string args, message;
  };
  const std::string prefix = "invalid args `";
  // The first five fail while the arguments are read, and their messages name the argument and the
  // command. The last two have the right shape but break a validation rule, so they answer with
  // the validator's bare message.
  const Case cases[] = {
      {R"({"reminders":[],"settings":[true]})",
       "invalid args `expectedRevision` for command `save_reminders`: command save_reminders missing required key "
       "expectedRevision"},
      {R"({"expectedRevision":-1,"reminders":[],"settings":[true]})",
       "invalid args `expectedRevision` for command `save_reminders`: invalid value: integer `-1`, expected u64"},
      {R"({"expectedRevision":0,"reminders":null,"settings":[true]})",
       "invalid args `reminders` for command `save_reminders`: invalid type: null, expected a sequence"},
      {save_args(0, "[" + ojson::parse(kRecord).dump() + "]", "[true,false]"),
       "invalid args `settings` for command `save_reminders`: invalid length 2, expected fewer elements in array"},
      {save_args(0, R"([{"id":"reminder-0001"}])"),
       "invalid args `reminders` for command `save_reminders`: missing field `title`"},
      {save_args(0, "[" + kRecord + "," + kRecord + "]"), "Invalid or duplicate reminder ID"},
      {save_args(0, "[" + std::string(kRecord).replace(kRecord.find("08:30"), 5, "24:00") + "]"),
       "Invalid reminder time"},
  };
  for (const auto& c : cases) {
    auto r = save(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(trimmed(r.err), c.message);
    EXPECT_FALSE(fs::exists(main_file()));
    // Either the folder is missing and the loop has nothing to do, or it holds just the lock file.
    // The home isn't emptied between the cases, so a file left by one would also fail those after
    // it.
    for (const auto& [name, bytes] : snapshot()) EXPECT_EQ(name, "reminders.json.lock");
  }
}

// Two obstacles that a save meets before it reads any data. Neither is removed to make room: the
// file is still there with its text, and no main file appears.
TEST_F(Store, FolderAndLockFileFailures) {
  // A file where the reminder folder belongs.
  write_file(folder(), "x");
  auto r = save(save_args(0));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(trimmed(r.err).starts_with("Could not create reminder folder: ")) << r.err;
  // The message ends with the system's error number in brackets. Only the bracket is checked, so
  // the test does not depend on which error it is.
  EXPECT_TRUE(trimmed(r.err).ends_with(")")) << r.err;
  EXPECT_EQ(read_file(folder()), "x");

  // A folder where the lock file belongs.
  fs::remove(folder());
  // Creates the reminder folder too, so that step succeeds and the save gets as far as opening the
  // lock file.
  fs::create_directories(folder() / "reminders.json.lock");
  r = save(save_args(0));
  EXPECT_EQ(trimmed(r.err), "Could not open reminder lock: Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(main_file()));
}

// ---- A second process holding the lock file -------------------------------------------------

// Starts tovrin-invoke in the scratch home without waiting for it.
pid_t spawn_invoke(const ScratchHome& home, const std::vector<std::string>& args, const fs::path& out,
                   const fs::path& err) {
  // Built before the fork. The child's argument pointers point into these strings, so they must
  // stay in place until execv has taken them.
  std::vector<std::string> argv_s = {std::string(TOVRIN_BINARY_DIR) + "/tovrin-invoke"};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    // Runs in the child, so the test process keeps its own environment. The XDG variables are
    // removed so that values from the surrounding session don't reach the command.
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and output buffers copied from
    // the test process, which exit would run and flush a second time. The 127 shows up in the
    // parent as a failed command.
    _exit(127);
  }
  return pid;
}

// True once `pid` waits for a lock that another holder has (the kernel lists it with "->").
bool waits_for_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  // The spaces keep a shorter process ID from matching inside a longer one.
  const std::string needle = " " + std::to_string(pid) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST_F(Store, SaveWaitsWhileAnotherProcessHoldsTheLockFile) {
  fs::create_directories(folder());
  // O_CLOEXEC is needed: a lock taken with flock lasts until the last copy of the descriptor is
  // closed. If the spawned command kept a copy, the close below would not release the lock and the
  // command would wait for itself.
  int held = ::open((folder() / "reminders.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  auto out = home.path() / "save.out", err = home.path() / "save.err";
  pid_t pid = spawn_invoke(home, {"save_reminders", save_args(0)}, out, err);
  bool waiting = false;
  // Polls for up to about ten seconds, so a slow start is not taken for a save that skipped the
  // lock.
  for (int i = 0; i < 1000 && !waiting; ++i) {
    waiting = waits_for_lock(pid);
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting) << "the save did not wait for the lock file";
  EXPECT_FALSE(fs::exists(main_file()));
  // A load takes no file lock: it answers while the save waits.
  EXPECT_EQ(load()["collection"]["revision"], 0);

  ::close(held);
  int status = 0;
  // Blocks until the save has finished, so the output files and the main file are complete when
  // they are read below.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(err);
  EXPECT_EQ(ojson::parse(read_file(out))["revision"], 1);
  EXPECT_EQ(ojson::parse(read_file(main_file()))["revision"], 1);
}

TEST_F(Store, TwoProcessesSavingAgainstOneRevision) {
  // Both start from revision 0; the lock file orders them and the second finds the first's save.
  auto out1 = home.path() / "1.out", out2 = home.path() / "2.out";
  auto err1 = home.path() / "1.err", err2 = home.path() / "2.err";
  // Both are started before either is waited for, so they can overlap. Run one after the other,
  // they would test no more than a stale revision.
  pid_t a = spawn_invoke(home, {"save_reminders", save_args(0)}, out1, err1);
  pid_t b = spawn_invoke(home, {"save_reminders", save_args(0)}, out2, err2);
  int sa = 0, sb = 0;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  // Either process may win, so the answers are compared without regard to order. The winner leaves
  // its error output empty.
  std::multiset<std::string> answers = {trimmed(read_file(err1)), trimmed(read_file(err2))};
  EXPECT_EQ(answers, (std::multiset<std::string>{"", "Reminder data changed elsewhere. Reload before saving."}));
  // Revision 2 would mean that both saves were written, the second over the first.
  EXPECT_EQ(ojson::parse(read_file(main_file()))["revision"], 1);
}

}  // namespace
}  // namespace tovrin::reminders
