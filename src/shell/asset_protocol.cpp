#include "shell/asset_protocol.h"

#include <system_error>

#include "shell/front_end_server.h"
#include "shell/picked_files.h"

namespace tovrin::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDocument = "$DOCUMENT";

// The folder a pattern "$DOCUMENT/…/**" covers, or nullopt for a pattern of another shape.
std::optional<fs::path> pattern_folder(std::string_view pattern, const fs::path& documents) {
  if (!pattern.starts_with(kDocument) || !pattern.ends_with("/**")) return std::nullopt;
  std::string_view middle = pattern.substr(kDocument.size(), pattern.size() - kDocument.size() - 3);
  return documents / fs::path(std::string(middle)).relative_path();
}

bool strictly_inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
    if (f == file.end() || *f != *part) return false;
  }
  return f != file.end();
}

// The absolute path a request names, percent-decoded; nullopt for one with a NUL or relative.
std::optional<fs::path> requested_path(std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string decoded = percent_decode(path);
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  fs::path requested(decoded);
  if (!requested.is_absolute()) return std::nullopt;
  return requested;
}

}  // namespace

std::optional<fs::path> picked_asset_file(std::string_view request_path, const PickedFiles& picked) {
  auto requested = requested_path(request_path);
  auto file = requested ? picked.admitted(*requested) : std::nullopt;
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
  return file;
}

std::optional<fs::path> scoped_asset_file(std::string_view request_path, const std::vector<std::string>& scope,
                                          const fs::path& documents) {
  auto parsed = requested_path(request_path);
  if (!parsed) return std::nullopt;
  const fs::path& requested = *parsed;
  for (const auto& part : requested) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(requested, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  for (const auto& pattern : scope) {
    auto folder = pattern_folder(pattern, documents);
    if (!folder) continue;
    const fs::path real_folder = fs::canonical(*folder, ec);
    if (ec) continue;
    if (strictly_inside(real, real_folder)) return real;
  }
  return std::nullopt;
}

}  // namespace tovrin::shell
