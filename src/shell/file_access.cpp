// The file-access plugin: reading and writing exactly the files the user picked in the open and
// save dialogs during this run, and listing and reading (never writing) below folders dropped onto
// the window. Any other path answers "forbidden path: {path}". The reads and writes run on the
// worker pool, so a large file never holds the window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <fmt/format.h>

#include "base/error_or.h"
#include "core/args.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/replace_file.h"
#include "shell/front_end_server.h"
#include "shell/plugins.h"
#include "shell/shell_parts.h"

namespace tovrin::shell {

namespace {

// A chosen file is read whole into memory; nothing the page imports comes near this.
constexpr std::uint64_t kMaxReadBytes = 256ull << 20;

// The entries of a dropped folder, unsorted: name, kind and size. Links are named as links and
// not followed, so a listing never leads out of the folder.
std::expected<json, std::string> list_folder(const std::filesystem::path& folder, const std::string& path) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::unexpected(fmt::format("Could not read {}: {}", path, error.message()));
  json entries = json::array();
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;  // gone since the listing
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", S_ISDIR(st.st_mode)},
                       {"isFile", S_ISREG(st.st_mode)},
                       {"isSymlink", S_ISLNK(st.st_mode)},
                       {"size", static_cast<std::uint64_t>(st.st_size)}});
  }
  if (error) return std::unexpected(fmt::format("Could not read {}: {}", path, error.message()));
  return entries;
}

// The path of a call: the "path" argument, or for a raw body its "path" header (percent-encoded).
std::expected<std::string, std::string> call_path(const Request& request) {
  if (request.raw) {
    auto it = request.raw->headers.find("path");
    if (it == request.raw->headers.end()) return std::unexpected(Args(request).missing("path"));
    return percent_decode(it->second);
  }
  return Args(request).string("path");
}

// The file a write names, once admitted: only a file picked in a dialog.
std::expected<std::string, std::string> admitted_for_writing(PluginCall& call) {
  const auto path = TOVRIN_TRY(call_path(call.request));
  auto admitted = path.find('\0') == std::string::npos ? call.shell.picked_files.admitted(path) : std::nullopt;
  if (!admitted) return std::unexpected(notes_folder::forbidden_path(path));
  return admitted->string();
}

// What a read names, opened once admitted: a file picked in a dialog (not for read_dir), or
// anything reached below a folder dropped onto the window without a link leading out of it. The
// open descriptor is what is read, so nothing put in the path's place later is.
struct Opened {
  std::string path;  // as the call named it, for messages
  std::shared_ptr<platform::UniqueFd> fd;
};

std::expected<Opened, std::string> opened_for_reading(PluginCall& call, bool listing) {
  auto path = TOVRIN_TRY(call_path(call.request));
  const bool picked = !listing && path.find('\0') == std::string::npos && call.shell.picked_files.admitted(path);
  std::expected<platform::UniqueFd, int> fd = std::unexpected(EACCES);
  if (picked || call.shell.picked_files.below_folder(path)) {
    fd = call.shell.picked_files.open_chosen(path, listing ? O_RDONLY | O_DIRECTORY : O_RDONLY);
  }
  if (!fd) {
    const int error = fd.error();
    return std::unexpected(notes_folder::outside_scope(error)
                               ? notes_folder::forbidden_path(path)
                               : fmt::format("Could not read {}: {}", path, platform::os_error_reason(error)));
  }
  return Opened{std::move(path), std::make_shared<platform::UniqueFd>(std::move(*fd))};
}

std::expected<std::string, std::string> read_whole(const Opened& opened) {
  auto bytes = platform::read_bounded(opened.fd->get(), kMaxReadBytes);
  if (bytes) return std::move(*bytes);
  std::string reason;
  switch (bytes.error().kind) {
    case platform::ReadFailure::Kind::NotRegular: reason = "it is not a regular file"; break;
    case platform::ReadFailure::Kind::TooLarge: reason = "the file is larger than 256 MiB"; break;
    default: reason = bytes.error().reason();
  }
  return std::unexpected(fmt::format("Could not read {}: {}", opened.path, reason));
}

Started read_dir(PluginCall& call) {
  auto opened = TOVRIN_TRY(opened_for_reading(call, true));
  call.shell.pool.submit([opened = std::move(opened), respond = call.respond] {
    auto entries = list_folder(platform::descriptor_path(*opened.fd), opened.path);
    respond(entries ? CommandResult(std::move(*entries)) : CommandResult(std::unexpected(entries.error())));
  });
  return {};
}

Started write_text_file(PluginCall& call) {
  auto path = TOVRIN_TRY(admitted_for_writing(call));
  if (!call.request.raw) return std::unexpected(std::string("write_text_file takes the text as the request body"));
  std::string text(call.request.raw->bytes.begin(), call.request.raw->bytes.end());
  call.shell.pool.submit([path = std::move(path), text = std::move(text), respond = call.respond] {
    auto written = notes_folder::write_picked_file(path, text);
    respond(written ? CommandResult(nullptr) : CommandResult(std::unexpected(written.error())));
  });
  return {};
}

// The folder beside a saved file that holds the files it links to: "notes.md" keeps its pictures in
// "notes_files", as browsers keep a saved page's.
std::string beside_folder_name(const std::filesystem::path& saved) { return saved.stem().string() + "_files"; }

// A plain file name: nothing that climbs, descends or hides a NUL.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Writes the body as the file `name` in the folder beside a file the user named in the save dialog,
// creating the folder; answers the file's path relative to the saved file's folder. No link is
// followed on the way, so nothing lands outside that folder.
Started write_beside(PluginCall& call) {
  auto saved = TOVRIN_TRY(admitted_for_writing(call));
  if (!call.request.raw) return std::unexpected(std::string("write_beside takes the bytes as the request body"));
  auto name_header = call.request.raw->headers.find("name");
  if (name_header == call.request.raw->headers.end()) return std::unexpected(Args(call.request).missing("name"));
  std::string name = percent_decode(name_header->second);
  if (!plain_file_name(name)) return std::unexpected(fmt::format("not a plain file name: {}", name));
  std::string bytes(call.request.raw->bytes.begin(), call.request.raw->bytes.end());
  call.shell.pool.submit(
      [saved = std::filesystem::path(saved), name = std::move(name), bytes = std::move(bytes), respond = call.respond] {
        const std::string folder = beside_folder_name(saved);
        const std::string shown = (saved.parent_path() / folder / name).string();
        auto opened = platform::open_folder_beneath(saved.parent_path(), folder, true);
        if (!opened) {
          return respond(
              std::unexpected(fmt::format("Could not write {}: {}", shown, platform::os_error_reason(opened.error()))));
        }
        auto written = platform::replace_file(platform::descriptor_path(*opened) / name, bytes);
        if (!written)
          return respond(std::unexpected(fmt::format("Could not write {}: {}", shown, written.error().reason())));
        respond(json(folder + "/" + name));
      });
  return {};
}

// A piece of a file the page reads in turns, so no answer is large enough to hold the window while
// it is handed over: at most this many bytes per call.
constexpr std::uint64_t kMaxRangeBytes = 16ull << 20;

// Bytes `offset` to `offset + length` of an admitted file, fewer at its end: the page has read it
// all once an answer comes back shorter than asked.
Started read_file_range(PluginCall& call) {
  auto opened = TOVRIN_TRY(opened_for_reading(call, false));
  Args args(call.request);
  const auto offset = TOVRIN_TRY(args.u64("offset"));
  const auto length = TOVRIN_TRY(args.u64("length"));
  if (length > kMaxRangeBytes || offset > (std::uint64_t{1} << 62)) {
    return std::unexpected(
        fmt::format("read_file_range reads at most {} bytes at an offset below 2^62", kMaxRangeBytes));
  }
  call.shell.pool.submit([opened = std::move(opened), offset, length, respond = call.respond] {
    const auto& path = opened.path;
    auto bytes = platform::read_range(platform::descriptor_path(*opened.fd), offset, static_cast<std::size_t>(length));
    if (!bytes) {
      const auto& failure = bytes.error();
      return respond(std::unexpected(fmt::format(
          "Could not read {}: {}", path,
          failure.kind == platform::ReadFailure::Kind::NotRegular ? "it is not a regular file" : failure.reason())));
    }
    respond(json::binary(json::binary_t::container_type(bytes->begin(), bytes->end())));
  });
  return {};
}

// Bytes go back as they are; text as a JSON string, invalid UTF-8 replaced by U+FFFD.
template <bool Binary>
Started read_file(PluginCall& call) {
  auto opened = TOVRIN_TRY(opened_for_reading(call, false));
  call.shell.pool.submit([opened = std::move(opened), respond = call.respond] {
    auto bytes = read_whole(opened);
    if (!bytes) return respond(std::unexpected(bytes.error()));
    if (Binary) return respond(json::binary(json::binary_t::container_type(bytes->begin(), bytes->end())));
    respond(json(std::move(*bytes)));
  });
  return {};
}

// The path comes as an argument or, with a request body, as the "path" header.
constexpr PluginCommand kFsCommands[] = {
    {"read_dir", answer_later<read_dir>, "path"},
    {"read_file", answer_later<read_file<true>>, "path"},
    {"read_text_file", answer_later<read_file<false>>, "path"},
    {"read_file_range", answer_later<read_file_range>, "path offset length"},
    {"write_text_file", answer_later<write_text_file>, "path"},
    {"write_beside", answer_later<write_beside>, "path name"},
};

}  // namespace

PluginCommands fs_commands() { return kFsCommands; }

}  // namespace tovrin::shell
