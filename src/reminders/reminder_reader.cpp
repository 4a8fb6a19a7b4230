#include "reminders/reminder_reader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/json_values.h"

namespace tovrin::reminders::detail {

namespace {

// The file feeds the reader through nlohmann's SAX parser; an argument value is replayed as the
// same events (members in byte order of their names).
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

}  // namespace

std::expected<json, std::string> read_file_value(std::string_view bytes, Expect root) {
  // nlohmann passes over a byte-order mark; here it is not white space, so the file is unreadable.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::unexpected("expected value at line 1 column 1");
  const char* reached = bytes.data();
  RecordReader reader(root, Source::File, bytes, &reached);
  TrackedIterator first(bytes.data(), &reached), last(bytes.data() + bytes.size(), nullptr);
  bool ok = json::sax_parse(first, last, &reader, json::input_format_t::json, true);
  if (!ok || !reader.done()) {
    if (reader.error().empty()) return std::unexpected("EOF while parsing a value");
    return std::unexpected(reader.error());
  }
  return reader.take_result();
}

std::expected<json, std::string> read_parsed_value(const json& value, Expect root) {
  RecordReader reader(root, Source::Argument);
  if (!replay(reader, value) || !reader.done()) return std::unexpected(reader.error());
  return reader.take_result();
}

}  // namespace tovrin::reminders::detail
