#pragma once
// The asset protocol: the page loads note images by "asset://localhost/<percent-encoded absolute
// path>". Only files inside the asset-protocol scope are served, checked after resolving links.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes_folder/file_scope.h"
#include "platform/files.h"

namespace tovrin::shell {

// Images are at most 50 MiB; no asset larger than that is served.
inline constexpr std::size_t kMaxAssetBytes = 52'428'800;

// Where an admitted file comes from: the notes folders' images store, which serves images only,
// or a dialog in which the user picked it, which serves it whatever its type.
enum class AssetOrigin { Store, Picked };

// A file the check accepted, opened by the check itself: what is served is what was judged,
// whatever is renamed or linked in its place afterwards.
struct ScopedAsset {
  std::filesystem::path path;  // links resolved
  platform::UniqueFd fd;
  AssetOrigin origin = AssetOrigin::Store;
};

// The file a request names, when it is a regular file inside one of the scope's patterns
// ("$DOCUMENT/<folder>/**"); nullopt when it is outside, climbs with "..", or does not exist.
std::optional<ScopedAsset> scoped_asset_file(std::string_view request_path, const std::vector<std::string>& scope,
                                             const std::filesystem::path& documents);

struct AssetReply {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Reads the asset (at most kMaxAssetBytes), typed by its name's extension, never by its bytes: a
// stored asset only under an image extension (403 otherwise); a picked file as an image, a PDF or
// else "application/octet-stream". Blocking, so it runs off the UI thread.
AssetReply asset_reply(const ScopedAsset& asset);

// The file a request names when the user picked exactly that path in a dialog this run; nullopt
// otherwise or when it is not a regular file. Opened by the check, as above.
std::optional<ScopedAsset> picked_asset_file(std::string_view request_path, const notes_folder::FileScope& picked);

}  // namespace tovrin::shell
