/*
 * Answers three commands with JSON or an error text. One resolves the notes folder, has it watched
 * for moves and reports how the start-up migration ended; one passes a dark or light choice to the
 * calling window; one turns the machine's physical memory into a tier and a recommended model.
 * Anything shared is reached through the context.
 */
#include "app/core_commands.h"

#include "base/error_or.h"
#include "core/app_state.h"
#include "core/args.h"
#include "core/host.h"
#include "core/path_text.h"
#include "notes_folder/folder_moves.h"
#include "notes_folder/notes_folder.h"
#include "platform/machine.h"

namespace tovrin::app {

CommandResult data_folder(const Args&, CommandContext& ctx) {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  // The page asks for the root first; from then on a rename of it is seen.
  ctx.state.get<notes_folder::NotesFolderMoves>().watch(root);
  // Ready stands in when no migration outcome has been stored.
  auto outcome =
      ctx.state.get<notes_folder::MigrationOutcome>().get().value_or(notes_folder::NotesFolderOutcome::Ready);
  json answer = json::object();
  answer["path"] = path_to_text(root);
  answer["outcome"] = notes_folder::outcome_name(outcome);
  return answer;
}

CommandResult set_titlebar_theme(const Args& args, CommandContext& ctx) {
  auto theme = TOVRIN_TRY(args.string("theme"));
  bool dark;
  if (theme == "dark") dark = true;
  else if (theme == "light") dark = false;
  else return std::unexpected("unsupported titlebar theme");
  if (ctx.caller_window) ctx.caller_window->apply_titlebar_theme(dark);
  return nullptr;
}

SystemSpecs system_specs_for(std::uint64_t total_bytes) {
  // The shift drops the fraction: 15.6 GiB counts as 15 and is "mid". The limits 9 and 17 keep
  // exactly 8 and 16 GiB in the lower of the two neighbouring tiers.
  const std::uint64_t gb = total_bytes >> 30;
  if (gb < 9) return {gb, "low", "qwen3.5:4b"};
  if (gb < 17) return {gb, "mid", "gemma4:12b"};
  return {gb, "high", "qwen3.8:27b"};
}

CommandResult get_system_specs(const Args&, CommandContext&) {
  auto specs = system_specs_for(platform::total_physical_memory());
  json answer = json::object();
  answer["ram_gb"] = specs.ram_gb;
  answer["tier"] = specs.tier;
  answer["recommended_model"] = specs.recommended_model;
  return answer;
}

}  // namespace tovrin::app
