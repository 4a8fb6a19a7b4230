/*
 * Looks for each named picture in the current notes folder and, where it is absent, copies it from
 * the folder the notes were moved to, leaving that one in place. Both commands take the moved
 * folder from the same shared state; while it is unknown, absent pictures can only be reported and
 * there is no folder to open.
 */
#include "note_library/vanished_root.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/app_state.h"
#include "core/host.h"
#include "core/path_text.h"
#include "note_library/image_assets.h"
#include "notes_folder/folder_moves.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"

namespace tovrin::note_library {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPicturesPerCall = 10'000;

// Follows links, so a link to a regular file counts, while a folder of that name does not.
bool is_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Brings one picture back from the old root's ".assets"; false when it is not there either.
bool bring_back(const fs::path& old_root, const std::string& name) {
  auto bytes = platform::read_bounded_beneath(old_root, ".assets/" + name, kMaxImageBytes);
  // An empty file counts as not found, so it is never written back as a picture.
  if (!bytes || bytes->empty()) return false;
  auto view = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  return write_image_asset(name, view, view.size()).has_value();
}

}  // namespace

CommandResult restore_vanished_pictures(const Args& args, CommandContext& ctx) {
  auto names = TOVRIN_TRY(args.strings("names"));
  if (names.size() > kMaxPicturesPerCall) return std::unexpected(std::string("Too many pictures in one call."));
  auto root = TOVRIN_TRY(notes_folder::known_documents_notes_folder());
  auto moved = ctx.state.get<notes_folder::NotesFolderMoves>().moved_to();
  json missing = json::array();
  for (const auto& name : names) {
    // The name is checked before it becomes part of a path. An invalid one ends the whole call,
    // but pictures brought back for earlier names stay.
    if (!check_asset_file_name(name)) return std::unexpected(fmt::format("Invalid asset file name: {}", name));
    if (is_file(root / ".assets" / name)) continue;
    // Of three names, one present, one brought back and one in neither folder, only the third is
    // listed.
    if (!moved || !bring_back(*moved, name)) missing.push_back(name);
  }
  json answer = json::object();
  answer["movedTo"] = moved ? json(path_to_text(*moved)) : json(nullptr);
  answer["missing"] = std::move(missing);
  return answer;
}

CommandResult open_moved_notes_folder(const Args&, CommandContext& ctx) {
  auto moved = ctx.state.get<notes_folder::NotesFolderMoves>().moved_to();
  if (!moved) return std::unexpected(std::string("Tovrin does not know where your notes folder went."));
  if (auto opened = ctx.host.open_with_system(path_to_text(*moved)); !opened) {
    return std::unexpected(fmt::format("Could not open the folder: {}", opened.error()));
  }
  return nullptr;
}

}  // namespace tovrin::note_library
