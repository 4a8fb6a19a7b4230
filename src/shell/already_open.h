#pragma once
// What a second start says when the window already open on the notes folder cannot be reached: in
// the interface's language as the user chose it in the app (the folder's settings.json), else as
// the system's locale names it. The shell has no translations of its own beyond this one message.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tovrin::shell {

struct AlreadyOpenText {
  // "en" or "ar".
  std::string language;
  std::string message;
  std::string close;
  bool right_to_left = false;
};

// `locales` are the system's language names in order of preference ("ar_EG.UTF-8", "C", ...).
AlreadyOpenText already_open_text(const std::filesystem::path& notes, std::span<const std::string_view> locales);

}  // namespace tovrin::shell
