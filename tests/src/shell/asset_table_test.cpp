// The build-time generator of the embedded front-end table, run as the build runs it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Builds the hash as a Content-Security-Policy source, single quotes included. The 32-byte digest
// becomes 44 base64 characters plus a terminating NUL, which fits the 64-byte buffer and lets the
// result be read as a C string.
std::string hash_source(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char b64[64];
  EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

class AssetTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovrin-table-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "dist/assets");
  }
  void TearDown() override { fs::remove_all(root); }

  void write(const std::string& relative, std::string_view bytes) {
    std::ofstream(root / "dist" / relative, std::ios::binary) << bytes;
  }
  // Runs the generator; the generated source on success.
  std::optional<std::string> generate() {
    // The out folder is not created by SetUp, so the generator has to make it.
    const fs::path out = root / "out/table.cpp";
    const std::string command = std::string(TOVRIN_BINARY_DIR) + "/tovrin-asset-table " + (root / "dist").string() +
                                " " + out.string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; being killed by a signal counts as
    // failure just like a non-zero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path root;
};

TEST_F(AssetTable, HashesScriptsOverTheirLfText) {
  write("index.html",
        "<!doctype html><script src=\"/a.js\"></script><script>inline();\r\n</script>"
        "<SCRIPT type=module>mod()</SCRIPT>");
  // Mixes CRLF, a lone CR and LF; the first two must each become one LF before hashing.
  write("a.js", "one();\r\ntwo();\rthree();\n");
  write("assets/b-Xy12_abc.mjs", "export {}");
  write("assets/style.css", "body{}");
  auto table = generate();
  ASSERT_TRUE(table);
  // Script files: LF-normalised text.
  EXPECT_NE(table->find(hash_source("one();\ntwo();\nthree();\n")), std::string::npos);
  // The hash of the raw text must be absent, so the table cannot simply list both forms.
  EXPECT_EQ(table->find(hash_source("one();\r\ntwo();\rthree();\n")), std::string::npos);
  EXPECT_NE(table->find(hash_source("export {}")), std::string::npos);
  // The page's inline scripts, not its external one, go to its own list.
  EXPECT_NE(table->find(hash_source("inline();\n")), std::string::npos);
  EXPECT_NE(table->find(hash_source("mod()")), std::string::npos);
  EXPECT_EQ(table->find(hash_source("body{}")), std::string::npos);
  // Keys are paths below dist with a leading slash. The quotes are part of the search, since the
  // output is C++ source holding them as string literals.
  for (const char* key : {"\"/index.html\"", "\"/a.js\"", "\"/assets/b-Xy12_abc.mjs\"", "\"/assets/style.css\""}) {
    EXPECT_NE(table->find(key), std::string::npos) << key;
  }
  // Two script files, a.js and the .mjs module; the inline scripts are not counted here.
  EXPECT_NE(table->find("{kScriptHashes, 2}"), std::string::npos);
}

TEST_F(AssetTable, RefusesAFolderWithoutEntryPage) {
  write("a.js", "x");
  // Without index.html the generator must exit with an error, even though there is a script it
  // could list.
  EXPECT_FALSE(generate());
}

}  // namespace
