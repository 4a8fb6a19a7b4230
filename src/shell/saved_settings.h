#pragma once
// What the shell reads, before the page runs, of the preferences the page keeps in the notes
// folder's settings.json (its "app" object): the language a second start speaks in and the theme
// the window is first drawn in. The page's own storage holds them; the file is its copy.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tovrin::shell {

// The text the file gives `key` in "app" when it is one of `allowed`; empty where the file is
// missing, damaged or larger than a preferences file, or gives nothing allowed.
std::string saved_app_choice(const std::filesystem::path& notes, std::string_view key,
                             std::initializer_list<std::string_view> allowed);

}  // namespace tovrin::shell
