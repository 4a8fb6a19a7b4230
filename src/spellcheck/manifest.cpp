/*
 * Turns a JSON text into a table of language codes, each with an affix and a word-list file entry,
 * and answers lookups from the copy built into the program. Parsing goes from the outside in: the
 * whole text becomes a JSON document, then small helpers pull out each required field and word an
 * error naming the place it was looked for. The embedded text goes through the same parser on
 * first use, and the result is kept for the life of the process. Both language queries read that
 * one shared, constant table.
 */
#include "spellcheck/manifest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/json.h"
#include "core/log.h"

namespace tovrin::spellcheck {

// The size travels separately, so the text is read by length and needs no closing NUL.
extern const char kEmbeddedManifestBytes[];
extern const unsigned long kEmbeddedManifestSize;

namespace {

using Fields = std::set<std::string>;

// The pointer handed back points into `object`, so it holds only while that document lives
// unchanged.
std::expected<const json*, std::string> member(const json& object, const char* key, std::string_view where) {
  auto it = object.find(key);
  if (it == object.end()) return std::unexpected(fmt::format("missing field `{}` in {}", key, where));
  return &*it;
}

std::expected<std::string, std::string> string_member(const json& object, const char* key, std::string_view where) {
  auto value = TOVRIN_TRY(member(object, key, where));
  if (!value->is_string()) return std::unexpected(fmt::format("`{}` in {} is not a string", key, where));
  return value->get<std::string>();
}

std::expected<FileEntry, std::string> read_file_entry(const json& value, std::string_view where) {
  if (!value.is_object()) return std::unexpected(fmt::format("{} is not an object", where));
  FileEntry entry;
  auto path = TOVRIN_TRY(string_member(value, "path", where));
  auto sha = TOVRIN_TRY(string_member(value, "sha256", where));
  auto bytes = TOVRIN_TRY(member(value, "bytes", where));
  // A negative number or one written with a fraction, such as -1 or 12.0, is refused here, so the
  // 64-bit read below cannot wrap or round.
  if (!bytes->is_number_unsigned()) {
    return std::unexpected(fmt::format("`bytes` in {} is not an unsigned integer", where));
  }
  entry.path = std::move(path);
  entry.sha256 = std::move(sha);
  entry.bytes = bytes->get<std::uint64_t>();
  return entry;
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  // The JSON reader keeps the last of repeated keys silently; the callback sees every key, so a
  // repeat is caught while parsing.
  std::vector<Fields> open_objects;
  // Each open object has its own key set on the stack, so "aff" may appear under two languages,
  // but twice within one language is a repeat. Only the first repeat is kept for the error.
  std::string repeated;
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second &&
            repeated.empty()) {
          repeated = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    // Returning false would drop the value from the document.
    return true;
  };
  json doc;
  try {
    doc = json::parse(text.begin(), text.end(), callback);
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  // Repeats count at every depth, even inside fields that are otherwise ignored.
  if (!repeated.empty()) return std::unexpected(fmt::format("duplicate field `{}`", repeated));
  if (!doc.is_object()) return std::unexpected(std::string("the manifest is not an object"));

  Manifest manifest;
  auto base_url = TOVRIN_TRY(string_member(doc, "baseUrl", "the manifest"));
  manifest.base_url = std::move(base_url);
  auto languages = TOVRIN_TRY(member(doc, "languages", "the manifest"));
  if (!languages->is_object()) return std::unexpected(std::string("`languages` is not an object"));
  for (const auto& [code, value] : languages->items()) {
    const std::string where = fmt::format("language `{}`", code);
    if (!value.is_object()) return std::unexpected(fmt::format("{} is not an object", where));
    LanguageEntry entry;
    // Each key is paired with a pointer to its slot in `entry`, so one loop body fills both;
    // `entry` must therefore outlive the loop.
    for (auto [key, field] : {std::pair{"aff", &entry.aff}, std::pair{"dic", &entry.dic}}) {
      auto file = TOVRIN_TRY(member(value, key, where));
      auto read = TOVRIN_TRY(read_file_entry(*file, fmt::format("`{}` of {}", key, where)));
      *field = std::move(read);
    }
    manifest.languages.emplace(code, std::move(entry));
  }
  return manifest;
}

std::string_view embedded_manifest_text() { return {kEmbeddedManifestBytes, kEmbeddedManifestSize}; }

const Manifest& dictionary_manifest() {
  // A function-local static: threads arriving during the parse wait for it, and it runs once.
  static const Manifest manifest = [] {
    auto parsed = parse_manifest(embedded_manifest_text());
    if (!parsed) {
      log_diagnostic("dictionaries.json is malformed: " + parsed.error());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return manifest;
}

bool is_manifest_language(std::string_view code) {
  const auto& languages = dictionary_manifest().languages;
  // The match is exact: "en-gb" does not find "en-GB".
  return languages.find(std::string(code)) != languages.end();
}

std::vector<std::string> available_languages() {
  std::vector<std::string> codes;
  for (const auto& [code, entry] : dictionary_manifest().languages) codes.push_back(code);
  // std::string's ordering is byte-wise already; sorted here so the order never rests on the map.
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace tovrin::spellcheck
