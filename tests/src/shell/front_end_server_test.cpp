// Serving the embedded front-end, checked against the table this build embedded.
#include "shell/front_end_server.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fstream>
#include <set>
#include <sstream>

namespace tovrin::shell {
namespace {

// Binary mode keeps the CR LF line ends that the tests below depend on. A file that cannot be
// opened gives an empty string, so its hash or text then fails to match.
std::string read_source(const std::string& relative) {
  std::ifstream in(std::string(TOVRIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Builds a policy source from a script's text. CR LF and a lone CR both count as one LF, as an
// HTML parser reads them before an inline script is hashed: "a\r\nb\rc" is hashed as "a\nb\nc".
std::string hash_source(std::string text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lf += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lf += text[i];
    }
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(lf.data()), lf.size(), digest);
  // The 32 digest bytes become 44 base64 characters, and EVP_EncodeBlock adds a NUL, which ends
  // the string built from the buffer below.
  unsigned char b64[64];
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

class FrontEndServer : public ::testing::Test {
 protected:
  config::Context context = *config::create_generated_context(config::embedded_front_end());
};

TEST_F(FrontEndServer, EntryPageAndItsFallbacksCarryThePolicy) {
  const std::string entry = *context.assets->get("/index.html");
  const std::string theme_hash = hash_source(read_source("frontend/public/startup-theme.js"));
  // The root, names without an extension, folders, an unknown file and a bare query with a
  // fragment must all give the entry page with status 200, not an error.
  for (const char* path : {"/", "", "/index", "/index.html", "/assets", "/assets/", "/no/such.css", "/?x=1#y"}) {
    auto reply = serve_front_end(context, path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.content_type, "text/html") << path;
    EXPECT_EQ(reply.body, entry) << path;
    // ASSERT, not EXPECT, because the lines below dereference the policy.
    ASSERT_TRUE(reply.policy) << path;
    // The space at the end of the searched text demands that another source follows, which is
    // where the hashes go.
    EXPECT_NE(reply.policy->find("script-src 'self' 'wasm-unsafe-eval' "), std::string::npos) << *reply.policy;
    EXPECT_NE(reply.policy->find(theme_hash), std::string::npos) << *reply.policy;
    // The semicolon right after 'unsafe-inline' shows that no hash was added to the styles, where
    // it would switch 'unsafe-inline' off.
    EXPECT_NE(reply.policy->find("style-src 'self' 'unsafe-inline';"), std::string::npos) << *reply.policy;
  }
}

// The editor sandbox is a page of its own in a test build, under the same policy as the entry page;
// a release holds no such page, and its name falls back to the entry page.
TEST_F(FrontEndServer, EditorSandboxPageOnlyInATestBuild) {
  const std::string entry = *context.assets->get("/index.html");
  const std::string theme_hash = hash_source(read_source("frontend/public/startup-theme.js"));
  for (const char* path : {"/editor-sandbox.html", "/editor-sandbox"}) {
    auto reply = serve_front_end(context, path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.content_type, "text/html") << path;
    ASSERT_TRUE(reply.policy) << path;
    // The whole header is compared with that of "/", so a page with its own body still gets the
    // same set of hashes.
    EXPECT_EQ(*reply.policy, *serve_front_end(context, "/").policy) << path;
    EXPECT_NE(reply.policy->find(theme_hash), std::string::npos) << *reply.policy;
#ifdef TOVRIN_AUTOMATION
    EXPECT_NE(reply.body, entry) << path;
    // Only the start of the script's name is matched, so the rest of it may change.
    EXPECT_NE(reply.body.find("/assets/editor-sandbox-"), std::string::npos) << reply.body;
#else
    EXPECT_EQ(reply.body, entry) << path;
#endif
  }
}

TEST_F(FrontEndServer, ThemeScriptIsStoredWithItsLineEndsAndHashedWithoutThem) {
  const std::string stored = read_source("frontend/public/startup-theme.js");
  // Without CR LF in the file this test could not tell stored bytes from bytes with changed line
  // ends.
  ASSERT_NE(stored.find("\r\n"), std::string::npos);
  // The query is no part of the asset's name. A script also comes without a policy, which goes
  // with pages.
  auto reply = serve_front_end(context, "/startup-theme.js?v=2");
  EXPECT_EQ(reply.body, stored);
  EXPECT_EQ(reply.content_type, "text/javascript");
  EXPECT_FALSE(reply.policy);
  // Percent-encoded paths name the same asset.
  EXPECT_EQ(serve_front_end(context, "/startup%2Dtheme.js").body, stored);
}

TEST_F(FrontEndServer, EveryScriptOfTheTableHasItsHash) {
  auto sources = context.assets->hash_sources("/index.html");
  std::size_t scripts = 0;
  for (auto key : context.assets->list()) {
    // Each asset is fetched before the check for scripts, so fonts, pages and the rest are tested
    // for decompression too.
    auto bytes = context.assets->get(key);
    ASSERT_TRUE(bytes) << key << " does not decompress";
    if (!key.ends_with(".js") && !key.ends_with(".mjs")) continue;
    ++scripts;
    const std::string expected = hash_source(*bytes);
    bool found = false;
    for (const auto& s : sources) found = found || s.source == expected;
    EXPECT_TRUE(found) << key;
  }
  // Keeps the test from passing on a table where the loop met no scripts.
  EXPECT_GE(scripts, 2u);
  // The entry page's inline theme script is the text of its file, so it adds no hash of its own.
  std::set<std::string_view> distinct;
  for (const auto& s : sources) distinct.insert(s.source);
  // Each script's hash was found above, so equal counts mean that sources holds nothing else. Two
  // scripts with the same text would share one hash and break this count.
  EXPECT_EQ(distinct.size(), scripts);
}

TEST_F(FrontEndServer, ContentTypesOfTheTable) {
  // The block engine is the table's WebAssembly module, under a hashed name.
  std::string engine;
  for (auto key : context.assets->list()) {
    if (std::string_view(key).ends_with(".wasm")) engine = std::string(key);
  }
  // An empty path would be answered with the entry page and its text/html, a misleading failure
  // further down.
  ASSERT_FALSE(engine.empty());
  const std::pair<std::string, const char*> cases[] = {
      {engine, "application/wasm"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/startup-theme.js", "text/javascript"},
  };
  for (const auto& [path, type] : cases) {
    auto reply = serve_front_end(context, path);
    EXPECT_EQ(reply.content_type, type) << path;
    EXPECT_FALSE(reply.policy) << path;
  }
}

// The bytes are looked at before the name: a .css file that starts with a doctype, even after
// spaces, is text/html. An .svg name is the exception and wins over an <html> start. Names with no
// known extension, such as .txt and .json, end as text/html.
TEST(FrontEndContentType, SignaturesThenExtensions) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of literals with NUL bytes; without it "\0asm" would
  // become an empty view.
  const std::tuple<const char*, std::string_view, const char*> cases[] = {
      {"/a.bin", "\x89PNG\r\n\x1a\nrest"sv, "image/png"},
      {"/f.woff2", "wOF2....", "application/font-woff"},
      {"/x.wasm", "\0asm\1\0\0\0"sv, "application/wasm"},
      {"/favicon.ico", "\0\0\1\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"/page.css", "  <!DOCTYPE html><html>", "text/html"},
      {"/style.css", "body{}", "text/css"},
      {"/m.mjs", "export {}", "text/javascript"},
      {"/logo.svg", "<svg/>", "image/svg+xml"},
      {"/logo.svg", "<html><svg/></html>", "image/svg+xml"},
      {"/OFL.txt", "licence text", "text/html"},
      {"/data.json", "{}", "text/html"},
  };
  for (const auto& [key, bytes, type] : cases) EXPECT_EQ(front_end_content_type(key, bytes), type) << key;
}

// With an empty table there is no entry page to fall back to, so an unknown path is a 404 here.
// The message names the path without its leading slash.
TEST(FrontEndServerWithoutTable, FailsWithTheMissingPath) {
  config::Context empty = *config::create_generated_context(config::FrontEndAssets{});
  auto reply = serve_front_end(empty, "/fonts/missing.woff2");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "asset not found: fonts/missing.woff2");
}

// A lone FF byte cannot occur in UTF-8, so it turns into U+FFFD, the bytes EF BF BD. An escape
// without two hex digits, like %zz or the cut-off %4, stays as written.
TEST(PercentDecode, ReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b"), "/home/a b");
  EXPECT_EQ(percent_decode("caf%C3%A9"), "caf\xC3\xA9");
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace tovrin::shell
