#include "notes_backup/daily_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/path_text.h"
#include "notes_backup/file_ops.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

constexpr const char* kQuickNotes = ".quick-notes";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void walk(const fs::path& root, const fs::path& relative, std::vector<fs::path>& out) {
  const bool at_root = relative.empty();
  auto entries = list_folder(relative.empty() ? root : root / relative);
  if (!entries) return;
  for (const auto& entry : *entries) {
    const std::string name = base::lossy_utf8(entry.name);
    if (entry.kind == EntryKind::Link) continue;
    if (entry.kind == EntryKind::Folder) {
      if (name.starts_with('.') && !(at_root && name == kQuickNotes)) continue;
      walk(root, relative / entry.name, out);
      continue;
    }
    // Pipes, sockets and devices are not note files.
    if (entry.kind != EntryKind::File) continue;
    if (name.starts_with('.')) continue;
    if (has_md_extension(name) || (at_root && (name == "settings.json" || name == "library.json"))) {
      out.push_back(relative / entry.name);
    }
  }
}

std::uint64_t now_millis() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Replaces the summary whole: a temporary sibling renamed into place, so a listing never reads
// half of it and an older day's file is never written through.
std::expected<void, std::string> write_summary(const fs::path& day_folder, const BackupInfo& info) {
  auto target = day_folder / kSummaryFile;
  auto fail = [](int error) {
    return std::unexpected(fmt::format("Could not write the backup summary: {}", reason(error)));
  };
  if (auto made = create_folders(day_folder); !made) return fail(made.error().value());
  if (auto written = platform::replace_file(target, written_form(info), {.purpose = "summary", .mode = 0644});
      !written) {
    return fail(written.error().error);
  }
  return {};
}

std::expected<void, std::string> back_up_images(const fs::path& documents_notes, const fs::path& backups,
                                                std::uint64_t& copied) {
  // A link in place of the images folder is not followed: its files are not ours to back up.
  if (auto assets = stat_own(documents_notes / ".assets"); !assets || !S_ISDIR(assets->st_mode)) return {};
  auto entries = list_folder(documents_notes / ".assets");
  if (!entries) return {};
  std::optional<platform::UniqueFd> pool;
  for (const auto& entry : *entries) {
    if (entry.kind != EntryKind::File) continue;
    if (!pool) {
      auto opened = platform::open_folder_beneath(backups, kImagesPool, true);
      if (!opened) {
        return std::unexpected(
            fmt::format("Could not create {}: {}", path_to_text(backups / kImagesPool), reason(opened.error())));
      }
      pool = std::move(*opened);
    }
    const auto target = platform::descriptor_path(*pool) / entry.name;
    // Image names are content names: a name already in the pool is that image. The copy is
    // linked into place whole, so a cut-short copy never stands under the name.
    if (stat_own(target)) continue;
    auto copy =
        copy_file_keeping_time(documents_notes / ".assets" / entry.name, target, CopyTarget::CreateNew, Flush::Later);
    if (!copy && copy.error() == EEXIST) continue;
    if (!copy) return std::unexpected(fmt::format("Could not copy an image: {}", reason(copy.error())));
    ++copied;
  }
  return {};
}

void count(FileOutcome outcome, std::uint64_t& copied, std::uint64_t& linked) {
  if (outcome == FileOutcome::Copied) ++copied;
  if (outcome == FileOutcome::Linked) ++linked;
}

}  // namespace

json to_json(const BackupInfo& info) {
  json out = json::object();
  out["name"] = info.name;
  out["noteFiles"] = info.note_files;
  out["savedAt"] = info.saved_at;
  return out;
}

std::string written_form(const BackupInfo& info) {
  return to_json(info).dump(-1, ' ', false, json::error_handler_t::replace);
}

json to_json(const BackupOutcome& outcome) {
  json out = json::object();
  if (const auto* saved = std::get_if<BackupSaved>(&outcome)) {
    out["status"] = "saved";
    out["name"] = saved->name;
    out["noteFiles"] = saved->note_files;
    out["copied"] = saved->copied;
    out["linked"] = saved->linked;
  } else {
    out["status"] = "skipped";
    out["reason"] = std::get<BackupSkipped>(outcome) == BackupSkipped::Empty ? "empty" : "missing";
  }
  return out;
}

std::expected<fs::path, std::string> daily_backups_folder() {
  auto local = platform::local_app_data_folder();
  if (!local) return std::unexpected(kNoAppDataFolder);
  return *local / "Tovrin" / "Backups";
}

std::string unfinished_mark(std::string_view day) { return ".unfinished-" + std::string(day); }

bool is_backup_day_name(std::string_view name) {
  if (name.size() != 10) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == 4 || i == 7) {
      if (name[i] != '-') return false;
    } else if (!is_digit(name[i])) {
      return false;
    }
  }
  return true;
}

bool has_md_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot != 3) return false;
  return (name[dot + 1] | 0x20) == 'm' && (name[dot + 2] | 0x20) == 'd';
}

std::vector<fs::path> collect_backup_files(const fs::path& root) {
  std::vector<fs::path> out;
  walk(root, {}, out);
  return out;
}

std::vector<std::string> list_backup_days(const fs::path& backups) {
  std::vector<std::string> days;
  auto entries = list_folder(backups);
  if (!entries) return days;
  for (const auto& entry : *entries) {
    if (entry.kind == EntryKind::Folder && is_backup_day_name(base::lossy_utf8(entry.name))) days.push_back(entry.name);
  }
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}

std::optional<std::string> previous_backup_day(const std::vector<std::string>& days, std::string_view today) {
  for (const auto& day : days) {
    if (day < today) return day;
  }
  return std::nullopt;
}

std::expected<FileOutcome, std::string> back_up_file(const fs::path& source, const fs::path& destination,
                                                     const std::optional<fs::path>& previous) {
  auto src = stat_following(source);
  if (!src) return std::unexpected(fmt::format("Could not read {}: {}", path_to_text(source), reason(src.error())));

  auto dst = stat_own(destination);
  const bool present = dst.has_value();
  if (dst) {
    if (S_ISREG(dst->st_mode) && same_size_and_time(*dst, *src)) return FileOutcome::Kept;
    if (S_ISDIR(dst->st_mode)) {
      return std::unexpected(fmt::format("Could not replace {}: {}", path_to_text(destination), reason(EISDIR)));
    }
  }

  const auto parent = destination.parent_path();
  if (!parent.empty()) {
    if (auto made = create_folders(parent); !made) {
      return std::unexpected(
          fmt::format("Could not create {}: {}", path_to_text(parent), platform::os_error_reason(made.error())));
    }
  }

  // Whatever stands at the destination is replaced whole by a rename, never written into: it may
  // be a hard link shared with an older day.
  if (previous) {
    auto old = stat_following(*previous);
    if (old && same_size_and_time(*old, *src)) {
      // A new name is made whole by link(2) itself; an existing one goes through a temporary name.
      if (!present && ::link(previous->c_str(), destination.c_str()) == 0) return FileOutcome::Linked;
      const auto temporary = temporary_sibling(destination, "link");
      if (present && ::link(previous->c_str(), temporary.c_str()) == 0 &&
          place_file(temporary, destination, CopyTarget::Replace)) {
        return FileOutcome::Linked;
      }
    }
  }

  if (auto copy = copy_file_keeping_time(source, destination, CopyTarget::Replace, Flush::Later); !copy) {
    return std::unexpected(fmt::format("Could not copy {}: {}", path_to_text(source), reason(copy.error())));
  }
  return FileOutcome::Copied;
}

std::expected<BackupOutcome, std::string> run_daily_backup(const fs::path& notes, const fs::path& documents_notes,
                                                           const fs::path& backups, std::string_view today) {
  if (!is_backup_day_name(today)) return std::unexpected("Invalid backup day");

  const auto files = collect_backup_files(notes);
  const auto note_files = static_cast<std::uint64_t>(std::count_if(files.begin(), files.end(), has_md_extension));
  std::error_code ec;
  const bool notes_present = fs::is_directory(notes, ec);
  if (note_files == 0 || !notes_present) {
    return BackupOutcome{notes_present ? BackupSkipped::Empty : BackupSkipped::Missing};
  }

  auto held = TOVRIN_TRY(lock_backups_folder(backups));
  // The day's folder is ours: a link in its place is refused, not written through. Its summary of
  // an earlier run stays until the new one replaces it: every file in the folder is whole, so a
  // refresh that fails half-way leaves a day that still restores.
  const auto day_folder = backups / std::string(today);
  const auto mark = backups / unfinished_mark(today);
  if (!stat_own(day_folder)) {
    platform::UniqueFd made(::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid())
      return std::unexpected(fmt::format("Could not create {}: {}", path_to_text(mark), reason(errno)));
  }
  auto day = platform::open_folder_beneath(backups, std::string(today), true);
  if (!day) {
    return std::unexpected(
        fmt::format("Could not create {}: {}", path_to_text(backups / std::string(today)), reason(day.error())));
  }
  const auto previous_day = previous_backup_day(list_backup_days(backups), today);
  std::optional<fs::path> previous_folder;
  if (previous_day) previous_folder = backups / *previous_day;

  std::uint64_t copied = 0, linked = 0;
  for (const auto& relative : files) {
    std::optional<fs::path> previous;
    if (previous_folder) previous = *previous_folder / relative;
    auto outcome = TOVRIN_TRY(back_up_file(notes / relative, day_folder / relative, previous));
    count(outcome, copied, linked);
  }

  const fs::path reminders = fs::path(".reminders") / "reminders.json";
  // Only the reminders file that is ours: neither the folder nor the file may be a link.
  auto reminders_folder = platform::open_folder_beneath(documents_notes, ".reminders", false);
  const auto reminders_file =
      reminders_folder ? platform::descriptor_path(*reminders_folder) / "reminders.json" : fs::path();
  if (auto st = reminders_folder ? stat_own(reminders_file) : std::unexpected(ENOENT); st && S_ISREG(st->st_mode)) {
    std::optional<fs::path> previous;
    if (previous_folder) previous = *previous_folder / reminders;
    auto outcome = TOVRIN_TRY(back_up_file(reminders_file, day_folder / reminders, previous));
    count(outcome, copied, linked);
  }

  TOVRIN_TRY(back_up_images(documents_notes, backups, copied));

  // Every copy reaches the disk before the summary says the day is complete: one flush of the
  // file system instead of one per file.
  platform::UniqueFd day_contents(::open(platform::descriptor_path(*day).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!day_contents.valid() || ::syncfs(day_contents.get()) != 0) {
    return std::unexpected(fmt::format("Could not write the backup summary: {}", reason(errno)));
  }
  TOVRIN_TRY(write_summary(day_folder, {std::string(today), note_files, now_millis()}));
  ::unlink(mark.c_str());

  // What a backup cut short left a day ago, in every folder this one wrote into.
  std::set<fs::path> written_folders = {day_folder, day_folder / ".reminders"};
  for (const auto& relative : files) written_folders.insert((day_folder / relative).parent_path());
  for (const auto& folder : written_folders) platform::remove_stale_temporaries(folder);
  platform::remove_stale_temporaries(backups / kImagesPool);

  // The backup just made is never among those removed: with day folders from a clock that was
  // later set back, it would otherwise be deleted while the answer says it was saved.
  const auto days = list_backup_days(backups);
  for (std::size_t i = kDaysKept; i < days.size(); ++i) {
    if (days[i] == today) continue;
    std::error_code ignored;
    fs::remove_all(backups / days[i], ignored);
    ::unlink((backups / unfinished_mark(days[i])).c_str());
  }
  return BackupOutcome{BackupSaved{std::string(today), note_files, copied, linked}};
}

}  // namespace tovrin::notes_backup
