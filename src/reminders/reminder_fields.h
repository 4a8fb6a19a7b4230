#pragma once
// The four reminder records as tables of fields: one table per record drives the reader, the
// record builder and the file writer.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json.h"
#include "reminders/reminder_file_text.h"
#include "reminders/reminder_records.h"

namespace tovrin::reminders::detail {

enum class Kind { Collection, Record, Event, Settings };
enum class Type { String, I64, U32, U64, Bool, List, Record };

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

template <class S>
constexpr Kind kKindOf = Kind::Record;
template <>
constexpr Kind kKindOf<ReminderCollection> = Kind::Collection;
template <>
constexpr Kind kKindOf<ReminderEvent> = Kind::Event;
template <>
constexpr Kind kKindOf<ReminderSettings> = Kind::Settings;

// The table of a record, in field order.
std::span<const Field> fields_of(Kind kind);
// What a message says was expected: "a string", "u32", "struct ReminderEvent", ...
std::string expected_text(Type type, Kind kind);
// What a message says an array record must hold: "struct ReminderEvent with 3 elements".
std::string length_expectation(Kind kind);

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

}  // namespace tovrin::reminders::detail
