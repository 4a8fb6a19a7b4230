// The own AI key through the commands, on a private Secret Service, and from a second process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/credential_store.h"
#include "support/invoke.h"
#include "support/net/private_bus.h"
#include "support/net/secret_bus.h"
#include "support/net/test_dispatch.h"

namespace tovrin::ai_pilot {
namespace {

// Stores, reads back and clears one credential, first through an in-process dispatcher and then
// through separately launched processes, and checks what each of them reports. The fixture tests
// share a single keyring entry that outlives a test, so it is deleted both before and after each
// one. A further test runs on a bus of its own and expects saving to fail with nothing left on
// disk. The last test needs no keyring: it covers how a different command checks its arguments
// before it refuses.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class OwnAiKey : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so without the private service neither the delete below
    // nor the test body runs.
    if (!test::secret_bus()) GTEST_SKIP() << "no private Secret Service available";
    platform::delete_credential("Pemro/own-ai-key");
  }
  void TearDown() override { platform::delete_credential("Pemro/own-ai-key"); }
  test::TestHost host_;
  // Built from a reference to host_, so it must stay declared after it: members are constructed in
  // this order and destroyed in reverse.
  test::TestDispatch commands_{host_};
};

TEST_F(OwnAiKey, SetThenGet) {
  const std::string not_a_key = "That doesn't look like an API key.";
  struct Case {
    json key;           // the argument; a discarded value: absent
    const char* error;  // null: answered null
    json stored;        // what get answers afterwards
  };
  // The limit counts characters, not bytes: 512 four-byte characters are 2048 bytes and still
  // accepted, while 513 plain letters are refused. Tabs, line breaks and U+0085 (bytes C2 85) are
  // trimmed at the ends but refused inside the key. Empty, blank, null and absent values all
  // succeed and remove the key.
  const Case cases[] = {
      {"sk-test", nullptr, "sk-test"},
      {" \t\nsk-trimmed\r\n ", nullptr, "sk-trimmed"},
      {"\xc2\x85sk-nel\xc2\x85", nullptr, "sk-nel"},
      {json(repeat("a", 512)), nullptr, json(repeat("a", 512))},
      {json(repeat("\xf0\x9f\x94\x91", 512)), nullptr, json(repeat("\xf0\x9f\x94\x91", 512))},
      {json(repeat("a", 513)), not_a_key.c_str(), "sk-kept"},
      {"sk-with\nbreak", not_a_key.c_str(), "sk-kept"},
      {"sk-with\ttab", not_a_key.c_str(), "sk-kept"},
      {"sk-with\xc2\x85nel", not_a_key.c_str(), "sk-kept"},
      {"sk\x7f", not_a_key.c_str(), "sk-kept"},
      {"", nullptr, nullptr},
      {"   ", nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {json(json::value_t::discarded), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Every case starts from a stored key, so a refusal can be seen to keep it and a clearing
    // value to remove it.
    ASSERT_TRUE(commands_.call("own_ai_key_set", R"({"key":"sk-kept"})"));
    json args = json::object();
    // A discarded value leaves args as {}, which tests a missing key apart from {"key":null}.
    if (!c.key.is_discarded()) args["key"] = c.key;
    auto answer = commands_.call("own_ai_key_set", args.dump());
    if (c.error) {
      ASSERT_FALSE(answer) << args.dump();
      EXPECT_EQ(answer.error(), c.error);
    } else {
      // The streamed message is evaluated only when the assertion fails, so error() is not touched
      // on a successful answer.
      ASSERT_TRUE(answer) << args.dump() << ": " << answer.error();
      EXPECT_TRUE(answer->is_null());
    }
    EXPECT_EQ(commands_.call("own_ai_key_get"), c.stored) << args.dump();
  }
  ASSERT_TRUE(commands_.call("own_ai_key_set", R"({"key":"sk-kept"})"));
  // A value of the wrong type is refused rather than taken as absent, which would have cleared the
  // stored key.
  EXPECT_EQ(commands_.call("own_ai_key_set", R"({"key":5})").error(),
            "invalid args `key` for command `own_ai_key_set`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(commands_.call("own_ai_key_get"), json("sk-kept"));
}

TEST_F(OwnAiKey, IsSharedWithOtherProcessesAndNeverWrittenInTheClear) {
  test::ScratchHome home;
  auto set = home.invoke("own_ai_key_set", R"({"key":"sk-test-second-process"})");
  ASSERT_EQ(set.exit_code, 0) << set.err;
  auto get = home.invoke("own_ai_key_get");
  ASSERT_EQ(get.exit_code, 0) << get.err;
  // The command prints JSON, so the quotes belong to the expected output; the credential itself,
  // read next, has none.
  EXPECT_EQ(test::trimmed(get.out), "\"sk-test-second-process\"");
  EXPECT_EQ(platform::read_credential("Pemro/own-ai-key"), "sk-test-second-process");
  // An independent program finds the entry by its target attribute, which shows it is held by the
  // Secret Service and not only readable through this project's code.
  FILE* tool = popen("secret-tool lookup target Pemro/own-ai-key", "r");
  // popen also succeeds when the shell cannot find the tool; that case shows up as empty output in
  // the comparison below.
  ASSERT_TRUE(tool);
  char buffer[128] = {};
  const auto n = std::fread(buffer, 1, sizeof buffer - 1, tool);
  pclose(tool);
  // Built from the count read, so the match is exact: 22 bytes, with no newline after them.
  EXPECT_EQ(std::string(buffer, n), "sk-test-second-process");
  // Neither the scratch home nor the keyring's home holds the key as plain bytes (the tool's
  // captured output aside).
  for (const auto& root : {home.path(), test::secret_bus()->home()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".invoke")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.find("sk-test-second-process"), std::string::npos) << entry.path();
    }
  }
}

TEST(OwnAiKeyWithoutSecretService, FailsWithoutAPlaintextFallback) {
  std::string why_not;
  auto bare = test::PrivateBus::start(false, why_not);
  if (!bare) GTEST_SKIP() << why_not;
  test::ScratchHome home;
  // Set in the environment of the launched commands only; this process keeps its own bus.
  home.env["DBUS_SESSION_BUS_ADDRESS"] = bare->address();
  auto set = home.invoke("own_ai_key_set", R"({"key":"sk-nowhere"})");
  EXPECT_EQ(set.exit_code, 1);
  EXPECT_EQ(test::trimmed(set.err), "Could not save your key securely.");
  auto get = home.invoke("own_ai_key_get");
  // Reading without the service answers null, the same as when no key is stored, whereas saving
  // reports an error.
  EXPECT_EQ(test::trimmed(get.out), "null");
  // The save has failed by now, so a match here would mean the key was left in a file instead.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".invoke")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("sk-nowhere"), std::string::npos) << entry.path();
  }
}

TEST(AiPilotRequest, ReadsItsArgumentsInOrderThenRefuses) {
  test::TestHost host;
  test::TestDispatch commands(host);
  struct Case {
    const char* args;
    const char* error;
  };
  // The first two rows are valid, with a null or absent body and a timeout of 0, so they reach the
  // refusal. The others stop earlier, at the first bad key: with serviceUrl missing and path 5,
  // serviceUrl is named; with path 5 and timeoutMs -1, path is.
  const Case cases[] = {
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST","body":null,"timeoutMs":10})",
       "The private-test AI bridge is disabled in release builds."},
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST","timeoutMs":0})",
       "The private-test AI bridge is disabled in release builds."},
      {R"({"path":5,"method":"POST","timeoutMs":10})",
       "invalid args `serviceUrl` for command `pemro_ai_pilot_request`: command pemro_ai_pilot_request missing "
       "required key serviceUrl"},
      {R"({"serviceUrl":"https://x","path":5,"timeoutMs":-1})",
       "invalid args `path` for command `pemro_ai_pilot_request`: invalid type: integer `5`, expected a string"},
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST","body":1,"timeoutMs":10})",
       "invalid args `body` for command `pemro_ai_pilot_request`: invalid type: integer `1`, expected a string"},
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST"})",
       "invalid args `timeoutMs` for command `pemro_ai_pilot_request`: command pemro_ai_pilot_request missing required "
       "key timeoutMs"},
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST","timeoutMs":-1})",
       "invalid args `timeoutMs` for command `pemro_ai_pilot_request`: invalid value: integer `-1`, expected u64"},
      {R"({"serviceUrl":"https://x","path":"/p","method":"POST","timeoutMs":1.5})",
       "invalid args `timeoutMs` for command `pemro_ai_pilot_request`: invalid type: floating point `1.5`, expected "
       "u64"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands.call("pemro_ai_pilot_request", c.args).error(), c.error) << c.args;
}

}  // namespace
}  // namespace tovrin::ai_pilot
