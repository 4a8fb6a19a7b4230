#include "reminders/reminder_json.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "base/error_or.h"
#include "base/json_text.h"
#include "base/utf8.h"
#include "core/args.h"
#include "core/json_values.h"

namespace tovrin::reminders {

namespace {

// ---- The shape of the four records ---------------------------------------------------------

enum class Kind { Collection, Record, Event, Settings };
enum class Type { String, I64, U32, U64, Bool, List, Record };

// A member's name as the file form writes it, `"name": `, in room of a fixed length.
struct QuotedKey {
  std::array<char, 32> text{};
  std::size_t size = 0;
};

constexpr QuotedKey quoted_key(const char* key) {
  QuotedKey quoted;
  const std::size_t n = std::char_traits<char>::length(key);
  if (n + 4 > quoted.text.size()) throw "a member name too long for its room";
  quoted.text[0] = '"';
  for (std::size_t i = 0; i < n; ++i) quoted.text[i + 1] = key[i];
  quoted.text[n + 1] = '"';
  quoted.text[n + 2] = ':';
  quoted.text[n + 3] = ' ';
  quoted.size = n + 4;
  return quoted;
}

// One field of a record: its key, its JSON shape, and how its value moves between the record and
// a normalised JSON value. The one table per record drives the reader, the record builder and
// the writer.
struct Field {
  const char* key;
  QuotedKey quoted;
  Type type;
  Kind kind;           // of a record, or of a list's elements
  bool optional;       // null or missing means absent
  bool required;       // the object form must name it
  bool array_default;  // an array that ends before it gives the default
  void (*load)(void* record, const json& value);
  json (*store)(const void* record);
  void (*append)(const void* record, class FileText& out, int depth);
};

template <class T>
struct Shape;
template <>
struct Shape<std::string> {
  static constexpr Type type = Type::String;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<std::int64_t> {
  static constexpr Type type = Type::I64;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<std::uint32_t> {
  static constexpr Type type = Type::U32;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<std::uint64_t> {
  static constexpr Type type = Type::U64;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<bool> {
  static constexpr Type type = Type::Bool;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<ReminderSettings> {
  static constexpr Type type = Type::Record;
  static constexpr Kind kind = Kind::Settings;
};
template <>
struct Shape<std::vector<ReminderRecord>> {
  static constexpr Type type = Type::List;
  static constexpr Kind kind = Kind::Record;
};
template <>
struct Shape<std::vector<ReminderEvent>> {
  static constexpr Type type = Type::List;
  static constexpr Kind kind = Kind::Event;
};
template <class T>
struct Shape<std::optional<T>> : Shape<T> {};

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

template <class S, class T>
S owner_of(T S::*);
template <class S, class T>
T member_of(T S::*);

template <class S>
S build(const json& value);
template <class S>
json write(const S& record);

// The file form written straight from the records, byte for byte what nlohmann's dump(2) of their
// JSON value gives, without building that value first (a save of a large list spent most of its
// time there). A text that is not valid UTF-8 marks the result failed, and the caller falls back
// to dump(2) for its own error.
class FileText {
 public:
  // `reuse` lends its memory (a previous file form of about the same length), so that a save
  // need not ask the system for fresh pages and fill them first.
  FileText(std::size_t expected, std::string reuse, const FileFormPieces& pieces)
      : out_(std::move(reuse)), pieces_(pieces) {
    out_.resize(std::max(expected, out_.capacity()));
  }

  bool valid = true;

  // Writes go through a pointer into room made ahead (grown by doubling), then the text is cut
  // to what was written: appending a byte at a time to the string cost most of a large save.
  void put(char c) { *room(1) = c; }
  void put(std::string_view s) { std::memcpy(room(s.size()), s.data(), s.size()); }

  // A line break and the indentation of `depth`: for the depths of the file form, one copy of a
  // fixed length, of which only the part needed is kept.
  void line(int depth) {
    const std::size_t n = 1 + static_cast<std::size_t>(depth) * 2;
    if (n <= kIndent.size()) [[likely]] {
      std::memcpy(room(kIndent.size(), n), kIndent.data(), kIndent.size());
      return;
    }
    char* p = room(n);
    *p = '\n';
    std::memset(p + 1, ' ', n - 1);
  }

  // A member's name (plain ASCII, with nothing to escape): one copy of a fixed length.
  void key(const QuotedKey& name) {
    std::memcpy(room(name.text.size(), name.size), name.text.data(), name.text.size());
  }

  void text(std::string_view s) {
    put('"');
    std::size_t plain = 0;
    bool wide = false;
    for (std::size_t i = plain_prefix(s); i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const Byte kind = kBytes[c];
      if (kind == Byte::Plain) continue;
      if (kind == Byte::Wide) {
        wide = true;
        continue;
      }
      put(s.substr(plain, i - plain));
      plain = i + 1;
      char buffer[8];
      put(base::json_escape(c, buffer));
    }
    put(s.substr(plain));
    put('"');
    // Well-formed UTF-8 as the JSON writer demands it.
    if (wide && !base::is_valid_utf8(s)) valid = false;
  }

  template <class T>
  void number(T n) {
    const fmt::format_int digits(n);
    put(std::string_view(digits.data(), digits.size()));
  }

  // Between two elements of a list: hands on what was written since the last piece once it is
  // large enough. Nothing more is handed on once a text is found invalid, so what was handed is
  // the start of the fallback's text as well.
  void element_done() {
    if (used_ - handed_ < kPieceBytes || !valid || !pieces_) return;
    pieces_(std::string_view(out_.data() + handed_, used_ - handed_));
    handed_ = used_;
  }

  std::string take() && {
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  enum class Byte : unsigned char { Plain, Wide, Escaped };
  static constexpr std::array<Byte, 256> kBytes = [] {
    std::array<Byte, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
      bytes[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' ? Byte::Escaped
                                           : c >= 0x80                       ? Byte::Wide
                                                                             : Byte::Plain;
    }
    return bytes;
  }();

  static constexpr std::array<char, 16> kIndent = {'\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                   ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' '};

  // Room for `n` bytes at the end, of which `keep` count as written.
  char* room(std::size_t n, std::size_t keep) {
    if (out_.size() - used_ < n) [[unlikely]]
      grow(n);
    char* at = out_.data() + used_;
    used_ += keep;
    return at;
  }
  char* room(std::size_t n) { return room(n, n); }
  [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, used_ + n)); }

  static constexpr std::size_t kPieceBytes = 1 << 20;

  // The length of the start of `s` that is copied as it is, found eight bytes at a time: most
  // texts are plain ASCII throughout.
  static std::size_t plain_prefix(std::string_view s) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    // A byte below n in x (for n up to 128), and a zero byte: exact as to whether there is one.
    auto below = [&](std::uint64_t x, std::uint64_t n) { return (x - kOnes * n) & ~x & kHigh; };
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t x;
      std::memcpy(&x, s.data() + i, 8);
      if ((x & kHigh) | below(x, 0x20) | below(x ^ (kOnes * '"'), 1) | below(x ^ (kOnes * '\\'), 1)) return i;
    }
    return i;
  }

  std::string out_;
  std::size_t used_ = 0;
  const FileFormPieces& pieces_;
  std::size_t handed_ = 0;
};

template <class S>
void append_record(FileText& out, const S& record, int depth);

template <class T>
void append_value(FileText& out, const T& in, int depth) {
  if constexpr (kIsOptional<T>) {
    if (in) append_value(out, *in, depth);
    else out.put("null");
  } else if constexpr (Shape<T>::type == Type::List) {
    if (in.empty()) {
      out.put("[]");
      return;
    }
    out.put('[');
    for (std::size_t i = 0; i < in.size(); ++i) {
      out.line(depth + 1);
      append_record(out, in[i], depth + 1);
      if (i + 1 < in.size()) out.put(',');
      out.element_done();
    }
    out.line(depth);
    out.put(']');
  } else if constexpr (Shape<T>::type == Type::Record) {
    append_record(out, in, depth);
  } else if constexpr (Shape<T>::type == Type::String) {
    out.text(in);
  } else if constexpr (Shape<T>::type == Type::Bool) {
    out.put(in ? "true" : "false");
  } else {
    out.number(in);
  }
}

template <class T>
void load_value(T& out, const json& value) {
  if constexpr (kIsOptional<T>) {
    if (value.is_null()) out.reset();
    else load_value(out.emplace(), value);
  } else if constexpr (Shape<T>::type == Type::List) {
    for (const auto& element : value) out.push_back(build<typename T::value_type>(element));
  } else if constexpr (Shape<T>::type == Type::Record) {
    out = build<T>(value);
  } else {
    out = value.get<T>();
  }
}

template <class T>
json store_value(const T& in) {
  if constexpr (kIsOptional<T>) {
    return in ? store_value(*in) : json(nullptr);
  } else if constexpr (Shape<T>::type == Type::List) {
    json list = json::array();
    for (const auto& element : in) list.push_back(write(element));
    return list;
  } else if constexpr (Shape<T>::type == Type::Record) {
    return write(in);
  } else {
    return json(in);
  }
}

// Fields every writer has always stored; `Later` ones came afterwards, so older files and
// shorter arrays may lack them.
enum class Since { First, Later };

template <auto Member>
constexpr Field field(const char* key, Since since = Since::First) {
  using S = decltype(owner_of(Member));
  using T = decltype(member_of(Member));
  return Field{key,
               quoted_key(key),
               Shape<T>::type,
               Shape<T>::kind,
               kIsOptional<T>,
               !kIsOptional<T> && since == Since::First,
               since == Since::Later,
               [](void* record, const json& value) { load_value(static_cast<S*>(record)->*Member, value); },
               [](const void* record) { return store_value(static_cast<const S*>(record)->*Member); },
               [](const void* record, FileText& out, int depth) {
                 append_value(out, static_cast<const S*>(record)->*Member, depth);
               }};
}

constexpr Field kCollectionFields[] = {
    field<&ReminderCollection::schema_version>("schemaVersion"),
    field<&ReminderCollection::revision>("revision"),
    field<&ReminderCollection::reminders>("reminders"),
    field<&ReminderCollection::settings>("settings", Since::Later),
};

constexpr Field kRecordFields[] = {
    field<&ReminderRecord::id>("id"),
    field<&ReminderRecord::title>("title"),
    field<&ReminderRecord::description>("description"),
    field<&ReminderRecord::due_date>("dueDate"),
    field<&ReminderRecord::due_time>("dueTime"),
    field<&ReminderRecord::status>("status"),
    field<&ReminderRecord::source_type>("sourceType"),
    field<&ReminderRecord::source_id>("sourceId"),
    field<&ReminderRecord::source_title>("sourceTitle"),
    field<&ReminderRecord::source_block_id>("sourceBlockId", Since::Later),
    field<&ReminderRecord::source_line_text>("sourceLineText", Since::Later),
    field<&ReminderRecord::source_task_id>("sourceTaskId", Since::Later),
    field<&ReminderRecord::created_at>("createdAt"),
    field<&ReminderRecord::updated_at>("updatedAt"),
    field<&ReminderRecord::completed_at>("completedAt"),
    field<&ReminderRecord::acknowledged_on>("acknowledgedOn"),
    field<&ReminderRecord::snoozed_until>("snoozedUntil"),
    field<&ReminderRecord::history>("history"),
};

constexpr Field kEventFields[] = {
    field<&ReminderEvent::action>("action"),
    field<&ReminderEvent::at>("at"),
    field<&ReminderEvent::previous_date>("previousDate"),
};

constexpr Field kSettingsFields[] = {
    field<&ReminderSettings::daily_summary_enabled>("dailySummaryEnabled"),
};

template <class S>
constexpr Kind kKindOf = Kind::Record;
template <>
constexpr Kind kKindOf<ReminderCollection> = Kind::Collection;
template <>
constexpr Kind kKindOf<ReminderEvent> = Kind::Event;
template <>
constexpr Kind kKindOf<ReminderSettings> = Kind::Settings;

std::span<const Field> fields_of(Kind kind) {
  switch (kind) {
    case Kind::Collection: return kCollectionFields;
    case Kind::Record: return kRecordFields;
    case Kind::Event: return kEventFields;
    case Kind::Settings: return kSettingsFields;
  }
  return {};
}

const char* struct_name(Kind kind) {
  switch (kind) {
    case Kind::Collection: return "ReminderCollection";
    case Kind::Record: return "ReminderRecord";
    case Kind::Event: return "ReminderEvent";
    case Kind::Settings: return "ReminderSettings";
  }
  return "";
}

std::string expected_text(Type type, Kind kind) {
  switch (type) {
    case Type::String: return "a string";
    case Type::I64: return "i64";
    case Type::U32: return "u32";
    case Type::U64: return "u64";
    case Type::Bool: return "a boolean";
    case Type::List: return "a sequence";
    case Type::Record: return fmt::format("struct {}", struct_name(kind));
  }
  return "";
}

std::string length_expectation(Kind kind) {
  auto n = fields_of(kind).size();
  return fmt::format("struct {} with {} element{}", struct_name(kind), n, n == 1 ? "" : "s");
}

// A record from its normalised value (every field present, checked by the reader).
template <class S>
S build(const json& value) {
  S record{};
  for (const Field& f : fields_of(kKindOf<S>)) f.load(&record, value[f.key]);
  return record;
}

// The normalised value of a record: every field, in field order.
template <class S>
json write(const S& record) {
  json out = json::object();
  for (const Field& f : fields_of(kKindOf<S>)) out[f.key] = f.store(&record);
  return out;
}

template <class S>
void append_record(FileText& out, const S& record, int depth) {
  auto fields = fields_of(kKindOf<S>);
  out.put('{');
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.line(depth + 1);
    out.key(fields[i].quoted);
    fields[i].append(&record, out, depth + 1);
    if (i + 1 < fields.size()) out.put(',');
  }
  out.line(depth);
  out.put('}');
}

// ---- The reader: one state machine fed by JSON events ----------------------------------------
//
// The file feeds it through nlohmann's SAX parser; an argument value is replayed as the same
// events (members in byte order of their names). It checks shapes and types and builds a
// normalised value: every field present, in field order, absent ones as null, defaults filled.

struct Expect {
  Type type;
  Kind kind;
  bool optional;
};

enum class Source { File, Argument };

class RecordReader final : public nlohmann::json_sax<json> {
 public:
  RecordReader(Expect root, Source source, std::string_view bytes = {}, const char* const* reached = nullptr)
      : root_(root), source_(source), bytes_(bytes), reached_(reached) {}

  bool null() override { return scalar(json(nullptr), false); }
  bool boolean(bool v) override { return scalar(json(v), false); }
  bool number_integer(number_integer_t v) override { return scalar(json(v), true); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(json(v), true); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(json(v), true); }
  bool string(string_t& v) override { return scalar(json(std::move(v)), false); }
  bool binary(binary_t&) override { return fail("invalid type: byte array", token_end(false)); }

  bool start_object(std::size_t) override { return start(false, 0); }
  bool start_array(std::size_t elements) override { return start(true, elements); }
  bool key(string_t& name) override;
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override;

  // Argument replay: true when the next value is passed over, so its content need not be walked.
  bool skips_next() const {
    if (stack_.empty()) return false;
    const Frame& top = stack_.back();
    return top.skip_depth > 0 || (top.is_record && !top.is_array && top.pending == kSkipField);
  }

  bool done() const { return done_; }
  const std::string& error() const { return error_; }
  json take_result() { return std::move(result_); }

 private:
  static constexpr int kNoField = -1;
  static constexpr int kSkipField = -2;

  struct Frame {
    bool is_record = false;  // else a list, or a passed-over value
    bool is_array = false;
    Kind kind = Kind::Record;
    int skip_depth = 0;  // > 0: inside a passed-over value
    // Record: values by field index, and which were given.
    std::vector<json> values;
    std::vector<bool> seen;
    int pending = kNoField;    // object form: the field of the member being read
    std::size_t position = 0;  // array form: the next field
    std::size_t length = 0;    // argument arrays: the full element count
    json list;                 // list: the elements so far
  };

  // What the next value must be; nullopt when it is passed over. `trailing` is set when an array
  // record already holds every field.
  std::optional<Expect> next(bool& trailing) const;
  bool check(const Expect& expect, json found, bool is_number);
  bool scalar(json found, bool is_number);
  bool start(bool array, std::size_t elements);
  bool end();
  bool finish_record(Frame& frame, json& out);
  void deliver(json value);
  bool trailing_element();

  bool fail(std::string message, std::size_t offset);
  std::size_t token_end(bool is_number) const;
  std::string position_suffix(std::size_t consumed) const;

  Expect root_;
  Source source_;
  std::string_view bytes_;
  const char* const* reached_;  // how far the file parser has read
  std::vector<Frame> stack_;
  json result_;
  bool done_ = false;
  std::size_t root_end_ = 0;  // file offset after the collection
  std::size_t last_end_ = 0;  // file offset after the last event
  std::string error_;
};

std::size_t RecordReader::token_end(bool is_number) const {
  if (source_ != Source::File || !reached_) return 0;
  std::size_t consumed = static_cast<std::size_t>(*reached_ - bytes_.data());
  // A number is only known to end when the parser has read the byte after it.
  if (is_number && consumed > 0) {
    char last = bytes_[consumed - 1];
    bool part_of_number =
        (last >= '0' && last <= '9') || last == '-' || last == '+' || last == '.' || last == 'e' || last == 'E';
    if (!part_of_number) --consumed;
  }
  return consumed;
}

// Line and column of the byte that ends `consumed` bytes: lines count from 1, columns count the
// bytes read on the line.
std::string RecordReader::position_suffix(std::size_t consumed) const {
  if (source_ != Source::File) return {};
  consumed = std::min(consumed, bytes_.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (bytes_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, consumed - line_start);
}

bool RecordReader::fail(std::string message, std::size_t offset) {
  if (error_.empty()) error_ = std::move(message) + position_suffix(offset);
  return false;
}

std::optional<Expect> RecordReader::next(bool& trailing) const {
  trailing = false;
  if (stack_.empty()) return root_;
  const Frame& top = stack_.back();
  if (top.skip_depth > 0) return std::nullopt;
  if (!top.is_record) return Expect{Type::Record, top.kind, false};
  auto fields = fields_of(top.kind);
  if (top.is_array) {
    if (top.position >= fields.size()) {
      trailing = true;
      return std::nullopt;
    }
    const Field& f = fields[top.position];
    return Expect{f.type, f.kind, f.optional};
  }
  if (top.pending < 0) return std::nullopt;
  const Field& f = fields[static_cast<std::size_t>(top.pending)];
  return Expect{f.type, f.kind, f.optional};
}

bool RecordReader::trailing_element() {
  if (source_ == Source::Argument) {
    return fail(fmt::format("invalid length {}, expected fewer elements in array", stack_.back().length), 0);
  }
  // The extra element starts after the separator that follows the last field.
  std::size_t at = last_end_;
  while (at < bytes_.size() &&
         (bytes_[at] == ' ' || bytes_[at] == '\t' || bytes_[at] == '\n' || bytes_[at] == '\r' || bytes_[at] == ',')) {
    ++at;
  }
  return fail("trailing characters", at + 1);
}

bool negative(const json& integer) { return !integer.is_number_unsigned() && integer.get<std::int64_t>() < 0; }

bool RecordReader::check(const Expect& expect, json found, bool is_number) {
  auto bad_type = [&] {
    return fail(json_values::invalid_type(found, expected_text(expect.type, expect.kind)), token_end(is_number));
  };
  auto bad_value = [&] {
    return fail(json_values::invalid_value(found, expected_text(expect.type, expect.kind)), token_end(is_number));
  };
  if (expect.optional && found.is_null()) {
    deliver(nullptr);
    return true;
  }
  switch (expect.type) {
    case Type::String:
      if (!found.is_string()) return bad_type();
      break;
    case Type::Bool:
      if (!found.is_boolean()) return bad_type();
      break;
    case Type::I64:
      if (!found.is_number_integer()) return bad_type();
      if (found.is_number_unsigned() &&
          found.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return bad_value();
      }
      found = json(found.get<std::int64_t>());
      break;
    case Type::U32:
      if (!found.is_number_integer()) return bad_type();
      if (negative(found) || found.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return bad_value();
      }
      found = json(found.get<std::uint64_t>());
      break;
    case Type::U64:
      if (!found.is_number_integer()) return bad_type();
      if (negative(found)) return bad_value();
      found = json(found.get<std::uint64_t>());
      break;
    case Type::List:
    case Type::Record: return bad_type();
  }
  deliver(std::move(found));
  return true;
}

bool RecordReader::scalar(json found, bool is_number) {
  bool ok = true;
  if (!stack_.empty() && stack_.back().skip_depth > 0) {
    // Inside a passed-over value.
  } else {
    bool trailing = false;
    auto expect = next(trailing);
    if (trailing) return trailing_element();
    if (expect) ok = check(*expect, std::move(found), is_number);
    else stack_.back().pending = kNoField;  // a passed-over member that is a plain value
  }
  if (ok) last_end_ = token_end(is_number);
  return ok;
}

bool RecordReader::start(bool array, std::size_t elements) {
  if (!stack_.empty() && stack_.back().skip_depth > 0) {
    ++stack_.back().skip_depth;
    return true;
  }
  bool trailing = false;
  auto expect = next(trailing);
  if (trailing) return trailing_element();
  last_end_ = token_end(false);
  Frame frame;
  if (!expect) {
    stack_.back().pending = kNoField;
    frame.skip_depth = 1;
  } else if (expect->type == Type::Record) {
    frame.is_record = true;
    frame.is_array = array;
    frame.kind = expect->kind;
    auto n = fields_of(expect->kind).size();
    frame.values.resize(n);
    frame.seen.assign(n, false);
  } else if (expect->type == Type::List && array) {
    frame.kind = expect->kind;
    frame.list = json::array();
  } else {
    return fail(
        json_values::invalid_type(array ? json::array() : json::object(), expected_text(expect->type, expect->kind)),
        token_end(false));
  }
  frame.length = elements;
  stack_.push_back(std::move(frame));
  return true;
}

bool RecordReader::key(string_t& name) {
  last_end_ = token_end(false);
  Frame& top = stack_.back();
  if (top.skip_depth > 0) return true;
  auto fields = fields_of(top.kind);
  top.pending = kSkipField;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (name == fields[i].key) {
      if (top.seen[i]) return fail(fmt::format("duplicate field `{}`", fields[i].key), token_end(false));
      top.pending = static_cast<int>(i);
      break;
    }
  }
  return true;
}

bool RecordReader::finish_record(Frame& frame, json& out) {
  auto fields = fields_of(frame.kind);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (frame.seen[i]) continue;
    const Field& f = fields[i];
    if (frame.is_array) {
      if (i < frame.position) continue;
      if (!f.array_default) {
        return fail(fmt::format("invalid length {}, expected {}", i, length_expectation(frame.kind)), token_end(false));
      }
    } else if (f.required) {
      return fail(fmt::format("missing field `{}`", f.key), token_end(false));
    }
    frame.values[i] = f.type == Type::Record ? write(ReminderSettings{}) : json(nullptr);
  }
  out = json::object();
  for (std::size_t i = 0; i < fields.size(); ++i) out[fields[i].key] = std::move(frame.values[i]);
  return true;
}

bool RecordReader::end() {
  last_end_ = token_end(false);
  Frame& top = stack_.back();
  if (top.skip_depth > 0) {
    if (--top.skip_depth == 0) stack_.pop_back();
    return true;
  }
  json value;
  if (top.is_record) {
    if (!finish_record(top, value)) return false;
  } else {
    value = std::move(top.list);
  }
  stack_.pop_back();
  deliver(std::move(value));
  return true;
}

void RecordReader::deliver(json value) {
  if (stack_.empty()) {
    result_ = std::move(value);
    done_ = true;
    root_end_ = last_end_;
    return;
  }
  Frame& top = stack_.back();
  if (!top.is_record) {
    top.list.push_back(std::move(value));
  } else if (top.is_array) {
    top.seen[top.position] = true;
    top.values[top.position++] = std::move(value);
  } else {
    auto i = static_cast<std::size_t>(top.pending);
    top.seen[i] = true;
    top.values[i] = std::move(value);
    top.pending = kNoField;
  }
}

bool RecordReader::parse_error(std::size_t read, const std::string&, const nlohmann::detail::exception& ex) {
  if (!error_.empty()) return false;
  if (done_) {
    // The collection is complete: whatever the parser tripped over comes after it.
    std::size_t at = root_end_;
    while (at < bytes_.size() &&
           (bytes_[at] == ' ' || bytes_[at] == '\t' || bytes_[at] == '\n' || bytes_[at] == '\r')) {
      ++at;
    }
    return fail("trailing characters", at + 1);
  }
  std::size_t consumed = reached_ ? static_cast<std::size_t>(*reached_ - bytes_.data()) : 0;
  std::string_view text = ex.what();
  // The parser counts its attempt to read past the last byte.
  if (read > bytes_.size()) return fail("EOF while parsing a value", bytes_.size());
  // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 5: syntax
  // error while parsing value - invalid literal; last read: 'x'"; keep what follows the position.
  if (text.starts_with("[")) text.remove_prefix(std::min(text.size(), text.find("] ") + 2));
  if (text.starts_with("parse error")) text.remove_prefix(std::min(text.size(), text.find(": ") + 2));
  return fail(std::string(text), consumed);
}

// Feeds the reader one JSON value, as the file parser would; members in byte order of their
// names. A passed-over value is not walked.
bool replay(RecordReader& reader, const json& value) {
  if (reader.skips_next()) return reader.null();
  switch (value.type()) {
    case json::value_t::null: return reader.null();
    case json::value_t::boolean: return reader.boolean(value.get<bool>());
    case json::value_t::number_integer: return reader.number_integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return reader.number_unsigned(value.get<std::uint64_t>());
    case json::value_t::number_float: {
      std::string text;
      return reader.number_float(value.get<double>(), text);
    }
    case json::value_t::string: {
      std::string copy = value.get<std::string>();
      return reader.string(copy);
    }
    case json::value_t::binary: {
      json::binary_t bytes = value.get_binary();
      return reader.binary(bytes);
    }
    case json::value_t::array: {
      if (!reader.start_array(value.size())) return false;
      for (const auto& element : value) {
        if (!replay(reader, element)) return false;
      }
      return reader.end_array();
    }
    case json::value_t::object: {
      if (!reader.start_object(value.size())) return false;
      std::vector<const json::object_t::value_type*> members;
      for (const auto& member : value.get_ref<const json::object_t&>()) members.push_back(&member);
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
      for (const auto* member : members) {
        std::string name = member->first;
        if (!reader.key(name)) return false;
        if (!replay(reader, member->second)) return false;
      }
      return reader.end_object();
    }
    case json::value_t::discarded: return reader.null();
  }
  return false;
}

// Counts how far nlohmann's parser has read, so faults can name their line and column.
class TrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    ++at_;
    if (reached_) *reached_ = at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    auto before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** reached_ = nullptr;
};

std::vector<ReminderRecord> build_list(const json& list) {
  std::vector<ReminderRecord> out;
  load_value(out, list);
  return out;
}

std::expected<json, std::string> read_value(const json& value, Expect root) {
  RecordReader reader(root, Source::Argument);
  if (!replay(reader, value) || !reader.done()) return std::unexpected(reader.error());
  return reader.take_result();
}

}  // namespace

std::expected<ReminderCollection, std::string> json_from_slice_reminder_collection(std::string_view bytes) {
  // nlohmann passes over a byte-order mark; here it is not white space, so the file is unreadable.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::unexpected("expected value at line 1 column 1");
  const char* reached = bytes.data();
  RecordReader reader(Expect{Type::Record, Kind::Collection, false}, Source::File, bytes, &reached);
  TrackedIterator first(bytes.data(), &reached), last(bytes.data() + bytes.size(), nullptr);
  bool ok = json::sax_parse(first, last, &reader, json::input_format_t::json, true);
  if (!ok || !reader.done()) {
    if (reader.error().empty()) return std::unexpected("EOF while parsing a value");
    return std::unexpected(reader.error());
  }
  return build<ReminderCollection>(reader.take_result());
}

json reminder_collection_json(const ReminderCollection& c) { return write(c); }

json reminder_load_result_json(const ReminderLoadResult& result) {
  json out = json::object();
  out["collection"] = reminder_collection_json(result.collection);
  out["recoveredFromBackup"] = result.recovered_from_backup;
  return out;
}

std::expected<std::string, std::string> encode_reminders_file(const ReminderCollection& collection, std::string reuse,
                                                              const FileFormPieces& pieces) {
  // A list of 10,000 reminders takes about 730 bytes each.
  FileText text(1024 + collection.reminders.size() * 800, std::move(reuse), pieces);
  append_record(text, collection, 0);
  if (text.valid) return std::move(text).take();
  try {
    // nlohmann's indented form is the file form: one member or element per line, "[]" for an
    // empty list, control characters as \u00xx, everything else as UTF-8.
    return reminder_collection_json(collection).dump(2);
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::string encode_reminder_collection_result(const ReminderCollection& collection) {
  return reminder_collection_json(collection).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_reminder_load_result(const ReminderLoadResult& result) {
  return reminder_load_result_json(result).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<std::vector<ReminderRecord>, std::string> read_reminder_list(const json& value) {
  auto normalised = TOVRIN_TRY(read_value(value, Expect{Type::List, Kind::Record, false}));
  return build_list(normalised);
}

std::expected<ReminderSettings, std::string> read_reminder_settings(const json& value) {
  auto normalised = TOVRIN_TRY(read_value(value, Expect{Type::Record, Kind::Settings, false}));
  return build<ReminderSettings>(normalised);
}

std::expected<std::vector<ReminderRecord>, std::string> ipc_arg_reminders(const Args& args) {
  return args.required<std::vector<ReminderRecord>>("reminders", read_reminder_list);
}

std::expected<ReminderSettings, std::string> ipc_arg_reminder_settings(const Args& args) {
  return args.required<ReminderSettings>("settings", read_reminder_settings);
}

}  // namespace tovrin::reminders
