#include "app/command_table.h"

#include "account/commands.h"
#include "ai_pilot/commands.h"
#include "app/core_commands.h"
#include "app_update/commands.h"
#include "note_library/commands.h"
#include "note_search/search_command.h"
#include "notes_backup/commands.h"
#include "onenote_import/onenote_import.h"
#include "reminders/notifications.h"
#include "reminders/reminder_store.h"
#include "spellcheck/spellcheck_commands.h"
#include "voice_typing/voice_typing_commands.h"

namespace tovrin::app {

namespace {

// How a command takes its arguments (see commands.def); the core only needs to know which ones read
// the request's text themselves.
enum class Input { Keys, KeysText, KeysBytes, Bytes };

// The keys as the table lists them ("path content", an optional one ending in "?"): the arguments
// of commands.def spell " path content", one leading space per key.
constexpr std::string_view listed_keys(std::string_view spaced) { return spaced.empty() ? spaced : spaced.substr(1); }

#define TOVRIN_ARG(key, type) " " #key
#define TOVRIN_OPTIONAL(key, type) " " #key "?"
#define TOVRIN_COMMAND(name, mode, join_failure, function, input, arguments, result) \
  {#name,                                                                            \
   Mode::mode,                                                                       \
   join_failure,                                                                     \
   function,                                                                         \
   listed_keys("" arguments),                                                        \
   Input::input == Input::KeysText || Input::input == Input::KeysBytes},

constexpr CommandEntry kCommands[] = {
#include "app/commands.def"
};

#undef TOVRIN_COMMAND
#undef TOVRIN_OPTIONAL
#undef TOVRIN_ARG

static_assert(std::size(kCommands) == 62);

}  // namespace

CommandTable command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) { return find_command(kCommands, name); }

}  // namespace tovrin::app
