#pragma once
// The dictionaries manifest compiled into the application: which languages exist, and which
// upstream files their dictionaries are. The running application reads only the language codes.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::spellcheck {

struct FileEntry {
  std::string path;
  std::string sha256;
  std::uint64_t bytes = 0;
};

struct LanguageEntry {
  FileEntry aff;
  FileEntry dic;
};

struct Manifest {
  std::string base_url;
  // Exact, case-sensitive language codes.
  std::map<std::string, LanguageEntry> languages;
};

// Parses a manifest text. Every key a record names is required and may appear once; other keys
// are skipped. The error describes the fault.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

// The embedded manifest's text, exactly as compiled in.
std::string_view embedded_manifest_text();

// The parsed embedded manifest, parsed once on first use. A manifest that does not parse is a
// broken build: the process stops with "dictionaries.json is malformed: <reason>".
const Manifest& dictionary_manifest();

bool is_manifest_language(std::string_view code);

// All language codes, sorted byte-wise ("en-GB" before "en-US").
std::vector<std::string> available_languages();

}  // namespace tovrin::spellcheck
