/*
 * Unpacks a OneNote package into one UnpackedFile plus a map from paths to byte ranges, and
 * answers lookups, listings and reads from these. The package is first weighed by what it
 * declares, the header's counts before the archive is opened and the sizes before anything is
 * decompressed; the real output is then held to the same limit. Entry names are normalised to
 * slash paths before they become keys, and a lookup matches only a path of the same flavour. Files
 * added later are appended to the same storage, and only the map is redirected.
 */
#include "parser/onepkg/package_fs.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "parser/onepkg/cabinet.h"

namespace tovrin::parser::onepkg {
namespace {

// `a\b` is two components in the Windows flavour but a single one in the other.
bool is_separator(PathFlavour flavour, char c) { return c == '/' || (flavour == PathFlavour::Windows && c == '\\'); }

bool has_toc_extension(const TaggedPath& path) {
  auto parts = path.components();
  if (parts.empty()) return false;
  std::string_view last = parts.back();
  auto dot = last.rfind('.');
  // A name that is nothing but the extension, such as ".onetoc2", does not count as having one.
  if (dot == std::string_view::npos || dot == 0) return false;
  return last.substr(dot + 1) == "onetoc2";
}

// What unpacking would cost, from the cabinet's own declarations: the bytes it would hold in
// memory and the bytes the decompressor has to produce to reach them (reaching an entry means
// producing every byte of its folder before it, from the folder's start again when the entry lies
// behind the previous one, or in another folder).
struct UnpackCost {
  // Includes entries whose names normalise to nothing, which `work` leaves out.
  std::uint64_t declared = 0;
  std::uint64_t work = 0;
};

// Two 100-byte entries at offsets 0 and 100 of one folder cost 100 each, 200 in all. Listed the
// other way round, the first costs 200 and the second restarts the folder for another 100, so the
// work is 300 while `declared` stays 200.
UnpackCost unpack_cost(const std::vector<CabinetEntry>& entries) {
  UnpackCost cost;
  std::optional<std::size_t> folder;
  std::uint64_t position = 0;
  for (const auto& entry : entries) {
    cost.declared += entry.length;
    if (normalize_entry_name(entry.name).empty()) continue;  // never opened
    // Widened first, because the sum of two 32-bit values can pass 32 bits.
    std::uint64_t end = std::uint64_t{entry.offset} + entry.length;
    if (folder != entry.folder || entry.offset < position) position = 0;
    cost.work += end > position ? end - position : 0;
    folder = entry.folder;
    position = end;
  }
  return cost;
}

// The first 16 bytes a section or a table of contents starts with, in either form: the GUID of
// its type ({7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}, {43FF2FA1-EFD9-4C76-9EE2-10EA5722765F}) as
// stored. Any other file is kept as it is.
std::span<const Cabinet::Head> expected_heads(const TaggedPath& path) {
  static constexpr Cabinet::Head kSection = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                             0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  static constexpr Cabinet::Head kToc = {0xA1, 0x2F, 0xFF, 0x43, 0xD9, 0xEF, 0x76, 0x4C,
                                         0x9E, 0xE2, 0x10, 0xEA, 0x57, 0x22, 0x76, 0x5F};
  static constexpr std::array<Cabinet::Head, 2> kOneNote = {kSection, kToc};
  const std::string_view bytes = path.bytes;
  // The result points at static storage, so it stays valid for the whole read.
  if (bytes.ends_with(".one") || bytes.ends_with(".onetoc2")) return kOneNote;
  // No heads means no head check in the cabinet reader, so such a file is unpacked in full.
  return {};
}

// Megabytes as the import says sizes (decimal), rounded up so a refusal never names the limit.
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / 1000000 + (bytes % 1000000 != 0)); }

}  // namespace

// The pieces are views into `bytes`: they must not outlive this path or a change to it. Unlike
// normalize_entry_name, this keeps ".." as a component.
std::vector<std::string_view> TaggedPath::components() const {
  std::vector<std::string_view> parts;
  std::string_view view = bytes;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= view.size(); ++i) {
    if (i == view.size() || is_separator(flavour, view[i])) {
      std::string_view piece = view.substr(start, i - start);
      if (!piece.empty() && piece != ".") parts.push_back(piece);
      start = i + 1;
    }
  }
  return parts;
}

// "a/b/c" gives "a/b"; a single component or an empty path gives an empty one, which
// package_read_dir relies on to recognise the top level.
TaggedPath TaggedPath::parent() const {
  auto parts = components();
  std::string joined;
  char sep = flavour == PathFlavour::Windows ? '\\' : '/';
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i > 0) joined.push_back(sep);
    joined.append(parts[i]);
  }
  return TaggedPath{flavour, std::move(joined)};
}

std::string TaggedPath::display() const { return base::lossy_utf8(bytes); }

// Compares components, not raw bytes, so "a//b" and "./a/b" both equal "a/b".
bool TaggedPath::operator==(const TaggedPath& other) const {
  return flavour == other.flavour && components() == other.components();
}

// Hashes the same components that equality compares, so that equal paths spelled differently land
// in the same bucket. Change the two together.
std::size_t TaggedPathHash::operator()(const TaggedPath& path) const noexcept {
  std::size_t h = std::hash<int>{}(static_cast<int>(path.flavour));
  for (std::string_view part : path.components()) h = h * 1099511628211u ^ std::hash<std::string_view>{}(part);
  return h;
}

// Splits at both kinds of slash. A ".." drops the component kept before it, or nothing at the
// root, so the result cannot climb above the package: `a\..\..\b` gives "b". The result is empty
// when no component survives.
TaggedPath normalize_entry_name(std::string_view name) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view piece = name.substr(start, i - start);
      // Moved on before the early continues; otherwise a skipped piece would be joined to the next
      // one.
      start = i + 1;
      if (piece.empty() || piece == ".") continue;
      if (piece == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.push_back(piece);
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined.append(kept[i]);
  }
  return TaggedPath::slash(std::move(joined));
}

// The larger of the ratio's allowance and the floor, cut to the maximum. With a ratio of 100, a
// floor of 50 MB and a maximum of 2000 MB, a 0.1 MB package gets 50, one of 1 MB gets 100 and one
// of 30 MB gets 2000.
std::uint64_t unpack_limit(const PackageLimits& limits, std::uint64_t package_size) {
  // Dividing first finds an overflow before it happens and settles for the largest value. A ratio
  // of 0 is raised to 1 for the division only; the allowance is then 0 and the floor decides.
  std::uint64_t by_ratio =
      package_size > std::numeric_limits<std::uint64_t>::max() / std::max<std::uint64_t>(limits.max_ratio, 1)
          ? std::numeric_limits<std::uint64_t>::max()
          : package_size * limits.max_ratio;
  return std::min(limits.max_unpacked_bytes, std::max(by_ratio, limits.ratio_floor_bytes));
}

ErrorOr<PackageFs> read_onepkg(std::span<const std::uint8_t> package, const PackageLimits& limits) {
  // The header's counts first: opening an archive costs time in the number of its entries.
  if (auto counts = declared_counts(package);
      counts && (counts->files > limits.max_files || counts->folders > limits.max_files))
    return make_error(ErrorKind::MalformedPackage, "package holds too many entries to unpack (" +
                                                       std::to_string(counts->files) + " files in " +
                                                       std::to_string(counts->folders) + " folders)");
  auto cabinet = Cabinet::open(package);
  if (cabinet.is_error())
    return make_error(ErrorKind::MalformedPackage, "failed to read cabinet: " + cabinet.error().detail);
  const auto& entries = cabinet->entries();
  const std::uint64_t limit = unpack_limit(limits, package.size());
  // Counted again on the entries really listed, since the header's number is only a declaration.
  if (entries.size() > limits.max_files)
    return make_error(ErrorKind::MalformedPackage,
                      "package holds too many entries to unpack (" + std::to_string(entries.size()) + " files)");
  if (const UnpackCost cost = unpack_cost(entries); cost.declared > limit || cost.work > limit)
    return make_error(ErrorKind::MalformedPackage, "package is too large to unpack (" +
                                                       megabytes(std::max(cost.declared, cost.work)) + " MB unpacked)");
  // The declared sizes are a promise of the file; what the decompressor writes is counted as well.
  cabinet->limit_output(limit);

  PackageFs fs;
  fs.unpacked = TOVRIN_TRY(UnpackedFile::create());
  // Depth of the shallowest table of contents so far; empty until one is found.
  std::optional<std::size_t> toc_depth;
  for (const auto& entry : entries) {
    TaggedPath path = normalize_entry_name(entry.name);
    auto parts = path.components();
    if (parts.empty()) continue;
    if (auto ok = cabinet->check_entry(entry); ok.is_error())
      return make_error(ErrorKind::MalformedPackage,
                        "failed to read cabinet entry " + entry.name + ": " + ok.error().detail);
    // The pieces are appended one after another, so the entry's bytes form one unbroken range from
    // here.
    const std::uint64_t offset = fs.unpacked->size();
    std::optional<Error> unwritten;
    auto read = cabinet->read_entry(
        entry,
        [&](std::span<const std::uint8_t> piece) {
          auto written = fs.unpacked->append(piece);
          if (written.is_error()) unwritten = written.error();
          return !written.is_error();
        },
        expected_heads(path));
    // Must precede the test of `read`: the sink can answer only false, which would pass for damage
    // to the package, and its answer is ignored when a head is refused.
    if (unwritten) return *unwritten;
    // Bytes that cannot be unpacked (cut short, a bad checksum, more than declared) are the
    // package's damage, not a fault of the reading.
    if (read.is_error())
      return make_error(ErrorKind::MalformedPackage,
                        "failed to unpack cabinet entry " + entry.name + ": " + read.error().detail);
    // Is 16 when the read stopped at a refused head, so the stored range matches what was
    // appended.
    const std::uint64_t length = read.value();

    std::string ancestor;
    // For "a/b/c.one" this adds "a" and "a/b"; the file's own name is left out.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      if (i > 0) ancestor.push_back('/');
      ancestor.append(parts[i]);
      fs.dirs.insert(TaggedPath::slash(ancestor));
    }
    // Strictly smaller, so among equals the first in archive order stays.
    if (has_toc_extension(path) && (!toc_depth || parts.size() < *toc_depth)) {
      fs.toc = path;
      toc_depth = parts.size();
    }
    // Comes last because it moves `path`, into which `parts` points. A repeated path replaces the
    // earlier range, whose bytes stay in the storage unused.
    fs.files.insert_or_assign(std::move(path), StoredFile{offset, length});
  }
  if (!toc_depth) return make_error(ErrorKind::MalformedPackage, "package does not contain a .onetoc2 file");
  return fs;
}

// The map changes only after the append has succeeded, so a failure leaves an existing file of
// that path readable as before.
ErrorOr<void> package_add_file(PackageFs& fs, TaggedPath path, std::span<const std::uint8_t> bytes) {
  if (!fs.unpacked) fs.unpacked = TOVRIN_TRY(UnpackedFile::create());
  const std::uint64_t offset = fs.unpacked->size();
  TOVRIN_TRY(fs.unpacked->append(bytes));
  fs.files.insert_or_assign(std::move(path), StoredFile{offset, bytes.size()});
  return {};
}

ErrorOr<std::vector<std::uint8_t>> package_read_file(const PackageFs& fs, const TaggedPath& path) {
  auto it = fs.files.find(path);
  if (it == fs.files.end() || !fs.unpacked) return make_error(ErrorKind::IO, "not found in package: " + path.display());
  return fs.unpacked->read(it->second.offset, it->second.length);
}

bool package_exists(const PackageFs& fs, const TaggedPath& path) {
  return fs.files.contains(path) || fs.dirs.contains(path);
}

bool package_is_dir(const PackageFs& fs, const TaggedPath& path) { return fs.dirs.contains(path); }

// Scans all files and folders, files first. An unknown path gives an empty list, not an error.
std::vector<TaggedPath> package_read_dir(const PackageFs& fs, const TaggedPath& path) {
  bool top_level = path.empty();
  auto is_child = [&](const TaggedPath& candidate) {
    TaggedPath parent = candidate.parent();
    return top_level ? parent.empty() : parent == path;
  };
  std::vector<TaggedPath> children;
  for (const auto& [file, bytes] : fs.files)
    if (is_child(file)) children.push_back(file);
  for (const auto& dir : fs.dirs)
    if (is_child(dir)) children.push_back(dir);
  return children;
}

// Returns the path as given without consulting the package, so one that does not exist comes back
// too.
TaggedPath package_path(const PackageFs&, const TaggedPath& path) { return path; }

}  // namespace tovrin::parser::onepkg
