#include "reminders/reminder_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <future>
#include <limits>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/app_state.h"
#include "core/args.h"
#include "core/dispatcher.h"
#include "notes_folder/notes_folder.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"
#include "reminders/reminder_file_lock.h"
#include "reminders/reminder_json.h"
#include "reminders/reminder_validation.h"

namespace tovrin::reminders {

namespace fs = std::filesystem;

namespace {

using Fail = std::unexpected<std::string>;

std::string reason() { return platform::last_os_error_reason(); }

// The process-wide lock. A holder that leaves by an exception poisons it, as a panic would.
class StoreLock {
 public:
  explicit StoreLock(ReminderFileLock& lock)
      : lock_(lock), guard_(lock.mutex), exceptions_(std::uncaught_exceptions()) {}
  ~StoreLock() {
    if (std::uncaught_exceptions() > exceptions_) lock_.poisoned = true;
  }
  bool poisoned() const { return lock_.poisoned; }

 private:
  ReminderFileLock& lock_;
  std::lock_guard<std::mutex> guard_;
  int exceptions_;
};

bool is_present(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

fs::path with_suffix(const fs::path& main, const std::string& suffix) {
  fs::path p = main;
  p += suffix;
  return p;
}

// Nanoseconds since 1970, or 0 for a clock set before it.
std::string save_stamp() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec < 0) return "0";
  unsigned __int128 ns =
      static_cast<unsigned __int128>(now.tv_sec) * 1'000'000'000u + static_cast<unsigned>(now.tv_nsec);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(ns % 10)));
    ns /= 10;
  } while (ns != 0);
  return digits;
}

ReminderCollection default_collection() { return ReminderCollection{}; }

fs::path inside_temp(const fs::path& beside, std::string_view purpose) {
  return beside.parent_path() / platform::temporary_name(beside.filename().native(), purpose);
}

}  // namespace

std::expected<ReminderFilePaths, std::string> reminder_file_paths() {
  auto notes = notes_folder::known_documents_notes_folder();
  if (!notes) return Fail(notes.error());
  fs::path main = *notes / ".reminders" / "reminders.json";
  return ReminderFilePaths{*notes, main, with_suffix(main, ".bak")};
}

std::expected<ReminderCollection, std::string> read_reminder_file(const fs::path& notes, const fs::path& path) {
  // Bounded and of regular files only: a pipe or a device in the file's place answers at once
  // instead of holding the serial thread. A link leading out of the notes folder is not followed.
  auto bytes = platform::read_bounded_beneath(notes, path.lexically_relative(notes).native(), kMaxReminderFileBytes);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::Kind::TooLarge) return Fail("Reminder file is too large");
    return Fail("Could not read reminder file: " + bytes.error().reason());
  }
  auto collection = json_from_slice_reminder_collection(*bytes);
  if (!collection) return Fail("Reminder file is damaged: " + collection.error());
  if (auto valid = validate_reminder_collection(*collection); !valid) return Fail(valid.error());
  return collection;
}

std::expected<ReminderLoadResult, std::string> read_reminder_collection() {
  auto paths = reminder_file_paths();
  if (!paths) return Fail(paths.error());
  if (!is_present(paths->main) && !is_present(paths->backup)) return ReminderLoadResult{default_collection(), false};
  auto main = read_reminder_file(paths->notes, paths->main);
  if (main) return ReminderLoadResult{std::move(*main), false};
  auto backup = read_reminder_file(paths->notes, paths->backup);
  if (backup) return ReminderLoadResult{std::move(*backup), true};
  return Fail(main.error() + "; no readable backup is available");
}

namespace {

// A save's temporary file beside the main file, written while the new bytes are encoded: each
// piece goes to it at once and starts on its way to the disk, so that the disk works while the
// rest is encoded; the fsync before the commit still waits for every byte. The first failure is
// kept as its message. Removed unless committed.
class TemporaryReminderFile {
 public:
  explicit TemporaryReminderFile(const fs::path& main_path) {
    auto begun = platform::FileReplacement::begin(main_path);
    if (begun) file_.emplace(std::move(*begun));
    else error_ = "Could not create temporary reminder file: " + begun.error().reason();
  }

  void append(std::string_view piece) {
    if (!error_.empty()) return;
    if (auto written = file_->write(piece); !written) {
      error_ = "Could not write reminders: " + written.error().reason();
      return;
    }
    // Only a start: a failure here shows again in the fsync, which reports it.
    ::sync_file_range(file_->fd(), static_cast<off_t>(written_), static_cast<off_t>(piece.size()),
                      SYNC_FILE_RANGE_WRITE);
    written_ += piece.size();
  }

  // Writes what of `bytes` the pieces did not hold, then flushes the file to the disk.
  std::expected<void, std::string> finish(std::string_view bytes) {
    if (error_.empty()) {
      if (auto written = file_->write(bytes.substr(written_)); !written) {
        error_ = "Could not write reminders: " + written.error().reason();
      }
    }
    if (error_.empty()) {
      if (auto flushed = file_->flush(); !flushed) error_ = "Could not flush reminders: " + flushed.error().reason();
    }
    if (!error_.empty()) return Fail(error_);
    return {};
  }

  // Puts the file in place of the main file; removed instead when this is never called.
  std::expected<void, std::string> commit() {
    if (auto put = file_->commit(); !put) return Fail("Could not commit reminders: " + put.error().reason());
    return {};
  }

 private:
  std::optional<platform::FileReplacement> file_;
  std::string error_;
  std::size_t written_ = 0;
};

// Puts the flushed temporary file in place of the main file; the old main file becomes the
// backup copy or, when `recovered`, the damaged copy.
std::expected<void, std::string> commit_reminder_file(const fs::path& main_path, const fs::path& backup_path,
                                                      bool recovered, TemporaryReminderFile& temp) {
  const std::string stamp = save_stamp();
  // The current file gets its second name (the backup copy, or the damaged file's) by a hard
  // link, so "reminders.json" is never absent, even when the process ends between two steps; the
  // rename below then replaces it whole. File systems without hard links move it instead.
  const bool linkable = [&] {
    if (!is_present(main_path)) return true;
    const fs::path second =
        recovered ? with_suffix(main_path, "." + stamp + ".corrupt") : inside_temp(main_path, "backup");
    if (::link(main_path.c_str(), second.c_str()) != 0) return false;
    if (!recovered && ::rename(second.c_str(), backup_path.c_str()) != 0) {
      ::unlink(second.c_str());
      return false;
    }
    // When the backup copy already is this file (a save that ended before its last rename made
    // it so), the rename leaves both names in place: the second name must not stay behind.
    if (!recovered) ::unlink(second.c_str());
    return true;
  }();
  if (!linkable && recovered && is_present(main_path)) {
    // The backup copy holds what the load recovered; keep it, and keep the damaged file aside.
    fs::path damaged = with_suffix(main_path, "." + stamp + ".corrupt");
    if (::rename(main_path.c_str(), damaged.c_str()) != 0) {
      return Fail("Could not preserve damaged reminder file: " + reason());
    }
  } else if (!linkable && is_present(main_path)) {
    if (is_present(backup_path) && ::unlink(backup_path.c_str()) != 0) {
      return Fail("Could not rotate reminder backup: " + reason());
    }
    if (::rename(main_path.c_str(), backup_path.c_str()) != 0) return Fail("Could not back up reminders: " + reason());
  }

  if (auto put = temp.commit(); !put) {
    if (is_present(backup_path) && !is_present(main_path)) {
      std::error_code ignored;
      fs::copy_file(backup_path, main_path, fs::copy_options::overwrite_existing, ignored);
    }
    return put;
  }
  platform::remove_stale_temporaries(main_path.parent_path());
  return {};
}

}  // namespace

std::expected<ReminderLoadResult, std::string> load_reminders(ReminderFileLock& lock) {
  StoreLock held(lock);
  if (held.poisoned()) return Fail("Reminder storage lock failed");
  return read_reminder_collection();
}

std::expected<ReminderCollection, std::string> save_reminders(ReminderFileLock& lock, std::uint64_t expected_revision,
                                                              std::vector<ReminderRecord> reminders,
                                                              ReminderSettings settings) {
  StoreLock held(lock);
  if (held.poisoned()) return Fail("Reminder storage lock failed");
  auto paths = reminder_file_paths();
  if (!paths) return Fail(paths.error());
  fs::path folder = paths->main.parent_path();
  if (folder.empty()) return Fail("Invalid reminder path");
  // The folder is ours: a link in its place is refused, so nothing is written where it leads.
  // Every write below goes into the folder opened here.
  auto opened = platform::open_folder_beneath(paths->notes, folder.lexically_relative(paths->notes), true);
  if (!opened) return Fail("Could not create reminder folder: " + platform::os_error_reason(opened.error()));
  const fs::path inside = platform::descriptor_path(*opened);
  const fs::path main_path = inside / paths->main.filename();
  const fs::path backup_path = inside / paths->backup.filename();

  fs::path lock_path = with_suffix(main_path, ".lock");
  platform::UniqueFd lock_file(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (lock_file.get() < 0) return Fail("Could not open reminder lock: " + reason());
  // Another Tovrin process saving into the same folder holds it; wait as long as it takes.
  while (::flock(lock_file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Fail("Could not lock reminder storage: " + reason());
  }
  // What a save cut short left here a day ago goes, whether or not this save goes through.
  platform::remove_stale_temporaries(inside);

  ReminderCollection next;
  next.schema_version = 1;
  next.revision = expected_revision + 1;  // refused below at the highest revision, where this wraps
  next.reminders = std::move(reminders);
  next.settings = settings;
  // The new list is validated on a thread of its own while this one checks the stored file and
  // encodes the new one into a temporary file; nothing is committed before both checks have
  // passed, and a failure removes that file. Where no thread can be started the validation runs
  // when its answer is asked for. Every return below waits for it, since it reads `next`.
  auto validated =
      std::async(std::launch::async | std::launch::deferred, [&next] { return validate_reminder_collection(next); });

  // The file holding exactly what this process wrote last holds that revision; parsing and
  // checking it again would only say so.
  std::uint64_t stored_revision = 0;
  bool recovered = false;
  auto unchanged = [&] {
    return lock.last_written &&
           platform::holds_exactly_beneath(paths->notes, paths->main.lexically_relative(paths->notes).native(),
                                           lock.last_written->bytes);
  };
  if (unchanged()) {
    stored_revision = lock.last_written->revision;
  } else {
    auto stored = read_reminder_collection();
    if (!stored) return Fail(stored.error());
    stored_revision = stored->collection.revision;
    recovered = stored->recovered_from_backup;
  }
  // At the highest revision one more save would wrap to 0, where a page still holding an old 0
  // would pass the check: refuse it as well.
  if (stored_revision != expected_revision || expected_revision == std::numeric_limits<std::uint64_t>::max()) {
    return Fail("Reminder data changed elsewhere. Reload before saving.");
  }
  // The bytes last written lend their memory to the new ones, which go to the temporary file
  // while they are encoded. A failure below removes it again, so that only a commit changes what
  // is on disk; each failure answers in the order of the steps, the validation's first.
  std::string reuse = lock.last_written ? std::move(lock.last_written->bytes) : std::string();
  lock.last_written.reset();
  TemporaryReminderFile temp(main_path);
  auto encoded = encode_reminders_file(next, std::move(reuse), [&temp](std::string_view piece) { temp.append(piece); });
  if (auto valid = validated.get(); !valid) return Fail(valid.error());
  if (!encoded) return Fail("Could not encode reminders: " + encoded.error());
  // The next load would refuse a longer file and fall back to the backup copy, losing this save.
  if (encoded->size() > kMaxReminderFileBytes) return Fail("Reminder file is too large");
  if (auto flushed = temp.finish(*encoded); !flushed) return Fail(flushed.error());
  if (auto put = commit_reminder_file(main_path, backup_path, recovered, temp); !put) return Fail(put.error());
  lock.last_written = WrittenReminderFile{std::move(*encoded), next.revision};
  return next;
}

CommandResult load_reminders_command(const Args&, CommandContext& ctx) {
  auto result = TOVRIN_TRY(load_reminders(ctx.state.get<ReminderFileLock>()));
  return reminder_load_result_json(result);
}

namespace {

// Counts the records of the arguments' "reminders" array as the text is read, and stops the
// reading once there are more than a file may hold: no tree is built of a million records.
class RecordCounter : public nlohmann::json_sax<json> {
 public:
  bool too_many() const { return too_many_; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& key) override {
    in_reminders_key_ = depth_ == 1 && key == "reminders";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(in_reminders_key_ && depth_ == 1); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value() { return count(); }
  bool open(bool records) {
    if (!count()) return false;
    ++depth_;
    if (records) records_depth_ = depth_;
    return true;
  }
  bool close() {
    if (depth_ == records_depth_) records_depth_ = 0;
    --depth_;
    return true;
  }
  // A value directly in the records array is one record.
  bool count() {
    in_reminders_key_ = in_reminders_key_ && depth_ == 1;
    if (records_depth_ != 0 && depth_ == records_depth_ && ++records_ > kMaxReminders) too_many_ = true;
    return !too_many_;
  }

  int depth_ = 0;
  int records_depth_ = 0;
  bool in_reminders_key_ = false;
  std::size_t records_ = 0;
  bool too_many_ = false;
};

}  // namespace

CommandResult save_reminders_command(const Args& text_args, CommandContext& ctx) {
  // Read from the request's text: more records than a file holds are refused before any tree.
  if (ctx.request.args_text) {
    RecordCounter counter;
    json::sax_parse(*ctx.request.args_text, &counter, nlohmann::detail::input_format_t::json, false);
    if (counter.too_many()) return std::unexpected(std::string(kUnsupportedReminderFile));
  }
  static constexpr CommandEntry kParsed{"save_reminders", Mode::Serial, "", save_reminders_command, "", false};
  auto parsed = TOVRIN_TRY(parse_request_text(ctx.request, kParsed));
  const Args parsed_args(parsed ? *parsed : ctx.request);
  const Args& args = parsed ? parsed_args : text_args;
  auto expected_revision = TOVRIN_TRY(args.u64("expectedRevision"));
  auto reminders = TOVRIN_TRY(ipc_arg_reminders(args));
  auto settings = TOVRIN_TRY(ipc_arg_reminder_settings(args));
  auto saved =
      TOVRIN_TRY(save_reminders(ctx.state.get<ReminderFileLock>(), expected_revision, std::move(reminders), settings));
  return reminder_collection_json(saved);
}

}  // namespace tovrin::reminders
