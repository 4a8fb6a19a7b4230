#include "onenote_import/onenote_import.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/app_state.h"
#include "html/convert.h"
#include "html/onenote_html.h"
#include "notes_folder/file_scope.h"
#include "parser/onenote/onenote_fs.h"
#include "platform/os_error.h"

namespace tovrin::onenote_import {

namespace {

std::string temp_root() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

constexpr std::string_view kParentPrefix = "pemro-onenote-process-";

std::string random_hex() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  return fmt::format("{:016x}", random());
}

// The one folder this process makes its conversion folders in, so that what a crash or a failed
// removal leaves is found in one place and swept at a later start. Its name is chosen once per
// process; it is made (owner-only) when missing, and only a real folder of ours is used.
std::expected<std::string, int> process_parent() {
  static const std::string name = fmt::format("{}{}-{}", kParentPrefix, ::getpid(), random_hex());
  std::string path = temp_root() + "/" + name;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::unexpected(EEXIST);
  return path;
}

// A folder made for one call: created exclusively and owner-only, so no other local user can
// pre-create or swap it, and removed on every way out (with the process's parent folder once it
// is empty).
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    ::rmdir(std::filesystem::path(path_).parent_path().c_str());  // fails while another call uses it
  }

  // "parent/prefix{clock}-{random}": a name that exists already is a new try, never shared. The
  // parent may be removed by a call finishing meanwhile; it is then made again.
  std::expected<void, std::string> create(std::string_view prefix) {
    std::error_code error;
    std::filesystem::create_directories(temp_root(), error);
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto parent = process_parent();
      if (!parent) return std::unexpected(platform::os_error_reason(parent.error()));
      auto now = std::chrono::system_clock::now().time_since_epoch();
      std::string candidate =
          fmt::format("{}/{}{}-{}", *parent, prefix, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
                      random_hex());
      if (::mkdir(candidate.c_str(), 0700) == 0) {
        path_ = candidate;
        return {};
      }
      if (errno != EEXIST && errno != ENOENT) return std::unexpected(platform::last_os_error_reason());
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

// What the file's first bytes say it cannot be, before any conversion: an empty file, or one that
// is no OneNote file at all (every section and table of contents starts with the GUID of its
// type, in either form; a package is a cabinet). Damage is the converter's to find.
std::optional<std::string> refused_at_start(const std::string& path, std::string_view extension) {
  struct stat st {};
  std::ifstream in;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) in.open(path, std::ios::binary);
  if (!in) return std::nullopt;  // the converter says why it cannot be read
  std::array<unsigned char, 16> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0) return "the file is empty";
  if (extension == "onepkg") {
    if (got < 4 || std::memcmp(head.data(), "MSCF", 4) != 0) return "not a OneNote file";
    return std::nullopt;
  }
  // {7B5C52E4-D88C-4DA7-AEB1-5378D02996D3} (section) and {43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}
  // (table of contents) as the file stores them.
  static constexpr std::array<unsigned char, 16> kSection = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                                             0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  static constexpr std::array<unsigned char, 16> kToc = {0xA1, 0x2F, 0xFF, 0x43, 0xD9, 0xEF, 0x76, 0x4C,
                                                         0x9E, 0xE2, 0x10, 0xEA, 0x57, 0x22, 0x76, 0x5F};
  if (got < head.size() || (head != kSection && head != kToc)) return "not a OneNote file";
  return std::nullopt;
}

// What the converter wrote for the section in `file`: the file and, beside it, the folder of the
// same name that holds its pages and pictures.
std::vector<std::string> section_files(const std::string& file) {
  constexpr std::string_view kHtml = ".html";
  if (!file.ends_with(kHtml)) return {file};
  return {file, file.substr(0, file.size() - kHtml.size())};
}

// Removes `paths` on a thread of its own, after the removal `removal` runs (if any) has ended;
// where no thread can be started, at once.
void remove_aside(std::jthread& removal, const std::vector<std::string>& paths) {
  const auto remove = [](const std::vector<std::string>& gone) {
    for (const auto& path : gone) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  if (removal.joinable()) removal.join();
  try {
    removal = std::jthread([remove, paths] { remove(paths); });
  } catch (const std::system_error&) {
    remove(paths);
  }
}

// Where nobody waits for the answer any more; no page reads this text.
constexpr std::string_view kStopped = "The import was stopped.";

// Every section of a conversion, in the answer's order.
std::expected<Sections, std::string> all_sections(
    const std::function<std::expected<SectionOrder, std::string>(const SectionDone&)>& run) {
  Sections done;
  const auto order = run([&](html::ConvertedSection section) {
    done.push_back(std::move(section));
    return true;
  });
  if (!order) return std::unexpected(order.error());
  Sections sections;
  sections.reserve(order->size());
  for (std::size_t index : *order) sections.push_back(std::move(done[index]));
  return sections;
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

std::expected<SectionOrder, std::string> convert_onenote_file(std::string_view path,
                                                              const notes_folder::FileScope& scope,
                                                              const SectionDone& done) {
  std::string extension = lower_extension(path);
  if (extension != "one" && extension != "onetoc2" && extension != "onepkg")
    return std::unexpected("Choose a OneNote file (.one, .onetoc2 or .onepkg).");
  // Only a file the user picked or dropped, reached without a link leading out of a dropped
  // folder; a notebook's sections are read from beside it, in the folder the user chose it from.
  const std::filesystem::path named{std::string(path)};
  if (auto opened = scope.open_chosen(named); !opened && notes_folder::outside_scope(opened.error())) {
    return std::unexpected(notes_folder::forbidden_path(path));
  }
  // As admitted: "x/.." would otherwise be resolved through whatever x is.
  return convert_file(named.lexically_normal().native(), done);
}

std::expected<Sections, std::string> convert_onenote_file(std::string_view path, const notes_folder::FileScope& scope) {
  return all_sections([&](const SectionDone& done) { return convert_onenote_file(path, scope, done); });
}

std::expected<SectionOrder, std::string> convert_file(std::string_view path, const SectionDone& done) {
  if (auto refused = refused_at_start(std::string(path), lower_extension(path)))
    return std::unexpected("Failed to convert OneNote file: " + *refused);
  TempFolder output;
  if (auto made = output.create("pemro-onenote-"); !made)
    return std::unexpected("Failed to create temp directory: " + made.error());
  auto root = onenote::fs::long_canonicalize(output.path());
  if (root.is_error()) return std::unexpected("Failed to read converted output: " + root.error().detail);
  // Each section is read back as soon as it is written, while the next one converts; the answer
  // lists them in the order of their files, as a read of the whole folder would.
  std::vector<std::string> files;
  // A section's own files go once it is read back, while it is handed over; destroyed before
  // `output`, so the folder is gone whole before the answer.
  std::jthread removal;
  const auto read_back = [&](const std::string& file) -> html::Status {
    auto section = html::read_converted_section(file, root.value());
    if (!section) return std::nullopt;
    files.push_back(file);
    remove_aside(removal, section_files(file));
    if (!done(std::move(*section))) return html::report(std::string(kStopped));
    return std::nullopt;
  };
  std::vector<onenote::UnreadableSection> unreadable;
  if (auto failed = html::convert_to_html(path, output.path(), &unreadable, read_back))
    return std::unexpected("Failed to convert OneNote file: " + failed->message);
  // A notebook of which nothing could be read still says which sections those were.
  if (files.empty() && unreadable.empty())
    return std::unexpected(std::string("No readable pages were found in the converted OneNote file."));
  SectionOrder order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return html::before_in_output(files[a], files[b]); });
  for (const auto& lost : unreadable) {
    html::ConvertedSection section;
    section.name = lost.name;
    section.unreadable = std::string(unreadable_word(lost.why));
    if (!done(std::move(section))) return std::unexpected(std::string(kStopped));
    order.push_back(order.size());
  }
  return order;
}

std::expected<Sections, std::string> convert_file(std::string_view path) {
  return all_sections([&](const SectionDone& done) { return convert_file(path, done); });
}

std::expected<SectionOrder, std::string> convert_onenote_bytes_raw(const std::vector<std::uint8_t>* body,
                                                                   const std::string* file_name_header,
                                                                   const SectionDone& done) {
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
  return convert_file(file, done);
}

void sweep_stale_conversion_folders() {
  const std::string root = temp_root();
  DIR* folder = ::opendir(root.c_str());
  if (!folder) return;
  const auto day_ago = std::chrono::system_clock::now() - std::chrono::hours(24);
  const auto cutoff = std::chrono::duration_cast<std::chrono::seconds>(day_ago.time_since_epoch()).count();
  while (dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    // This process's parents and the single folders of earlier versions, which had no parent.
    if (!name.starts_with("pemro-onenote-")) continue;
    const std::string path = root + "/" + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (st.st_mtim.tv_sec >= cutoff) continue;  // another process may be converting in it now
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ::closedir(folder);
}

json section_json(html::ConvertedSection section) {
  json pages = json::array();
  for (auto& page : section.pages) {
    json item = json::object();
    item["title"] = std::move(page.title);
    // Moved, not copied: the pages' HTML is most of a large answer.
    item["html"] = std::move(page.html);
    item["level"] = page.level;
    pages.push_back(std::move(item));
  }
  json item = json::object();
  item["name"] = std::move(section.name);
  item["pages"] = std::move(pages);
  if (!section.groups.empty()) item["groups"] = std::move(section.groups);
  if (section.unreadable) item["unreadable"] = std::move(*section.unreadable);
  if (!section.lost_pages.empty()) item["lostPages"] = section.lost_pages;
  return item;
}

json sections_json(Sections sections) {
  json out = json::array();
  for (auto& section : sections) out.push_back(section_json(std::move(section)));
  return out;
}

namespace {

// The answer of an import command: handed over section by section where the transport takes it
// so (core/command.h), else whole.
CommandResult answer_sections(const CommandContext& ctx,
                              const std::function<std::expected<SectionOrder, std::string>(const SectionDone&)>& run) {
  const AnswerElement& element = ctx.request.answer_element;
  if (!element) return sections_json(TOVRIN_TRY(all_sections(run)));
  const auto order =
      TOVRIN_TRY(run([&](html::ConvertedSection section) { return element(section_json(std::move(section))); }));
  return json(order);
}

}  // namespace

CommandResult convert_onenote(const Args& args, CommandContext& ctx) {
  auto path = TOVRIN_TRY(args.string("inputPath"));
  const auto& scope = ctx.state.get<notes_folder::FileScope>();
  return answer_sections(ctx, [&](const SectionDone& done) { return convert_onenote_file(path, scope, done); });
}

CommandResult convert_onenote_bytes(const Args&, CommandContext& ctx) {
  const auto& raw = ctx.request.raw;
  const std::string* header = nullptr;
  if (raw) {
    auto it = raw->headers.find("x-file-name");
    if (it != raw->headers.end()) header = &it->second;
  }
  const auto* body = raw ? &raw->bytes : nullptr;
  return answer_sections(ctx, [&](const SectionDone& done) { return convert_onenote_bytes_raw(body, header, done); });
}

}  // namespace tovrin::onenote_import
