#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include "app/command_table.h"

namespace tovrin {
namespace {

TEST(Dispatch, FailedWorkAnswersItsJoinFailureText) {
  struct Case {
    const char* command;
    const char* message;
    const char* answer;
  } cases[] = {
      {"read_note", "boom", R"(Failed to join read task: task 7 panicked with message "boom")"},
      {"spellcheck_check", "a \"quoted\" word",
       R"(Failed to join spellcheck task: task 7 panicked with message "a \"quoted\" word")"},
      {"spellcheck_suggest", nullptr, "Failed to join suggestion task: task 7 panicked"},
      // Loading a dictionary answers the task's failure alone.
      {"spellcheck_ensure", "out of memory", R"(task 7 panicked with message "out of memory")"},
      {"note_folders_exist", "x", R"(Failed to join folder check: task 7 panicked with message "x")"},
      // Commands that run in the dispatching call name themselves.
      {"data_folder", "x", "Command data_folder failed: x"},
  };
  for (const auto& c : cases) {
    const CommandEntry* entry = app::find_command(c.command);
    ASSERT_NE(entry, nullptr) << c.command;
    EXPECT_EQ(command_failure_text(*entry, 7, c.message), c.answer);
  }
}

}  // namespace
}  // namespace tovrin
