/*
 * Checks the steps taken before the application runs, calling them directly in the test process:
 * rating the machine by its memory, clearing environment variables, building the application
 * context on a thread of its own, and parsing the version. The context tests pass in their own
 * builder, which lets them observe the thread it runs on or make it fail. The environment test
 * changes variables of the whole process.
 */
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "app/core_commands.h"
#include "app/startup.h"
#include "config/context.h"

namespace tovrin {
namespace {

// The tier follows the whole number of GiB and not the exact byte count. 16 GiB and 5 MiB round
// down to 16 and stay `mid`, while 17 GiB is `high`; 8 GiB less 100 MiB counts as 7 and is `low`.
TEST(SystemSpecs, TiersFollowTheRoundedDownGibibytes) {
  constexpr std::uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
  struct Case {
    std::uint64_t bytes;
    std::uint64_t gb;
    const char* tier;
    const char* model;
  } cases[] = {
      {0, 0, "low", "qwen3.5:4b"},
      {8 * GiB - 100 * MiB, 7, "low", "qwen3.5:4b"},
      {9 * GiB, 9, "mid", "gemma4:12b"},
      {15 * GiB + 800 * MiB, 15, "mid", "gemma4:12b"},
      {16 * GiB + 5 * MiB, 16, "mid", "gemma4:12b"},
      {17 * GiB, 17, "high", "qwen3.8:27b"},
  };
  for (const auto& c : cases) {
    auto specs = app::system_specs_for(c.bytes);
    EXPECT_EQ(specs.ram_gb, c.gb);
    EXPECT_STREQ(specs.tier, c.tier);
    EXPECT_STREQ(specs.recommended_model, c.model);
  }
}

TEST(Startup, EnvironmentCleanUpRemovesTheDebuggingAndWebViewVariables) {
  for (const char* name : app::kRemovedVariables) setenv(name, "--remote-debugging-port=9222", 1);
  // The call that keeps the inspector has to come first, because the plain call after it removes
  // that variable too.
  ASSERT_TRUE(app::clean_environment(/*keep_inspector=*/true).has_value());
  EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), "--remote-debugging-port=9222")
      << "automation mode keeps the inspector address WebDriver needs";
  ASSERT_TRUE(app::clean_environment().has_value());
  for (const char* name : app::kRemovedVariables) EXPECT_EQ(std::getenv(name), nullptr) << name;
  // Removing what is not set counts as removed.
  EXPECT_TRUE(app::clean_environment().has_value());
}

TEST(Startup, ContextIsBuiltOnANamedThreadWithAn8MiBStack) {
  std::string thread_name;
  std::size_t stack_size = 0;
  bool on_main_thread = true;
  int calls = 0;
  // The builder runs on another thread and writes to this test's locals by reference. Reading them
  // below relies on create_context_on_thread returning only after the builder has finished.
  auto builder = [&](config::FrontEndAssets assets) {
    ++calls;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack_size);
    pthread_attr_destroy(&attr);
    // On Linux the main thread's id equals the process id, so equality would mean that no new
    // thread was used.
    on_main_thread = gettid() == getpid();
    return config::create_generated_context(assets);
  };
  auto context = app::create_context_on_thread(config::embedded_front_end(), builder);
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(thread_name, app::kContextThreadName);
  // A range is checked because the system may round the requested size. The upper bound still
  // catches a stack that is clearly larger than asked for.
  EXPECT_GE(stack_size, 8u * 1024 * 1024);
  EXPECT_LT(stack_size, 9u * 1024 * 1024);
  EXPECT_FALSE(on_main_thread);
  EXPECT_NE(context->assets, nullptr) << "the context carries the assets it was built from";
}

TEST(Startup, ABuilderFailureComesBackAsTheContextFailure) {
  using Built = std::expected<config::Context, std::string>;
  // One builder returns an error and the other throws. Both must arrive as the same fixed message,
  // and the exception must be caught on the builder's thread, since one that escaped a thread
  // would end the process.
  const std::function<Built(config::FrontEndAssets)> failing[] = {
      [](config::FrontEndAssets) -> Built {
        return std::unexpected(std::string("compiled-in version does not parse"));
      },
      [](config::FrontEndAssets) -> Built { throw std::runtime_error("a broken invariant"); },
  };
  for (const auto& builder : failing) {
    auto context = app::create_context_on_thread(config::embedded_front_end(), builder);
    ASSERT_FALSE(context.has_value());
    EXPECT_EQ(context.error(), "the generated application context failed during creation");
  }
}

// A version is three numbers without leading zeros. A dash must be followed by a pre-release part,
// which is why `0.1.2-` fails.
TEST(Config, VersionParsing) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0.1.2", true},   {"10.20.30", true}, {"0.1", false}, {"0.1.2.3", false},
               {"01.1.2", false}, {"a.b.c", false},   {"", false},    {"0.1.2-", false}};
  for (const auto& c : cases) EXPECT_EQ(config::parse_version(c.text).has_value(), c.ok) << c.text;
}

}  // namespace
}  // namespace tovrin
