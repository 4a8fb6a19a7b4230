// The process entry: the headless start-up steps, the application context built on its own
// thread, then the shell's window and event loop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/command_table.h"
#include "app/startup.h"
#include "config/front_end_assets.h"
#include "core/app_state.h"
#include "shell/heap_trim.h"
#include "shell/shell.h"
#include "shell/startup_trace.h"

namespace {

// The options this build accepts: the automation mode only where it is built in.
#ifdef TOVRIN_AUTOMATION
constexpr const char* kUsage =
    "usage: tovrin [--help | --version | --automation]\n"
    "The Tovrin note application. --automation starts the test-only WebDriver mode.\n";
#else
constexpr const char* kUsage =
    "usage: tovrin [--help | --version]\n"
    "The Tovrin note application.\n";
#endif

// An answer that did not reach its reader (a full disk, a closed pipe) is a failure, not a success.
int finish_answer() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "tovrin: could not write the answer: %s\n", std::strerror(errno));
  return 1;
}

bool accepted_option(std::string_view arg) {
#ifdef TOVRIN_AUTOMATION
  if (arg == "--automation") return true;
#endif
  (void)arg;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  tovrin::shell::trace_startup_step("main");
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return finish_answer();
    }
    if (arg == "--version") {
      std::puts("tovrin " TOVRIN_VERSION);
      return finish_answer();
    }
    if (!accepted_option(arg)) {
      std::fprintf(stderr, "tovrin: unknown argument %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  // Before any other thread starts: it sets the environment the WebKit processes inherit.
  tovrin::shell::keep_malloc_thresholds();
  tovrin::AppState state;
  const bool automation = tovrin::shell::automation_requested(argc, argv);
  tovrin::app::run_headless_steps(state, automation);
  tovrin::shell::trace_startup_step("headless steps done");
  auto context = tovrin::app::create_context_on_thread(tovrin::config::embedded_front_end());
  tovrin::shell::trace_startup_step("context built");
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  return tovrin::shell::run(std::move(*context), state, tovrin::app::command_table(), argc, argv);
}
