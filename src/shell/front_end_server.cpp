/*
 * Maps a request path to an entry of the embedded asset table and builds the reply. The path is
 * first cut and decoded into a key, which is then tried with several fallbacks. The entry that
 * matches decides the content type, from its bytes before its extension, and an HTML entry also
 * gets a policy built with its own script hashes. Nothing is kept between calls.
 */
#include "shell/front_end_server.h"

#include <glib.h>

#include <array>
#include <cctype>

#include "shell/content_policy.h"

namespace tovrin::shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `text` is folded, so `prefix` must already be lower case.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool looks_like_html(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front()))) bytes.remove_prefix(1);
  constexpr std::array<std::string_view, 6> openers = {"<!doctype html", "<html", "<head", "<body", "<!--", "<script"};
  for (auto opener : openers) {
    if (starts_with_folded(bytes, opener)) {
      if (opener == "<!--") return true;
      // The name has to end here: "<header>" matches "<head" but goes on with "e", so it does not
      // count. A comment opener needs no such end.
      const std::size_t next = opener.size();
      if (bytes.size() == next) return true;
      const char c = bytes[next];
      if (c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
    }
  }
  return false;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex escape stays as written: "%4" and "%zz" pass unchanged, while "%41"
    // gives 4 * 16 + 1 = 65, "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  // Checked only after all escapes are decoded, since one character may span several, as in
  // "%C3%A9".
  gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::string front_end_key(std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" stays part of the name. "/docs/?x=1" becomes "/docs".
  const std::size_t cut = request_path.find_first_of("?#");
  std::string_view path = request_path.substr(0, cut);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  if (decoded.empty()) return "/index.html";
  return "/" + decoded;
}

std::string_view front_end_content_type(std::string_view key, std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("wOF2")) return "application/font-woff";
  // The explicit length keeps the NUL, which would otherwise end the literal at once.
  if (bytes.starts_with(std::string_view("\0asm", 4))) return "application/wasm";
  if (bytes.starts_with(std::string_view("\0\0\1\0", 4))) return "image/vnd.microsoft.icon";
  // An SVG may open with a comment, which would pass for HTML here.
  if (!key.ends_with(".svg") && looks_like_html(bytes)) return "text/html";
  if (key.ends_with(".css")) return "text/css";
  if (key.ends_with(".js") || key.ends_with(".mjs")) return "text/javascript";
  if (key.ends_with(".svg")) return "image/svg+xml";
  return "text/html";
}

FrontEndReply serve_front_end(const config::Context& context, std::string_view request_path) {
  const std::string key = front_end_key(request_path);
  // The entry page comes last, so an unknown path gets it with status 200; the 404 below needs a
  // table without it, or no table.
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const auto& candidate : candidates) {
    auto bytes = context.assets ? context.assets->get(candidate) : std::nullopt;
    if (!bytes) continue;
    FrontEndReply reply;
    reply.content_type = std::string(front_end_content_type(candidate, *bytes));
    if (candidate.ends_with(".html")) {
      reply.policy = complete_policy(context.content_security_policy, context.protected_directives,
                                     context.assets->hash_sources(candidate));
    }
    // Moved last, because the content type is read from these bytes.
    reply.body = std::move(*bytes);
    return reply;
  }
  FrontEndReply missing;
  missing.status = 404;
  missing.content_type = "text/plain";
  missing.body = "asset not found: " + key.substr(1);
  return missing;
}

}  // namespace tovrin::shell
