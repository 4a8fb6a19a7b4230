#pragma once
// "settings.json" and "library.json": the front-end's own JSON documents directly in the notes
// folder. Stored byte for byte after a size cap and a strict validity check; read back unchanged.
// One that stands there damaged (no longer JSON) is kept beside it as "{name}.damaged-{UTC time}"
// before a save replaces it.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/args.h"
#include "core/command.h"

namespace tovrin::note_library {

inline constexpr std::size_t kSettingsCap = 4'194'304;
inline constexpr std::size_t kLibraryCap = 33'554'432;
inline constexpr std::size_t kMaxJsonDepth = 128;

// One JSON value with optional surrounding white space, nested at most kMaxJsonDepth deep,
// finite numbers, no lone surrogate escapes. Builds no document.
bool is_valid_json_text(std::string_view text);

// The file `name` directly in the notes folder, whatever its size (the caps bound saves only, so a
// library grown past one still opens); nullopt when it is absent. A link leading out of the folder
// is refused, not followed.
std::expected<std::optional<std::string>, std::string> read_notes_root_file(std::string_view name);
std::expected<void, std::string> save_notes_root_json(std::string_view name, std::string_view content, std::size_t cap);

CommandResult read_settings_file(const Args& args, CommandContext& ctx);
CommandResult save_settings_file(const Args& args, CommandContext& ctx);
CommandResult read_library_index(const Args& args, CommandContext& ctx);
CommandResult save_library_index(const Args& args, CommandContext& ctx);
CommandResult save_library_index_bytes(const Args& args, CommandContext& ctx);
// Keeps library.json aside as "library.json.damaged-{UTC time}" before the page's first save of a
// run replaces it, when it is not valid JSON or the page found it `unusable` as it stands; answers
// the copy's file name, or null when none was needed.
CommandResult keep_library_index_copy(const Args& args, CommandContext& ctx);

}  // namespace tovrin::note_library
