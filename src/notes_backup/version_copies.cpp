/*
 * Keeps, lists, restores and renames whole-file copies of a note, with the folder itself as the
 * only record of them. create_version builds a name from prefix, date and a counter; list_versions
 * and rename_versions find the files again by prefix and suffix alone, so a change to the name
 * format must keep both ends. The date in the name comes from the caller's timestamp, while the
 * listing is ordered by the file's modified time. A missing folder means no versions, not an
 * error.
 */
#include "notes_backup/version_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/path_text.h"
#include "notes_backup/file_ops.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".backup";

// A version file of `prefix` by its name: valid UTF-8, the prefix's bytes first, ".backup" last.
bool is_version_name(std::string_view name, std::string_view prefix) {
  return base::is_valid_utf8(name) && name.starts_with(prefix) && name.size() >= kSuffix.size() &&
         name.ends_with(kSuffix);
}

// Every name in the folder, or the listing's error text.
std::expected<std::vector<std::string>, std::string> folder_names(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::unexpected(fmt::format("Failed to read backup directory: {}", reason(errno)));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end.
    // Without this reset an older error would be taken for a failed read.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      // Saved before closedir, which may change errno.
      int error = errno;
      ::closedir(dir);
      if (error != 0) return std::unexpected(fmt::format("Failed to read entry: {}", reason(error)));
      return names;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

// Works on the raw bytes: "/v" and "a.backup" give "/v/a.backup", and a folder that already ends
// in "/" gets no second one.
std::string joined_text(const fs::path& folder, const std::string& name) {
  std::string text = folder.native();
  if (!text.ends_with('/')) text += '/';
  return text + name;
}

}  // namespace

std::string version_date(std::int64_t timestamp_ms) {
  // Besides giving the fallback text, this keeps the divisions below on positive numbers, where
  // cutting off and rounding down agree.
  if (timestamp_ms <= 0) return "unknown-date";
  // Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
  std::int64_t z = timestamp_ms / 86'400'000 + 719'468;
  // Years are counted from March, so the leap day comes last and January and February need the
  // extra year added below. For 1709164800000, z is 739250, era 5, doe 8765, yoe 23, doy 365 and
  // mp 11, which gives 2024-02-29.
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

// Only the last dot counts: "note.v2.md" gives "note.v2", and ".md" stays ".md".
std::string file_stem(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

std::expected<fs::path, std::string> create_version(const fs::path& note, const fs::path& folder,
                                                    std::int64_t timestamp_ms, std::string_view prefix) {
  if (auto made = create_folders(folder); !made) {
    return std::unexpected(
        fmt::format("Failed to create backup directory: {}", platform::os_error_reason(made.error())));
  }
  std::string chosen_prefix(prefix);
  if (chosen_prefix.empty()) {
    chosen_prefix = file_stem(note.filename().native());
    // is_version_name accepts only valid UTF-8, so a copy named from other bytes would never be
    // listed or renamed.
    if (chosen_prefix.empty() || !base::is_valid_utf8(chosen_prefix)) return std::unexpected("Invalid note filename");
  }
  const auto date = version_date(timestamp_ms);
  fs::path chosen = folder / fmt::format("{}-{}.backup", chosen_prefix, date);
  // Takes the first free name: "n-2024-02-29.backup", then "n-2024-02-29.1.backup", and so on.
  for (std::int32_t n = 1; stat_following(chosen); ++n) {
    chosen = folder / fmt::format("{}-{}.{}.backup", chosen_prefix, date, n);
    // Leaves before ++n could overflow the signed counter.
    if (n == std::numeric_limits<std::int32_t>::max()) break;
  }
  if (auto copy = copy_file_keeping_time(note, chosen, CopyTarget::Replace); !copy) {
    return std::unexpected(fmt::format("Failed to create backup: {}", reason(copy.error())));
  }
  platform::remove_stale_temporaries(folder);
  return chosen;
}

std::expected<std::vector<VersionEntry>, std::string> list_versions(const fs::path& folder,
                                                                    std::string_view name_prefix) {
  std::vector<VersionEntry> out;
  if (!stat_following(folder)) return out;
  auto names = TOVRIN_TRY(folder_names(folder));
  std::vector<std::int64_t> times;
  for (const auto& name : names) {
    if (!is_version_name(name, name_prefix)) continue;
    auto path = joined_text(folder, name);
    auto st = stat_following(path);
    // A file that went away since the listing is skipped. So is a time before 1970, which would
    // turn into a huge number in the unsigned cast below.
    if (!st || st->st_mtim.tv_sec < 0) continue;
    // The name was checked already; this catches a folder path that is not valid UTF-8.
    if (!base::is_valid_utf8(path)) continue;
    // 1700000000 s and 250000000 ns give 1700000000250.
    const auto ms = static_cast<std::uint64_t>(st->st_mtim.tv_sec) * 1000 +
                    static_cast<std::uint64_t>(st->st_mtim.tv_nsec) / 1'000'000;
    out.push_back({std::move(path), ms});
  }
  std::stable_sort(out.begin(), out.end(), [](const VersionEntry& a, const VersionEntry& b) {
    return static_cast<std::int64_t>(a.modified_ms) > static_cast<std::int64_t>(b.modified_ms);
  });
  return out;
}

std::expected<void, std::string> restore_version(const fs::path& version, const fs::path& note) {
  auto failed = [](int error) { return std::unexpected(fmt::format("Failed to restore backup: {}", reason(error))); };
  if (auto copy = copy_file_keeping_time(version, note, CopyTarget::Replace); !copy) return failed(copy.error());
  platform::remove_stale_temporaries(note.parent_path());
  return {};
}

std::expected<std::uint32_t, std::string> rename_versions(const fs::path& folder, std::string_view old_prefix,
                                                          std::string_view new_prefix) {
  if (!stat_following(folder)) return 0u;
  // The whole listing first: a renamed file must not be met again (and renamed again) when the
  // new prefix begins with the old one.
  auto names = TOVRIN_TRY(folder_names(folder));
  std::uint32_t renamed = 0;
  for (const auto& name : names) {
    if (!is_version_name(name, old_prefix)) continue;
    // Only the leading bytes change: from "a" to "b", "a-2024-02-29.1.backup" becomes
    // "b-2024-02-29.1.backup", with date and counter kept.
    const auto new_name = fmt::format("{}{}", new_prefix, std::string_view(name).substr(old_prefix.size()));
    // A name that stays the same is renamed onto itself, which succeeds and destroys nothing.
    if (new_name == name) {
      ++renamed;
      continue;
    }
    const auto from = folder / name, to = folder / new_name;
    // Whatever the reason for a failure, the file keeps its old name and the loop goes on, so the
    // result may be lower than the number of matches.
    if (platform::rename_no_replace(from, to)) ++renamed;
  }
  return renamed;
}

}  // namespace tovrin::notes_backup
