#pragma once
// A .onepkg package unpacked into a temporary file, and the file operations a notebook walk needs
// over it, so that the walk can run over a package as it runs over a folder on disk.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "parser/errors.h"
#include "parser/onepkg/unpacked_file.h"

namespace tovrin::parser::onepkg {

enum class PathFlavour : std::uint8_t { Unix, Windows };

// A path inside a package: its flavour and its bytes. Equal when the flavour and the sequence
// of components are equal; in the Unix flavour repeated or trailing "/" and "." components do
// not count. Letter case counts.
struct TaggedPath {
  PathFlavour flavour = PathFlavour::Unix;
  std::string bytes;

  static TaggedPath slash(std::string bytes) { return TaggedPath{PathFlavour::Unix, std::move(bytes)}; }
  static TaggedPath backslash(std::string bytes) { return TaggedPath{PathFlavour::Windows, std::move(bytes)}; }

  std::vector<std::string_view> components() const;
  // The path without its last component ("a/b/c.one" -> "a/b"; "c.one" -> "").
  TaggedPath parent() const;
  bool empty() const { return components().empty(); }
  // The bytes as UTF-8 text, invalid sequences shown as U+FFFD.
  std::string display() const;
  bool operator==(const TaggedPath& other) const;
};

struct TaggedPathHash {
  std::size_t operator()(const TaggedPath& path) const noexcept;
};

// Limits checked against the cabinet's own declarations before anything is decompressed: the
// number of entries, their total size, and the bytes the decompressor has to produce to reach
// them (an entry that lies behind the previous one makes it start its folder again).
struct PackageLimits {
  // What the package unpacks to lies in a temporary file while its notebook is read, and every
  // byte of it is read and converted: well under what a desktop can spare in disk and time.
  std::uint64_t max_unpacked_bytes = std::uint64_t{512} << 20;  // 512 MiB
  std::size_t max_files = 10000;
  // A package unpacks to at most this many times its own size (a few kilobytes of a cabinet can
  // hold gigabytes of zeros), though always to this floor, so a small notebook of nearly empty
  // sections still opens.
  std::uint64_t max_ratio = 50;
  std::uint64_t ratio_floor_bytes = std::uint64_t{64} << 20;  // 64 MiB
};

// The most a package of `package_size` bytes may unpack to.
std::uint64_t unpack_limit(const PackageLimits& limits, std::uint64_t package_size);

// Where a stored file's bytes lie in the package's unpacked file.
struct StoredFile {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct PackageFs {
  TaggedPath toc;
  std::unordered_map<TaggedPath, StoredFile, TaggedPathHash> files;
  std::unordered_set<TaggedPath, TaggedPathHash> dirs;
  std::shared_ptr<UnpackedFile> unpacked;
};

// Turns a cabinet entry name into a relative slash-separated path that cannot leave the
// package: "\" and "/" separate, empty and "." pieces go, ".." drops the last kept piece.
// An empty result means the entry names nothing.
TaggedPath normalize_entry_name(std::string_view name);

// Unpacks the whole package into its temporary file, one entry after another, holding no more
// than a piece of an entry in memory at a time. Fails with MalformedPackage (unreadable cabinet, an entry that
// cannot be opened or decompressed, too large to unpack, no table of contents) or IO (an entry
// that cannot be written out).
ErrorOr<PackageFs> read_onepkg(std::span<const std::uint8_t> package, const PackageLimits& limits = {});

// Stores `bytes` as the file at `path` (replacing one stored there), as unpacking does.
ErrorOr<void> package_add_file(PackageFs& fs, TaggedPath path, std::span<const std::uint8_t> bytes);

// The stored file's bytes, read back from the unpacked file; a path that names no stored file fails with an IO error
// "not found in package: " + the path.
ErrorOr<std::vector<std::uint8_t>> package_read_file(const PackageFs& fs, const TaggedPath& path);
bool package_exists(const PackageFs& fs, const TaggedPath& path);
bool package_is_dir(const PackageFs& fs, const TaggedPath& path);
std::vector<TaggedPath> package_read_dir(const PackageFs& fs, const TaggedPath& path);
TaggedPath package_path(const PackageFs& fs, const TaggedPath& path);

}  // namespace tovrin::parser::onepkg
