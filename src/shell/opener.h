#pragma once
// The opener: addresses of its URL scope open with the system's handler; a note's picture, named by
// its asset reference, opens with the system's image program; a file can be shown in the file manager.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions.h"

namespace tovrin::shell {

// Whether the scope admits the URL: an allow pattern matches the whole text and no deny pattern
// does. The patterns name no program, so a call that names one is never admitted.
bool opener_url_allowed(const config::Scope& scope, std::string_view url, bool names_program);

// The file `path` resolves to when it may be opened with its default program: a regular file,
// after resolving links, inside one of the asset folders of the asset-protocol scope, whose
// extension is an image type. nullopt otherwise.
std::optional<std::filesystem::path> openable_image(std::string_view path, const std::vector<std::string>& asset_scope,
                                                    const std::filesystem::path& documents);

// The note file to show in the file manager for `path`: its lexically normal form when that is
// absolute, ends in ".md" and lies inside one of `notes_folders`, by its name and where its links
// lead. nullopt for any other path: the page cannot point the file manager at a file of the user's
// it has no business with.
std::optional<std::filesystem::path> revealable_path(std::string_view path,
                                                     const std::vector<std::filesystem::path>& notes_folders);

}  // namespace tovrin::shell
