// Generates the embedded front-end table: every file of the built front-end (dist/), compressed
// with brotli, keyed by its path with a leading "/", plus the script hashes the shell adds to the
// content-security policy. Usage: tovrin-asset-table <dist folder> <output .cpp>
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// CR LF pairs and lone CRs become LF, as the page sees the text after parsing.
std::string lf_normalised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string sha256_source(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The bodies of the inline scripts of an HTML page (script elements without a src attribute).
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> bodies;
  const std::string folded = lower(html);
  std::size_t pos = 0;
  while ((pos = folded.find("<script", pos)) != std::string::npos) {
    std::size_t tag_end = folded.find('>', pos);
    if (tag_end == std::string::npos) break;
    std::string tag = folded.substr(pos, tag_end - pos);
    std::size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    bool has_src = false;
    for (std::size_t at = tag.find("src"); at != std::string::npos; at = tag.find("src", at + 1)) {
      char before = tag[at - 1];
      std::size_t after = at + 3;
      while (after < tag.size() && tag[after] == ' ') ++after;
      if ((before == ' ' || before == '\t' || before == '\n') && after < tag.size() && tag[after] == '=')
        has_src = true;
    }
    if (!has_src) bodies.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    pos = close;
  }
  return bodies;
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A string literal that holds exactly `bytes`: printable ASCII as is, the rest as 3-digit octal
// escapes (which never run into the next character, unlike hex escapes).
void write_literal(std::ostream& out, const std::string& bytes) {
  std::size_t column = 0;
  out << "    \"";
  for (unsigned char c : bytes) {
    if (column >= 100) {
      out << "\"\n    \"";
      column = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << c;
      ++column;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out << escape;
      column += 4;
    }
  }
  out << "\"";
}

std::string quoted(const std::string& text) {
  std::ostringstream out;
  write_literal(out, text);
  std::string s = out.str();
  return s.substr(4);  // without the indentation
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <dist folder> <output .cpp>\n", argv[0]);
    return 2;
  }
  const fs::path dist = argv[1];
  if (!fs::is_directory(dist) || !fs::exists(dist / "index.html")) {
    std::fprintf(stderr, "tovrin-asset-table: %s holds no built front-end (index.html is missing)\n", argv[1]);
    return 1;
  }
  std::map<std::string, fs::path> files;  // key -> file, sorted by key
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    std::string key(1, '/');
    key += fs::relative(entry.path(), dist).generic_string();
    files.emplace(key, entry.path());
  }

  std::ostringstream out;
  out << "// Generated at build time by tovrin-asset-table from the built front-end. Do not edit.\n"
      << "#include \"config/front_end_assets.h\"\n\nnamespace tovrin::config {\nnamespace {\n\n";
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;
  std::size_t index = 0;
  for (const auto& [key, path] : files) {
    const std::string bytes = read_all(path);
    if (key.ends_with(".js") || key.ends_with(".mjs")) script_hashes.push_back(sha256_source(lf_normalised(bytes)));
    if (key.ends_with(".html")) {
      auto& list = page_hashes[key];
      for (const auto& body : inline_scripts(bytes)) list.push_back(sha256_source(lf_normalised(body)));
    }
    const std::string packed = compress(bytes);
    out << "// " << key << ": " << bytes.size() << " bytes, " << packed.size() << " stored\n"
        << "constexpr std::uint8_t kAsset" << index << "[" << packed.size() + 1 << "] =\n";
    write_literal(out, packed);
    out << ";\n\n";
    ++index;
  }
  out << "constexpr EmbeddedAsset kAssets[] = {\n";
  index = 0;
  for (const auto& [key, path] : files) {
    out << "    {" << quoted(key) << ", {kAsset" << index << ", sizeof kAsset" << index << " - 1}},\n";
    ++index;
  }
  out << "};\n\nconstexpr HashSource kScriptHashes[] = {\n";
  std::sort(script_hashes.begin(), script_hashes.end());
  for (const auto& source : script_hashes) out << "    {HashKind::Script, " << quoted(source) << "},\n";
  if (script_hashes.empty()) out << "    {HashKind::Script, \"\"},\n";
  out << "};\n\n";
  index = 0;
  for (const auto& [page, sources] : page_hashes) {
    out << "constexpr HashSource kPage" << index << "[] = {\n";
    for (const auto& source : sources) out << "    {HashKind::Script, " << quoted(source) << "},\n";
    if (sources.empty()) out << "    {HashKind::Script, \"\"},\n";
    out << "};\n";
    ++index;
  }
  out << "\nconstexpr PageHashSources kPages[] = {\n";
  index = 0;
  for (const auto& [page, sources] : page_hashes) {
    out << "    {" << quoted(page) << ", {kPage" << index << ", " << sources.size() << "}},\n";
    ++index;
  }
  out << "};\n\n}  // namespace\n\nFrontEndAssets embedded_front_end() {\n"
      << "  return {kAssets, {kScriptHashes, " << script_hashes.size() << "}, kPages};\n"
      << "}\n\n}  // namespace tovrin::config\n";

  const fs::path target = argv[2];
  fs::create_directories(target.parent_path());
  std::ofstream file(target, std::ios::binary | std::ios::trunc);
  file << out.str();
  return file ? 0 : 1;
}
