/*
 * Builds the policy header's text from a copy of the configured directives. The hashes go in
 * through append, which relies on has_source to turn away duplicates, and the finished map is
 * joined in name order, so equal input gives equal text.
 */
#include "shell/content_policy.h"

#include <algorithm>

namespace tovrin::shell {

namespace {

// Compares whole space-separated entries, so a source is not found inside a longer one. At the
// last entry end is list.size(), so start then passes it and the loop stops.
bool has_source(const std::string& list, std::string_view source) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(' ', start);
    if (end == std::string::npos) end = list.size();
    if (std::string_view(list).substr(start, end - start) == source) return true;
    start = end + 1;
  }
  return false;
}

void append(std::string& list, std::string_view source) {
  if (source.empty() || has_source(list, source)) return;
  if (!list.empty()) list += ' ';
  list += source;
}

}  // namespace

std::string complete_policy(const std::map<std::string, std::string>& directives,
                            const std::vector<std::string>& protected_directives,
                            const std::vector<config::HashSource>& sources) {
  auto is_protected = [&](std::string_view name) {
    return std::find(protected_directives.begin(), protected_directives.end(), name) != protected_directives.end();
  };
  std::map<std::string, std::string> policy = directives;
  auto add_sources = [&](const std::string& directive, config::HashKind kind) {
    if (is_protected(directive)) return;
    // Makes the directive when it was not configured.
    std::string& list = policy[directive];
    // Hashes on their own would make a list without 'self' refuse the app's script files.
    if (kind == config::HashKind::Script) append(list, "'self'");
    for (const auto& source : sources) {
      if (source.kind == kind) append(list, source.source);
    }
  };
  add_sources("script-src", config::HashKind::Script);
  // With no style hash, style-src must not be created here: sent empty, it would refuse all
  // styles.
  if (std::any_of(sources.begin(), sources.end(), [](const auto& s) { return s.kind == config::HashKind::Style; })) {
    add_sources("style-src", config::HashKind::Style);
  }
  std::string header;
  for (const auto& [name, list] : policy) {
    if (!header.empty()) header += "; ";
    header += name;
    if (!list.empty()) header += ' ' + list;
  }
  return header;
}

}  // namespace tovrin::shell
