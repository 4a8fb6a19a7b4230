#pragma once
// What the shell says in its own messages, when the page cannot say it: a second start whose
// window already open on the notes folder cannot be reached, a window that stopped writing
// because another process took its folder, and a page that keeps dying. In the interface's language as the user chose
// it in the app (the folder's settings.json), else as the system's locale names it. The shell has no translations of
// its own beyond these messages.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::shell {

struct ShellMessage {
  // "en" or "ar".
  std::string language;
  std::string message;
  // The one button's word.
  std::string close;
  bool right_to_left = false;
};

// `locales` are the system's language names in order of preference ("ar_EG.UTF-8", "C", ...).
ShellMessage already_open_text(const std::filesystem::path& notes, std::span<const std::string_view> locales);
ShellMessage stopped_writing_text(const std::filesystem::path& notes, std::span<const std::string_view> locales);
// Its button loads the page again.
ShellMessage page_failed_text(const std::filesystem::path& notes, std::span<const std::string_view> locales);

// The system's language names in order of preference, as GLib reads them from the environment.
std::vector<std::string_view> system_locales();

}  // namespace tovrin::shell
