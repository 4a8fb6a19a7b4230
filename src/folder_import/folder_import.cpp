/*
 * Lists the Markdown and text files of a folder the user picks, then reads them one at a time on
 * request. Picking resolves the folder to its canonical path, walks it within fixed limits and
 * records the root in the shared ImportFolders state. Reading accepts only a root recorded there,
 * so a pick has to come first. The walk passes over links, and the read resolves its path anew and
 * checks it against the root, because the folder may change between the two calls.
 */
#include "folder_import/folder_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/error_or.h"
#include "core/app_state.h"
#include "core/host.h"
#include "core/path_text.h"
#include "folder_import/import_folders.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace tovrin::folder_import {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNotInside = "That file isn't inside the chosen folder.";

struct Entry {
  std::string name;  // as the system gives it
  std::string key;   // lower-cased text, the sort key
};

// The root locale keeps the sort order independent of the user's language; Turkish rules, for one,
// would lower "I" to a dotless letter.
std::string unicode_lower(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Past kMaxSkipped an item is still counted but no longer named, so skipped_count may exceed the
// length of the skipped list.
void pass_over(FolderListing& listing, std::string relative, const char* reason) {
  ++listing.skipped_count;
  if (listing.skipped.size() < kMaxSkipped) listing.skipped.push_back({std::move(relative), reason});
}

// The unpaired-surrogate rule of the other platforms becomes: bytes that are not UTF-8 become U+FFFD.
std::vector<Entry> read_entries(const fs::path& folder, bool& opened) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  // Tells a folder that could not be opened from an empty one, since both give no entries.
  opened = dir != nullptr;
  if (!dir) return entries;
  while (true) {
    errno = 0;
    dirent* e = ::readdir(dir);
    if (!e) break;  // the end, or an entry the system failed to deliver: left out
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), unicode_lower(base::lossy_utf8(name))});
  }
  ::closedir(dir);
  // readdir promises no order. The lower-cased key puts "a.md" before "B.md", and names with equal
  // keys, such as "A.md" and "a.md", stay in the order they were read.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return entries;
}

// White_Space characters, for deciding whether a title holds anything.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Empty text counts as blank too.
bool is_blank(const std::string& text) {
  auto u = icu::UnicodeString::fromUTF8(text);
  for (int32_t i = 0; i < u.length();) {
    UChar32 c = u.char32At(i);
    if (!is_white_space(static_cast<char32_t>(c))) return false;
    // A code point beyond U+FFFF takes two UTF-16 units, so the step is one or two.
    i += U16_LENGTH(c);
  }
  return true;
}

// realpath follows every link and fails for a path that does not exist. With a null buffer it
// allocates the result with malloc, hence the free as deleter. `error` is written only on failure.
std::optional<std::string> canonical(const std::string& path, int& error) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) {
    error = errno;
    return std::nullopt;
  }
  return std::string(resolved.get());
}

}  // namespace

bool is_importable_text_name(std::string_view name) {
  auto dot = name.rfind('.');
  // A dot in first place begins a hidden name, not an extension: ".md" is refused, while
  // "Notes.MD" and ".notes.md" pass.
  if (dot == std::string_view::npos || dot == 0) return false;
  auto extension = name.substr(dot + 1);
  return equals_ascii_nocase(extension, "md") || equals_ascii_nocase(extension, "txt") ||
         equals_ascii_nocase(extension, "markdown");
}

json to_json(const FolderListing& listing) {
  json files = json::array(), skipped = json::array();
  for (const auto& f : listing.files) files.push_back(json{{"relativePath", f.relative_path}, {"size", f.size}});
  for (const auto& s : listing.skipped)
    skipped.push_back(json{{"relativePath", s.relative_path}, {"reason", s.reason}});
  return json{{"root", listing.root},          {"rootName", listing.root_name}, {"files", std::move(files)},
              {"folders", listing.folders},    {"skipped", std::move(skipped)}, {"skippedCount", listing.skipped_count},
              {"truncated", listing.truncated}};
}

// Walks depth first, listing a folder's own files before anything from its sub-folders. `relative`
// is the path shown to the page, empty for the root, which has depth 0. Files in a folder at depth
// kMaxDepth are still listed, but its sub-folders are passed over as "deep".
void scan_import_directory(FolderListing& listing, const fs::path& folder, const std::string& relative,
                           std::size_t depth) {
  bool opened = false;
  auto entries = read_entries(folder, opened);
  if (!opened) {
    pass_over(listing, relative, "unreadable");
    return;
  }
  struct Waiting {
    fs::path path;
    std::string relative;
  };
  std::vector<Waiting> subfolders;
  for (const auto& entry : entries) {
    const std::string text_name = base::lossy_utf8(entry.name);
    std::string item = relative.empty() ? text_name : fmt::format("{}/{}", relative, text_name);
    // Built from the raw name, because the text form may hold U+FFFD in place of bytes the system
    // needs to find the entry.
    const auto path = folder / entry.name;
    struct stat st {};
    // lstat reports a link as itself. Following it could lead out of the folder, or back to a
    // parent and round in a loop.
    if (::lstat(path.c_str(), &st) != 0) continue;  // gone since the listing: not delivered
    if (S_ISLNK(st.st_mode)) {
      pass_over(listing, std::move(item), "link");
    } else if (S_ISDIR(st.st_mode)) {
      if (text_name.starts_with('.') || text_name.starts_with('$') || equals_ascii_nocase(text_name, "node_modules")) {
        pass_over(listing, std::move(item), "hidden");
      } else if (depth < kMaxDepth) {
        subfolders.push_back({path, std::move(item)});
      } else {
        pass_over(listing, std::move(item), "deep");
      }
    } else if (!is_importable_text_name(text_name)) {
      pass_over(listing, std::move(item), "type");
    } else if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
      pass_over(listing, std::move(item), "tooLarge");
    } else {
      // Tested only when one more importable file turns up, so a folder with exactly kMaxFiles of
      // them is not marked truncated.
      if (listing.files.size() >= kMaxFiles) {
        listing.truncated = true;
        return;
      }
      listing.files.push_back({std::move(item), static_cast<std::uint64_t>(st.st_size)});
    }
  }
  // The listing of this folder is closed before any sub-folder is opened.
  for (auto& sub : subfolders) {
    // Set by a deeper call, the flag ends the walk at every level above it as well.
    if (listing.truncated) return;
    // Beyond kMaxFolders a sub-folder is left out of this list but still scanned, so its files
    // appear all the same.
    if (listing.folders.size() < kMaxFolders) listing.folders.push_back(sub.relative);
    scan_import_directory(listing, sub.path, sub.relative, depth + 1);
  }
}

std::expected<FolderListing, std::string> list_import_folder(const fs::path& picked) {
  int error = 0;
  auto root = canonical(picked.native(), error);
  if (!root) return std::unexpected("Couldn't open the folder: " + platform::os_error_reason(error));
  struct stat st {};
  // realpath succeeds for a plain file too, so the kind is checked separately.
  if (::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(std::string("Choose a folder."));
  FolderListing listing;
  scan_import_directory(listing, *root, "", 0);
  listing.root = base::lossy_utf8(*root);
  auto name = fs::path(*root).filename().native();
  // The path "/" has no last component, so the whole path serves as its name.
  listing.root_name = name.empty() ? listing.root : base::lossy_utf8(name);
  return listing;
}

std::expected<std::string, std::string> read_import_text(std::string_view root, std::string_view relative) {
  std::string joined_relative;
  std::size_t start = 0;
  // The `<=` gives a trailing separator or an empty text one more round, whose empty part is
  // refused: "", "/a", "a/" and "a//b" all fail, as does any ".." part. Both separators split, so
  // "a\b.md" is joined again as "a/b.md".
  while (start <= relative.size()) {
    auto end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    auto part = relative.substr(start, end - start);
    if (part.empty() || part == "..") return std::unexpected(std::string(kNotInside));
    if (!joined_relative.empty()) joined_relative += '/';
    joined_relative += part;
    start = end + 1;
  }
  int error = 0;
  // The system's calls would end the path at a NUL and look at another file.
  if (joined_relative.find('\0') != std::string::npos) {
    return std::unexpected("Couldn't read the file: " + platform::os_error_reason(EINVAL));
  }
  auto file = canonical(std::string(root) + "/" + joined_relative, error);
  if (!file) return std::unexpected("Couldn't read the file: " + platform::os_error_reason(error));
  // A link inside the chosen folder may lead out of it.
  if (!platform::is_inside(*file, root)) return std::unexpected(std::string(kNotInside));
  auto last_part =
      joined_relative.substr(joined_relative.rfind('/') == std::string::npos ? 0 : joined_relative.rfind('/') + 1);
  if (!is_importable_text_name(last_part)) {
    return std::unexpected(std::string("Only .md and .txt files are imported from a folder."));
  }
  // Bounded however the file grows meanwhile, and never waiting on a pipe listed among the files.
  auto bytes = platform::read_bounded(fs::path(*file), kMaxFileBytes);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::Kind::TooLarge) {
      return std::unexpected(std::string("This file is larger than 20 MB."));
    }
    return std::unexpected("Couldn't read the file: " + bytes.error().reason());
  }
  std::string text = base::lossy_utf8(*bytes);
  // A byte order mark is well-formed UTF-8 and survives the conversion, so it is removed here to
  // keep an invisible character from opening the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

CommandResult pick_import_folder(const Args& args, CommandContext& ctx) {
  auto title = TOVRIN_TRY(args.optional_string("title"));
  std::optional<std::string> shown_title;
  // A blank title is handed to the picker as no title at all.
  if (title && !is_blank(*title)) shown_title = *title;
  auto picked = ctx.host.pick_folder(shown_title);
  // Cancelling is a successful answer of null, not an error.
  if (!picked) return json(nullptr);
  auto listing = TOVRIN_TRY(list_import_folder(*picked));
  {
    // Taken only after the picker and the walk are done, so neither holds up other users of the
    // state. The root is stored in the same text form the listing answers, because
    // read_import_file looks up the text it is sent; a folder whose listing failed is never
    // recorded.
    std::lock_guard lock(ctx.state.get<ImportFolders>().mutex);
    ctx.state.get<ImportFolders>().folders.insert(fs::path(listing.root));
  }
  return to_json(listing);
}

CommandResult read_import_file(const Args& args, CommandContext& ctx) {
  auto root = TOVRIN_TRY(args.string("root"));
  auto relative = TOVRIN_TRY(args.string("relativePath"));
  {
    // The lock covers the lookup alone and is released before the file is read.
    std::lock_guard lock(ctx.state.get<ImportFolders>().mutex);
    if (!ctx.state.get<ImportFolders>().folders.contains(fs::path(root))) {
      return std::unexpected(std::string("This folder wasn't chosen for import."));
    }
  }
  auto text = TOVRIN_TRY(read_import_text(root, relative));
  return json(std::move(text));
}

}  // namespace tovrin::folder_import
