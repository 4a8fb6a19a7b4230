/*
 * Lists the note backups under a folder, one per day, with a name, a number of note files and the
 * time saved. These come from a small JSON summary in the day's folder, checked while it is
 * parsed: the reader's callbacks track depth and current key, and refuse a known field of the
 * wrong type. A day whose summary cannot be read or is refused is still listed, its files counted
 * instead. Only a day marked unfinished that has no summary is left out.
 */
#include "notes_backup/backup_listing.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"

namespace tovrin::notes_backup {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxSummaryBytes = 1 << 20;

// Reads the summary without building a document: only the top level matters, and the values of
// unknown keys are skipped whatever their depth.
class SummaryReader : public nlohmann::json_sax<json> {
 public:
  // What a callback returns decides whether parsing goes on: false makes sax_parse stop and fail.
  bool null() override { return scalar(Value::Other); }
  bool boolean(bool) override { return scalar(Value::Other); }
  bool number_integer(number_integer_t) override { return scalar(Value::Other); }  // negative
  bool number_unsigned(number_unsigned_t v) override {
    number_ = v;
    return scalar(Value::Number);
  }
  // A number written as 5.0 arrives here, not as an integer, so it is refused where a count or
  // time is expected.
  bool number_float(number_float_t, const string_t&) override { return scalar(Value::Other); }
  bool string(string_t& v) override {
    text_ = v;
    return scalar(Value::Text);
  }
  bool binary(binary_t&) override { return scalar(Value::Other); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      form_ = Form::Object;
    } else if (!nested_allowed()) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    // Deeper keys are not kept, so a "name" inside an ignored value cannot pass for the summary's
    // own.
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override {
    --depth_;
    if (depth_ == 1) key_.clear();
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) {
      form_ = Form::Array;
    } else if (!nested_allowed()) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    if (depth_ == 1) key_.clear();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  std::optional<BackupInfo> result() const {
    // A fourth element has already been refused by scalar(), so this turns away arrays that are
    // too short.
    if (form_ == Form::Array && elements_ != 3) return std::nullopt;
    if (!name_ || !note_files_ || !saved_at_) return std::nullopt;
    return BackupInfo{*name_, *note_files_, *saved_at_};
  }

 private:
  enum class Form { None, Object, Array };
  enum class Value { Text, Number, Other };

  // A nested value is acceptable only as the ignored value of an unknown key.
  bool nested_allowed() const {
    // {"extra": {"name": []}} passes, since the inner array opens at depth 2; {"name": []} does
    // not, nor does anything nested in a top-level array.
    return form_ == Form::Object && (depth_ > 1 || (key_ != "name" && key_ != "noteFiles" && key_ != "savedAt"));
  }

  bool scalar(Value kind) {
    if (depth_ == 0) return false;  // a bare value is no summary
    if (depth_ > 1) return true;    // inside an ignored value
    if (form_ == Form::Array) {
      // The array form goes by position: name, note files, time saved, as in ["a", 12, 99]. The
      // comma expression stores the value and yields true; a wrong kind stores nothing and ends
      // the parse.
      switch (elements_++) {
        case 0: return kind == Value::Text && (name_ = text_, true);
        case 1: return kind == Value::Number && (note_files_ = number_, true);
        case 2: return kind == Value::Number && (saved_at_ = number_, true);
        default: return false;
      }
    }
    if (key_ == "name") {
      // A field already set means the key came twice, which is refused rather than letting the
      // last one win.
      if (name_ || kind != Value::Text) return false;
      name_ = text_;
    } else if (key_ == "noteFiles") {
      if (note_files_ || kind != Value::Number) return false;
      note_files_ = number_;
    } else if (key_ == "savedAt") {
      if (saved_at_ || kind != Value::Number) return false;
      saved_at_ = number_;
    }
    key_.clear();
    return true;
  }

  Form form_ = Form::None;
  // Objects and arrays now open; 1 means directly inside the top-level one.
  int depth_ = 0;
  std::size_t elements_ = 0;
  std::string key_;
  // text_ and number_ carry the latest value from its callback to scalar(), which reads the one
  // its `kind` names.
  std::string text_;
  std::uint64_t number_ = 0;
  // Empty until seen, which is how both repeated and absent fields are noticed.
  std::optional<std::string> name_;
  std::optional<std::uint64_t> note_files_;
  std::optional<std::uint64_t> saved_at_;
};

}  // namespace

std::optional<BackupInfo> parse_backup_info(std::string_view text) {
  // The JSON reader would skip a byte-order mark; a summary must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  SummaryReader reader;
  // The last argument makes the parse strict: anything but white space after the summary fails it.
  if (!json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, true)) return std::nullopt;
  return reader.result();
}

namespace {

std::optional<BackupInfo> read_summary(const fs::path& backups, const std::string& day) {
  // A summary is a few hundred bytes: a pipe, a device or a huge file in its place counts as no summary.
  auto text = platform::read_bounded_beneath(backups, day + "/" + kSummaryFile, kMaxSummaryBytes);
  if (!text) return std::nullopt;
  return parse_backup_info(*text);
}

}  // namespace

BackupInfo read_backup_info(const fs::path& backups, const std::string& day) {
  if (auto info = read_summary(backups, day)) return *info;
  const auto files = collect_backup_files(backups / day);
  // Without a summary the day stands in for the name, and the time saved is given as 0.
  return {day, static_cast<std::uint64_t>(std::count_if(files.begin(), files.end(), has_md_extension)), 0};
}

std::vector<BackupInfo> list_note_backups_in(const fs::path& backups) {
  std::vector<BackupInfo> out;
  for (const auto& day : list_backup_days(backups)) {
    struct stat st {};
    // A mark alone hides the day; a mark beside a summary does not, nor does a missing summary
    // without a mark. lstat looks at the entry itself, so a link counts as present wherever it
    // leads.
    if (::lstat((backups / unfinished_mark(day)).c_str(), &st) == 0 &&
        ::lstat((backups / day / kSummaryFile).c_str(), &st) != 0) {
      continue;
    }
    out.push_back(read_backup_info(backups, day));
  }
  return out;
}

}  // namespace tovrin::notes_backup
