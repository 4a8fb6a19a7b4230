/*
 * Strips variables from the environment, runs the folder and identifier migrations, and separately
 * builds the configuration context on a helper thread. A failed clean-up ends the process with
 * status 1, while a failed context build is handed back as text for the caller to report. The
 * migration outcome stays in the shared state, where later commands read it.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "app/app_id_migration.h"
#include "core/log.h"
#include "notes_folder/notes_folder.h"
#include "onenote_import/onenote_import.h"
#include "platform/named_thread.h"
#include "platform/os_error.h"

namespace tovrin::app {

std::expected<void, std::string> clean_environment(bool keep_inspector) {
  for (const char* name : kRemovedVariables) {
    if (keep_inspector && std::strcmp(name, "WEBKIT_INSPECTOR_SERVER") == 0) continue;
    // Removing a variable that is not set counts as success, so only a real failure stops the
    // loop; the names before it are already gone by then.
    if (unsetenv(name) != 0) {
      return std::unexpected(
          fmt::format("failed to remove environment variable `{}`: {}", name, platform::last_os_error_reason()));
    }
  }
  return {};
}

void run_headless_steps(AppState& state, bool keep_inspector) {
  if (auto cleaned = clean_environment(keep_inspector); !cleaned) {
    log_diagnostic(cleaned.error());
    std::exit(1);
  }
  state.get<notes_folder::MigrationOutcome>().set(notes_folder::migrate_notes_folders());
  migrate_app_identifier();
  onenote_import::sweep_stale_conversion_folders();
}

std::expected<config::Context, std::string> create_context_on_thread(config::FrontEndAssets assets,
                                                                     const ContextBuilder& builder) {
  // The thread's body fills this through a reference, so the function must not return while that
  // thread still runs.
  std::optional<std::expected<config::Context, std::string>> context;
  // The thread's body: hand the record to the builder once and keep what it returns.
  auto body = [&context, &builder, assets]() mutable { context.emplace(builder(assets)); };
  auto ran = platform::run_on_named_thread(kContextThreadName, kContextStackSize, body);
  if (!ran) {
    if (ran.error().kind == platform::ThreadFailure::Kind::NotCreated) {
      return std::unexpected("unable to create thread with 8MiB stack: " + ran.error().reason);
    }
    return std::unexpected(std::string("the generated application context failed during creation"));
  }
  // A compiled-in text that does not parse ends start-up as a failure inside the builder does.
  if (!*context) return std::unexpected(std::string("the generated application context failed during creation"));
  // The first star opens the optional, which the finished body has filled, and the second the
  // expected, checked just above.
  return std::move(**context);
}

}  // namespace tovrin::app
