#include "note_library/root_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/error_or.h"
#include "base/utf8.h"
#include "core/log.h"
#include "core/path_text.h"
#include "note_library/atomic_save.h"
#include "note_library/file_io.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"
#include "platform/os_error.h"

namespace tovrin::note_library {

namespace fs = std::filesystem;

namespace {

// Counts nesting and keeps nothing: the text is only checked, then stored as sent.
class DepthCheck : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::size_t depth_ = 0;
};

CommandResult answer_save_text(std::string_view content, std::string_view name, std::size_t cap) {
  TOVRIN_TRY(save_notes_root_json(name, content, cap));
  return json(nullptr);
}

CommandResult answer_save(const Args& args, std::string_view name, std::size_t cap) {
  auto content = TOVRIN_TRY(args.string("content"));
  return answer_save_text(content, name, cap);
}

CommandResult answer_read(std::string_view name) {
  auto text = TOVRIN_TRY(read_notes_root_file(name));
  if (!text) return json(nullptr);
  return json(std::move(*text));
}

// The file of `name` as this process last wrote it, so that a save need not read back its own
// work to tell whether what stands there is damaged.
struct WrittenFile {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};
  bool same(const struct stat& st) const {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size && st.st_mtim.tv_sec == changed.tv_sec &&
           st.st_mtim.tv_nsec == changed.tv_nsec;
  }
};

std::mutex written_mutex;
std::map<std::string, WrittenFile, std::less<>> written_files;

void remember_written(const fs::path& root, std::string_view name) {
  struct stat st {};
  if (::lstat((root / name).c_str(), &st) != 0) return;
  std::lock_guard lock(written_mutex);
  written_files[std::string(name)] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// "{name}.damaged-{UTC time}", with a count after it when that name is taken.
fs::path damaged_copy_name(const fs::path& root, std::string_view name, int attempt) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return root / (attempt == 0 ? fmt::format("{}.damaged-{}", name, stamp)
                              : fmt::format("{}.damaged-{}-{}", name, stamp, attempt + 1));
}

// A `name` in the notes folder that no longer reads as JSON (cut short, overwritten, bytes that are
// not UTF-8, or larger than a save may write), or that the page cannot use as it stands
// (`unusable`: written by a later version, records it had to rebuild), is the only record of what
// it held: it is kept beside it under a name of its own before a new one replaces it. A file this
// process wrote or kept aside last is passed over unread. Answers the copy's file name, if one was
// made.
std::optional<std::string> keep_damaged_copy(const fs::path& root, std::string_view name, std::size_t cap,
                                             bool unusable = false) {
  auto fd = platform::open_beneath(root, name, O_RDONLY | O_NOFOLLOW);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return std::nullopt;
  {
    std::lock_guard lock(written_mutex);
    auto it = written_files.find(name);
    if (it != written_files.end() && it->second.same(st)) return std::nullopt;
  }
  if (!unusable && static_cast<std::uint64_t>(st.st_size) <= cap) {
    auto text = platform::read_bounded(fd->get(), cap);
    if (!text || is_valid_json_text(*text)) return std::nullopt;
  }
  // A second name for the same file, so the save that follows replaces only the first; nothing is
  // copied and an existing name is never replaced.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path copy = damaged_copy_name(root, name, attempt);
    if (::link((root / name).c_str(), copy.c_str()) == 0) {
      // Kept once: the saves that follow pass it over as a file of this run's.
      remember_written(root, name);
      auto copy_name = path_to_text(copy.filename());
      log_diagnostic(fmt::format("{} could not be used as it stands; it is kept as {}", name, copy_name));
      return copy_name;
    }
    if (errno != EEXIST) break;
  }
  log_diagnostic(
      fmt::format("{} could not be read and no copy of it could be kept: {}", name, platform::last_os_error_reason()));
  return std::nullopt;
}

}  // namespace

bool is_valid_json_text(std::string_view text) {
  // The parser would pass over a byte-order mark; only white space may surround the value.
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  DepthCheck check;
  // Strict: nothing but white space may follow the value. The parser reports overflowing numbers
  // and lone surrogate escapes as errors.
  return json::sax_parse(text.begin(), text.end(), &check, nlohmann::detail::input_format_t::json, true, false);
}

std::expected<std::optional<std::string>, std::string> read_notes_root_file(std::string_view name) {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto text = read_text_beneath(root, name, std::numeric_limits<std::size_t>::max());
  if (text) return std::optional<std::string>(std::move(*text));
  if (text.error().not_found()) return std::optional<std::string>();
  return std::unexpected(fmt::format("Failed to read {}: {}", name, text.error().reason()));
}

std::expected<void, std::string> save_notes_root_json(std::string_view name, std::string_view content,
                                                      std::size_t cap) {
  // The size check comes first, so an oversized text is refused without parsing it.
  if (content.size() > cap) return std::unexpected(fmt::format("{} is too large.", name));
  if (!is_valid_json_text(content)) return std::unexpected(fmt::format("{} is not valid JSON.", name));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  if (auto made = create_folders(root); !made) return std::unexpected("Failed to create directory: " + made.error());
  keep_damaged_copy(root, name, cap);
  auto written = write_file_atomically(root / name, content);
  if (written) remember_written(root, name);
  return written;
}

CommandResult read_settings_file(const Args&, CommandContext&) { return answer_read("settings.json"); }
// library.json with bytes that are not UTF-8 (a name cut inside a character) is read with those
// bytes as U+FFFD, so that one bad byte does not cost the library's ids; the file as it was is kept
// aside by keep_library_index_copy before the first save replaces it.
CommandResult read_library_index(const Args&, CommandContext&) {
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto bytes = platform::read_bounded_beneath(root, "library.json", std::numeric_limits<std::size_t>::max());
  if (bytes) return json(base::lossy_utf8(*bytes));
  if (bytes.error().not_found()) return json(nullptr);
  return std::unexpected(fmt::format("Failed to read library.json: {}", bytes.error().reason()));
}

CommandResult keep_library_index_copy(const Args& args, CommandContext&) {
  const bool unusable = TOVRIN_TRY(args.boolean("unusable"));
  auto root = TOVRIN_TRY(notes_folder::notes_folder());
  auto copy = keep_damaged_copy(root, "library.json", kLibraryCap, unusable);
  if (!copy) return json(nullptr);
  return json(std::move(*copy));
}
CommandResult save_settings_file(const Args& args, CommandContext&) {
  return answer_save(args, "settings.json", kSettingsCap);
}
CommandResult save_library_index(const Args& args, CommandContext&) {
  return answer_save(args, "library.json", kLibraryCap);
}

// library.json as the request's own bytes, with no JSON around them, as the page's writer sends
// it.
CommandResult save_library_index_bytes(const Args&, CommandContext& ctx) {
  const auto& raw = ctx.request.raw;
  if (!raw) return std::unexpected(std::string("library.json didn't arrive."));
  const std::string_view content(reinterpret_cast<const char*>(raw->bytes.data()), raw->bytes.size());
  return answer_save_text(content, "library.json", kLibraryCap);
}

}  // namespace tovrin::note_library
