/*
 * Pins the exact texts the dispatcher answers with when work fails, and the rules for building a
 * request from raw bytes plus headers. Table rows give an input and its full expected text, so a
 * change of wording fails here as surely as a change of logic. request_from_bytes yields either a
 * request or a refusal text; an accepted request keeps its body and headers in raw, and Args then
 * reads named arguments from it.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "core/args.h"

namespace tovrin {
namespace {

TEST(Dispatch, FailedWorkAnswersItsJoinFailureText) {
  struct Case {
    const char* command;
    // Null stands for a task that left no panic text: the answer then ends at "panicked", with no
    // "with message" part. Quotes inside a message come out escaped, as the second row shows.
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
    // The entry comes from the application's own command table, so a command renamed there stops
    // the test here, before the null entry is dereferenced.
    const CommandEntry* entry = app::find_command(c.command);
    ASSERT_NE(entry, nullptr) << c.command;
    // The 7 is the task number seen in the answers; the data_folder row has the same number passed
    // in, yet its answer leaves it out.
    EXPECT_EQ(command_failure_text(*entry, 7, c.message), c.answer);
  }
}

// A picture's bytes as the body with its name beside them: what arrives is taken only whole, with
// arguments that are a JSON object, and never past the cap.
TEST(BytesRequest, TakesTheBodyOnlyWholeWithItsArgumentsBeside) {
  // Six bytes, the size the rows below are built around: a declared 6 matches, 7 is cut short and
  // a cap of 5 is too small. The zero and 0xff show that the body is not handled as text.
  const std::vector<std::uint8_t> picture{0x89, 'P', 'N', 'G', 0, 0xff};
  const std::string name_arg = "%7B%22fileName%22%3A%22caf%C3%A9.png%22%7D";  // {"fileName":"café.png"}
  struct Case {
    const char* what;
    std::map<std::string, std::string> headers;
    // Counted in bytes, while the refusal speaks of whole MiB: 5 reads as 0 MiB and 1 << 20 as 1
    // MiB. A declared 2097152 is refused for size although only 6 bytes arrived, so the cap is
    // reported ahead of a short body.
    std::size_t cap;
    // The length is demanded only beside arguments: the dropped file row has neither header and is
    // taken.
    const char* refusal;  // null: taken
  } cases[] = {
      {"good", {{"x-tovrin-args", name_arg}, {"x-tovrin-body-length", "6"}}, 1 << 20, nullptr},
      {"bytes alone, as a dropped file", {{"x-file-name", "a.one"}}, 1 << 20, nullptr},
      {"too large",
       {{"x-tovrin-args", name_arg}, {"x-tovrin-body-length", "6"}},
       5,
       "The request is larger than 0 MiB and was not read."},
      {"declared too large",
       {{"x-tovrin-args", name_arg}, {"x-tovrin-body-length", "2097152"}},
       1 << 20,
       "The request is larger than 1 MiB and was not read."},
      {"truncated",
       {{"x-tovrin-args", name_arg}, {"x-tovrin-body-length", "7"}},
       1 << 20,
       "The request's body was cut short: 6 of 7 bytes arrived."},
      {"no length", {{"x-tovrin-args", name_arg}}, 1 << 20, "The request does not say how long its body is."},
      {"length not a number",
       {{"x-tovrin-args", name_arg}, {"x-tovrin-body-length", "6 "}},
       1 << 20,
       "The request's body length is not a number."},
      {"arguments an array",
       {{"x-tovrin-args", "%5B1%5D"}, {"x-tovrin-body-length", "6"}},
       1 << 20,
       "The arguments beside the request's body are not a JSON object."},
      {"arguments not JSON",
       {{"x-tovrin-args", "%7Bname"}, {"x-tovrin-body-length", "6"}},
       1 << 20,
       "The arguments beside the request's body are not a JSON object."},
      {"a broken escape",
       {{"x-tovrin-args", "%7B%7"}, {"x-tovrin-body-length", "6"}},
       1 << 20,
       "The arguments beside the request's body are not a JSON object."},
  };
  for (const auto& c : cases) {
    auto request = request_from_bytes("save_image_asset", picture, c.headers, c.cap);
    if (c.refusal) {
      ASSERT_FALSE(request) << c.what;
      EXPECT_EQ(request.error(), c.refusal) << c.what;
      // A refused request holds no value, so the checks below must not run for it.
      continue;
    }
    ASSERT_TRUE(request) << c.what << ": " << request.error();
    ASSERT_TRUE(request->raw) << c.what;
    EXPECT_EQ(request->raw->bytes, picture) << c.what;
    // Headers are kept as sent, with the arguments still percent-encoded.
    EXPECT_EQ(request->raw->headers, c.headers) << c.what;
  }
}

TEST(BytesRequest, ArgumentsBesideTheBodyAreReadAsAnyOthers) {
  const std::vector<std::uint8_t> picture{1, 2, 3};
  auto beside = request_from_bytes(
      "save_image_asset", picture,
      {{"x-tovrin-args", "%7B%22fileName%22%3A%22caf%C3%A9.png%22%2C%22n%22%3A3%7D"}, {"x-tovrin-body-length", "3"}},
      1 << 20);
  ASSERT_TRUE(beside) << beside.error();
  Args args(*beside);
  // The bytes C3 A9 must decode to one é, which matches this literal where narrow strings are
  // UTF-8.
  EXPECT_EQ(args.string("fileName"), "caf\u00e9.png");
  // A value of the wrong type is refused as in a JSON request.
  EXPECT_EQ(args.string("n"),
            std::unexpected(std::string("invalid args `n` for command `save_image_asset`: invalid type: integer `3`, "
                                        "expected a string")));
  // An argument not sent beside the bytes says that the call used bytes.
  EXPECT_EQ(args.string("other"),
            std::unexpected(std::string("invalid args `other` for command `save_image_asset`: command "
                                        "save_image_asset expected a value for key other but the IPC call used a "
                                        "bytes payload")));
  // With no headers the body is still accepted; the failure comes only once a named argument is
  // asked for.
  auto alone = request_from_bytes("convert_onenote_bytes", picture, {}, 1 << 20);
  ASSERT_TRUE(alone);
  EXPECT_FALSE(Args(*alone).string("fileName"));
}

}  // namespace
}  // namespace tovrin
