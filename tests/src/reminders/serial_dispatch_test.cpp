// The reminder store's commands run off the dispatching thread, one after the other, and answer
// in the order they were asked; the dispatching call never waits for the lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/command_table.h"
#include "core/dispatcher.h"
#include "reminders/reminder_file_lock.h"
#include "support/invoke.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// A host that shows nothing: picking a folder gives no choice, the other calls report success. It
// lets the dispatcher run without a desktop.
class QuietHost : public Host {
 public:
  void emit(std::string_view, const json&) override {}
  std::optional<fs::path> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> show_notification(Notification) override { return {}; }
};

// Collects results in the order they arrive, from whichever thread answers; the mutex guards the
// vector. Responders hold a pointer to this object, so it has to outlive the requests given to
// them.
class Answers {
 public:
  Responder responder() {
    return [this](CommandResult r) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(r));
      changed_.notify_all();
    };
  }
  std::vector<CommandResult> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    // Gives up after 30 seconds and then returns fewer answers than asked for, so callers check
    // the size before they index. The condition is tested before waiting, so answers that came
    // earlier count.
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return answers_.size() >= n; });
    return answers_;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CommandResult> answers_;
};

Request request(std::string name, std::string args = "{}") {
  Request r;
  r.name = std::move(name);
  r.args = json::parse(args);
  return r;
}

std::string save_args(int revision) {
  return R"({"expectedRevision":)" + std::to_string(revision) + R"(,"reminders":[],"settings":[true]})";
}

// Looks for this process's own ID in the kernel's lock list, where "->" marks a waiter. The spaces
// around the ID keep 12 from matching 123.
bool some_process_waits_for_a_lock() {
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string me = " " + std::to_string(getpid()) + " ";
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos && line.find(me) != std::string::npos) return true;
  }
  return false;
}

// The dispatcher is built from the state, host and pool, so it is declared after them and
// destroyed before them.
class SerialCommands : public testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  test::ScratchHome home;
  AppState state;
  QuietHost host;
  // With two workers, one is free while the save blocks. A single worker would keep the order by
  // itself and prove nothing.
  WorkerPool pool{2};
  Dispatcher dispatcher{state, host, pool, app::command_table()};
};

TEST_F(SerialCommands, DispatchReturnsWhileTheSaveWaitsAndAnswersKeepTheirOrder) {
  fs::path folder = home.notes() / ".reminders";
  fs::create_directories(folder);
  // flock belongs to the open file, not to the process, so this descriptor blocks a save that
  // opens the lock file itself, even within one process.
  int held = ::open((folder / "reminders.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  Answers answers;
  // The revisions chain the requests: the second save is made against 1, which exists only once
  // the first has run. The load between them must see 1 as well.
  ASSERT_TRUE(dispatcher.dispatch(request("save_reminders", save_args(0)), answers.responder()));
  ASSERT_TRUE(dispatcher.dispatch(request("load_reminders"), answers.responder()));
  ASSERT_TRUE(dispatcher.dispatch(request("save_reminders", save_args(1)), answers.responder()));
  // Waits up to 1000 times 10 ms, about ten seconds, for the first save to reach the lock.
  for (int i = 0; i < 1000 && !some_process_waits_for_a_lock(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(some_process_waits_for_a_lock());
  EXPECT_EQ(answers.count(), 0u) << "the load must wait behind the save that came first";

  ::close(held);
  // Closing the descriptor has released the lock, so the queued requests can now finish.
  auto got = answers.wait_for(3);
  ASSERT_EQ(got.size(), 3u);
  ASSERT_TRUE(got[0]) << got[0].error();
  EXPECT_EQ((*got[0])["revision"], 1);
  ASSERT_TRUE(got[1]) << got[1].error();
  EXPECT_EQ((*got[1])["collection"]["revision"], 1);
  ASSERT_TRUE(got[2]) << got[2].error();
  EXPECT_EQ((*got[2])["revision"], 2);
}

TEST_F(SerialCommands, PoisonedLockRefusesBothCommands) {
  // Set before anything is dispatched, so no worker can be reading the flag meanwhile.
  state.get<reminders::ReminderFileLock>().poisoned = true;
  Answers answers;
  dispatcher.dispatch(request("load_reminders"), answers.responder());
  dispatcher.dispatch(request("save_reminders", save_args(0)), answers.responder());
  auto got = answers.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& a : got) {
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "Reminder storage lock failed");
  }
  // The refusal comes before the disk is touched: not even the folder is created.
  EXPECT_FALSE(fs::exists(home.notes() / ".reminders"));
}

}  // namespace
}  // namespace tovrin
