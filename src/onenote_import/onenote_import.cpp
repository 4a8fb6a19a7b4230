#include "onenote_import/onenote_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "base/error_or.h"
#include "html/convert.h"
#include "platform/os_error.h"

namespace tovrin::onenote_import {

namespace {

std::string temp_root() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A folder made for one call: created exclusively and owner-only, so no other local user can
// pre-create or swap it, and removed on every way out.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // "prefix{clock}-{random}": a name that exists already is a new try, never shared.
  std::expected<void, std::string> create(std::string_view prefix) {
    std::string root = temp_root();
    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto now = std::chrono::system_clock::now().time_since_epoch();
      std::string candidate = fmt::format("{}/{}{}-{:016x}", root, prefix,
                                          std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), random());
      if (::mkdir(candidate.c_str(), 0700) == 0) {
        path_ = candidate;
        return {};
      }
      if (errno != EEXIST) return std::unexpected(platform::last_os_error_reason());
    }
    return std::unexpected(platform::os_error_reason(EEXIST));
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The extension after the last dot of the last component, ASCII lower-cased; empty when none.
std::string lower_extension(std::string_view path) {
  auto cut = path.find_last_of('/');
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  auto dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::string_view unreadable_word(onenote::Unreadable why) {
  switch (why) {
    case onenote::Unreadable::PasswordProtected: return "passwordProtected";
    case onenote::Unreadable::OldFormat: return "oldFormat";
    case onenote::Unreadable::Missing: return "missing";
    case onenote::Unreadable::Damaged: break;
  }
  return "damaged";
}

}  // namespace

std::expected<std::vector<html::ConvertedSection>, std::string> convert_onenote_file(std::string_view path) {
  std::string extension = lower_extension(path);
  if (extension != "one" && extension != "onetoc2" && extension != "onepkg")
    return std::unexpected("Choose a OneNote file (.one, .onetoc2 or .onepkg).");
  TempFolder output;
  if (auto made = output.create("pemro-onenote-"); !made)
    return std::unexpected("Failed to create temp directory: " + made.error());
  std::vector<onenote::UnreadableSection> unreadable;
  if (auto failed = html::convert_to_html(path, output.path(), &unreadable))
    return std::unexpected("Failed to convert OneNote file: " + failed->message);
  auto sections = html::read_converted_output(output.path());
  // A notebook of which nothing could be read still says which sections those were.
  if (!sections && unreadable.empty()) return std::unexpected(sections.error().message);
  std::vector<html::ConvertedSection> out = sections ? std::move(*sections) : std::vector<html::ConvertedSection>{};
  for (const auto& lost : unreadable) out.push_back({lost.name, {}, std::string(unreadable_word(lost.why))});
  return out;
}

std::expected<std::vector<html::ConvertedSection>, std::string> convert_onenote_bytes_raw(
    const std::vector<std::uint8_t>* body, const std::string* file_name_header) {
  if (!body) return std::unexpected("The OneNote file didn't arrive.");
  if (body->empty() || body->size() > kMaxDroppedBytes)
    return std::unexpected("This OneNote file is empty or larger than 20 MB.");
  std::string extension;
  if (file_name_header && !file_name_header->empty()) {
    bool printable = true;
    std::string lowered;
    for (char c : *file_name_header) {
      unsigned char u = static_cast<unsigned char>(c);
      if (!(u == 9 || (u >= 32 && u <= 126))) printable = false;
      lowered += (u >= 'A' && u <= 'Z') ? static_cast<char>(u - 'A' + 'a') : c;
    }
    if (printable) {
      if (lowered.ends_with(".onepkg")) extension = "onepkg";
      else if (lowered.ends_with(".one")) extension = "one";
    }
  }
  if (extension.empty()) return std::unexpected("Drop a OneNote section (.one) or package (.onepkg).");
  TempFolder drop;
  if (auto made = drop.create("pemro-onenote-drop-"); !made)
    return std::unexpected("Failed to create temp directory: " + made.error());
  std::string file = drop.path() + "/dropped." + extension;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(body->data()), static_cast<std::streamsize>(body->size()));
    if (!out || !out.flush())
      return std::unexpected("Failed to read the dropped file: " + platform::last_os_error_reason());
  }
  return convert_onenote_file(file);
}

json sections_json(const std::vector<html::ConvertedSection>& sections) {
  json out = json::array();
  for (const auto& section : sections) {
    json pages = json::array();
    for (const auto& page : section.pages) {
      json item = json::object();
      item["title"] = page.title;
      item["html"] = page.html;
      item["level"] = page.level;
      pages.push_back(std::move(item));
    }
    json item = json::object();
    item["name"] = section.name;
    item["pages"] = std::move(pages);
    if (section.unreadable) item["unreadable"] = *section.unreadable;
    out.push_back(std::move(item));
  }
  return out;
}

CommandResult convert_onenote(const Args& args, CommandContext&) {
  auto path = TOVRIN_TRY(args.string("inputPath"));
  auto sections = TOVRIN_TRY(convert_onenote_file(path));
  return sections_json(sections);
}

CommandResult convert_onenote_bytes(const Args&, CommandContext& ctx) {
  const auto& raw = ctx.request.raw;
  const std::string* header = nullptr;
  if (raw) {
    auto it = raw->headers.find("x-file-name");
    if (it != raw->headers.end()) header = &it->second;
  }
  auto sections = TOVRIN_TRY(convert_onenote_bytes_raw(raw ? &raw->bytes : nullptr, header));
  return sections_json(sections);
}

}  // namespace tovrin::onenote_import
