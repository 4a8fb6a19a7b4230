// The notebook walk: the table of contents gives the ordered entry names, every name is resolved
// inside the notebook's folder before anything is read, then each entry is read as a section or,
// for a folder, as a section group with its own table of contents. The walk runs once over the
// disk and once over an unpacked package; each file source is a small policy type.
#include "parser/onenote/notebook.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "base/utf8.h"
#include "parser/log.h"
#include "parser/one/property_set/section_node.h"
#include "parser/onenote/builders.h"
#include "parser/onenote/file_name.h"
#include "parser/onenote/onenote_fs.h"
#include "parser/onenote/store_entry.h"

namespace tovrin::onenote {

using parser::Error;
using parser::ErrorKind;
using parser::onepkg::PackageFs;
using parser::onepkg::TaggedPath;

namespace {

Error invalid_path(std::string message) { return parser::make_error(ErrorKind::InvalidPath, std::move(message)); }

// A table of contents with more nodes than this is refused; its tree may share nodes, so without a
// bound a small file could describe an endless walk.
constexpr std::size_t kMaxTocNodes = 100000;

// Forwards the walk's questions to the disk functions in fs and keeps paths as plain strings with
// "/" between the parts. Walker takes either this type or PackageFiles as its Files parameter, so
// both must offer the same functions: one added for the walk has to go into both.
struct DiskFiles {
  using Path = std::string;
  ErrorOr<parser::SourcePtr> read_file(const Path& path) const { return fs::read_file(path); }
  ErrorOr<bool> exists(const Path& path) const { return fs::exists(path); }
  ErrorOr<bool> is_dir(const Path& path) const { return fs::long_is_dir(path); }
  ErrorOr<std::vector<Path>> list_dir(const Path& path) const { return fs::long_list_dir(path); }
  ErrorOr<Path> canonical_path(const Path& path) const { return fs::long_canonicalize(path); }
  static std::string text(const Path& path) { return base::lossy_utf8(path); }
  // Works on the text alone, without asking the disk: "/n/Work/toc.onetoc2" gives "/n/Work",
  // "toc.onetoc2" gives "." and "/toc.onetoc2" gives "/". Doubled and trailing slashes are
  // skipped, so "a//b/" gives "a". An empty path, or one made of slashes alone, has no parent.
  static std::optional<Path> parent(const Path& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return std::nullopt;
    std::size_t slash = path.rfind('/', end);
    if (slash == std::string::npos) return Path(".");
    std::size_t keep = path.find_last_not_of('/', slash);
    return keep == std::string::npos ? Path("/") : path.substr(0, keep + 1);
  }
  static Path join(const Path& base, const std::vector<std::string>& parts) {
    Path out = base;
    for (const auto& part : parts) {
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    return out;
  }
  // The loop goes one step past the last character so that a final part with no slash after it is
  // still emitted: "/n//Work" gives "n" and "Work". The parts are views into path, which must
  // outlive them.
  static std::vector<std::string_view> components(const Path& path) {
    std::vector<std::string_view> out;
    std::string_view view = path;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= view.size(); ++i) {
      if (i < view.size() && view[i] != '/') continue;
      if (i > start) out.push_back(view.substr(start, i - start));
      start = i + 1;
    }
    return out;
  }
};

// Answers the same questions from an unpacked package. The package is held by reference and must
// outlive this object and the Walker that uses it.
struct PackageFiles {
  using Path = TaggedPath;
  const PackageFs& package;
  ErrorOr<parser::SourcePtr> read_file(const Path& path) const {
    auto bytes = TOVRIN_TRY(parser::onepkg::package_read_file(package, path));
    return parser::make_memory_source(std::move(bytes));
  }
  ErrorOr<bool> exists(const Path& path) const { return parser::onepkg::package_exists(package, path); }
  ErrorOr<bool> is_dir(const Path& path) const { return parser::onepkg::package_is_dir(package, path); }
  ErrorOr<std::vector<Path>> list_dir(const Path& path) const {
    return parser::onepkg::package_read_dir(package, path);
  }
  ErrorOr<Path> canonical_path(const Path& path) const { return parser::onepkg::package_path(package, path); }
  static std::string text(const Path& path) { return path.display(); }
  static std::optional<Path> parent(const Path& path) {
    if (path.empty()) return std::nullopt;
    return path.parent();
  }
  // Joined in the package's own flavour, so the result equals the stored path.
  static Path join(const Path& base, const std::vector<std::string>& parts) {
    char sep = base.flavour == parser::onepkg::PathFlavour::Windows ? '\\' : '/';
    Path out = base;
    for (const auto& part : parts) {
      if (!out.bytes.empty() && out.bytes.back() != sep) out.bytes += sep;
      out.bytes += part;
    }
    return out;
  }
  static std::vector<std::string_view> components(const Path& path) { return path.components(); }
};

struct TocEntry {
  std::uint32_t ordering_id = 0;
  std::string file_name;
};

// State shared by the recursive calls of parse_toc_node: the entries found so far in walk order,
// and the two measures that keep the walk finite.
struct TocWalk {
  const ObjectSpaceAccess& space;
  std::vector<TocEntry> entries;
  // The nodes from the root down to the one being parsed. Its size is the current depth, and
  // meeting one of its members again means the tree loops.
  std::set<ExGuid> on_path;
  std::size_t visited = 0;
};

// Walks the tree depth first and appends each node with a file name to walk.entries. Such a node
// is a leaf here: its children are not followed. The colour returned is used for the root alone;
// the loop over the children drops theirs.
ErrorOr<std::optional<parser::Color>> parse_toc_node(const ExGuid& id, TocWalk& walk) {
  // Counts visits, not distinct nodes, so a node with two parents counts twice. The current node
  // joins on_path further down, so the size is still 0 at the root and at most kMaxContentDepth
  // nodes are open at once.
  if (++walk.visited > kMaxTocNodes || walk.on_path.size() >= static_cast<std::size_t>(kMaxContentDepth))
    return model_error("notebook table of contents nests too deeply");
  const parser::Object* object = walk.space.get_object(id);
  if (object == nullptr) return model_error("notebook content root is missing");
  if (!walk.on_path.insert(id).second) return model_error("notebook table of contents refers back to itself");
  auto node = TOVRIN_TRY(parser::parse_toc_container(*object));
  if (node.filename) {
    if (!node.ordering_id) return model_error("section has no order id");
    walk.entries.push_back({*node.ordering_id, std::move(*node.filename)});
  } else {
    for (const ExGuid& child : node.children) TOVRIN_TRY(parse_toc_node(child, walk));
  }
  // Taking the node off the path lets a second branch share it without being mistaken for a loop;
  // visited still counts that second reading. The error returns above leave it in place, which
  // does not matter because an error ends the whole walk.
  walk.on_path.erase(id);
  return node.color;
}

struct TocNames {
  std::vector<std::string> names;
  std::optional<parser::Color> color;
};

// Flattens the tree into file names in navigation order: collect with parse_toc_node, sort by
// order id, then drop adjacent repeats.
ErrorOr<TocNames> toc_section_names(const ObjectSpaceAccess& root) {
  auto content = root.content_root();
  if (!content) return model_error("notebook has no content root");
  TocWalk walk{root, {}, {}, 0};
  TocNames result;
  result.color = TOVRIN_TRY(parse_toc_node(*content, walk));
  // The sort is stable so that entries with equal order ids keep the order in which the tree was
  // walked.
  std::stable_sort(walk.entries.begin(), walk.entries.end(),
                   [](const TocEntry& a, const TocEntry& b) { return a.ordering_id < b.ordering_id; });
  for (auto& entry : walk.entries) {
    // A repeat is dropped when it directly follows its twin in the sorted list: A, A, B, A becomes
    // A, B, A. The comparison is exact, case included, and has to come before file_name is moved
    // out.
    if (!result.names.empty() && result.names.back() == entry.file_name) continue;
    result.names.push_back(std::move(entry.file_name));
  }
  return result;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Turns an entry name into a path below base in two steps: entry_name_components refuses names
// that are not plainly relative, then the canonical paths are compared to catch links. The result
// is the joined path, not the canonical one, so later names and messages show the entry as the
// notebook spells it.
template <typename Files>
ErrorOr<typename Files::Path> resolve_section_entry(const Files& files, const typename Files::Path& base,
                                                    std::string_view name) {
  auto parts = TOVRIN_TRY(entry_name_components(name));
  if (parts.empty()) return invalid_path("section entry is empty");
  auto candidate = Files::join(base, parts);
  auto exists = files.exists(candidate);
  // A path that does not exist cannot be canonicalised, so it is returned as it is; read_notebook
  // asks again and records the entry as Missing instead of failing the notebook.
  if (exists.is_error() || !exists.value()) return candidate;
  auto canonical_base = files.canonical_path(base);
  if (canonical_base.is_error())
    return invalid_path("failed to resolve base directory: " + canonical_base.error().detail);
  // Resolved with its links, so a link that leads out of the folder is caught here.
  auto canonical_entry = files.canonical_path(candidate);
  if (canonical_entry.is_error())
    return invalid_path("failed to resolve entry path: " + canonical_entry.error().detail);
  auto base_parts = Files::components(canonical_base.value());
  auto entry_parts = Files::components(canonical_entry.value());
  // Compared part by part, because a plain string prefix would accept "/n/Workshop/a.one" as lying
  // inside "/n/Work". The size test comes first: std::equal is given no end for entry_parts and
  // would read past it when the entry has fewer parts than the base.
  if (entry_parts.size() < base_parts.size() || !std::equal(base_parts.begin(), base_parts.end(), entry_parts.begin()))
    return invalid_path("section entry escapes base directory");
  return candidate;
}

// Falls back to the whole text when no file name can be taken from it, so callers always have
// something to compare or print.
std::string last_component_text(std::string_view text) {
  auto name = parser::file_name_of(text);
  return name.is_error() ? std::string(text) : name.release_value();
}

// An entry as the user knows it: its path inside the notebook's folder, so that entries of one name
// in different folders read apart.
std::string entry_label(std::string_view toc_name) {
  auto parts = entry_name_components(toc_name);
  // A name that cannot be split is shown raw. Otherwise the cleaned parts are joined with "/", so
  // "Work\Plans.one" reads "Work/Plans.one".
  if (parts.is_error() || parts->empty()) return std::string(toc_name);
  std::string label;
  for (const auto& part : parts.value()) label += (label.empty() ? "" : "/") + part;
  return label;
}

// A table of contents may list one file several times: what cannot be read is said once.
void add_unreadable(Notebook& notebook, UnreadableSection lost) {
  // Both the name and the reason must match, so one name can appear twice with different reasons.
  for (const auto& known : notebook.unreadable)
    if (known.name == lost.name && known.why == lost.why) return;
  notebook.unreadable.push_back(std::move(lost));
}

// Changes the letters A to Z alone. The bytes of multi-byte UTF-8 characters lie outside that
// range and pass through, so the text stays valid.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Case does not matter, so "Plans.ONE" counts. The text after the last dot must be exactly "one",
// which keeps "x.onetoc2" out, and a bare ".one" is refused because its dot stands at position 0.
bool has_section_extension(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && lower_ascii(std::string(file_name.substr(dot + 1))) == "one";
}

bool has_toc_extension(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  return dot != std::string_view::npos && file_name.substr(dot + 1) == "onetoc2";
}

// Reads one notebook recursively: read_notebook hands folder entries to read_group, which finds
// the group's table of contents and calls read_notebook on it. open_folders is the stack shared by
// these calls, so one Walker serves one walk from its top-level table of contents down.
template <typename Files>
struct Walker {
  const Files& files;
  // Canonical folders of the tables of contents being read, so a group cannot lead back into one.
  std::vector<typename Files::Path> open_folders;

  // A file that parses but is not a section, such as a table of contents listed as one, ends as
  // NotASectionFile. The caller turns any error from here into a warning, so it costs this entry
  // and not the notebook.
  ErrorOr<Section> read_section(const typename Files::Path& path) {
    auto source = TOVRIN_TRY(files.read_file(path));
    auto store = TOVRIN_TRY(parser::parse_store(source));
    bool is_section = TOVRIN_TRY(parser::store_is_section(store));
    if (!is_section) return parser::make_error(ErrorKind::NotASectionFile, Files::text(path));
    std::string name = TOVRIN_TRY(parser::file_name_of(Files::text(path)));
    return build_section(store.one_store(), name);
  }

  // The group's own unreadable sections join the notebook's, under the group's name.
  ErrorOr<SectionGroup> read_group(const typename Files::Path& path, Notebook& notebook) {
    std::string name = TOVRIN_TRY(parser::file_name_of(Files::text(path)));
    auto listing = TOVRIN_TRY(files.list_dir(path));
    // The first entry of the listing with the table of contents extension decides the group; later
    // ones are not looked at. If it fails to parse, the group fails.
    for (const auto& entry : listing) {
      if (!has_toc_extension(last_component_text(Files::text(entry)))) continue;
      Notebook nested = TOVRIN_TRY(read_notebook(entry));
      // Each level puts its own name in front, so "Plans.one" lost in group "Work" is recorded as
      // "Work/Plans.one". The nested notebook's warnings and colour are not passed on; the
      // warnings have already gone to the log. The name is moved out only after this loop has used
      // it.
      for (auto& lost : nested.unreadable) notebook.unreadable.push_back({name + "/" + std::move(lost.name), lost.why});
      return SectionGroup{std::move(name), std::move(nested.entries)};
    }
    return parser::make_error(ErrorKind::TocFileMissing, Files::text(path));
  }

  // Works in a fixed order: read the table of contents, resolve every name, enter the folder on
  // open_folders, read the entries, then look for unlisted ones. Errors up to entering the folder
  // fail this notebook or group as a whole; after that, a failure is recorded and the walk goes
  // on.
  ErrorOr<Notebook> read_notebook(const typename Files::Path& toc_path) {
    auto source = TOVRIN_TRY(files.read_file(toc_path));
    auto store = TOVRIN_TRY(parser::parse_store(source));
    bool is_section = TOVRIN_TRY(parser::store_is_section(store));
    if (is_section) return parser::make_error(ErrorKind::NotATocFile, Files::text(toc_path));
    auto base = Files::parent(toc_path);
    if (!base) return invalid_path("path has no parent directory");
    TocNames names = TOVRIN_TRY(toc_section_names(store.one_store().data_root()));
    std::vector<typename Files::Path> paths;
    // One refused name fails the whole table of contents before any of its sections is read. paths
    // and names.names stay parallel, which the loop below relies on when it takes the label by
    // index.
    for (const auto& name : names.names) paths.push_back(TOVRIN_TRY(resolve_section_entry(files, *base, name)));

    if (open_folders.size() >= static_cast<std::size_t>(kMaxContentDepth))
      return invalid_path("section groups nest too deeply");
    // The canonical form is compared because a link can give one folder several spellings. A link
    // back to the notebook's own folder passes resolve_section_entry, as it does not leave the
    // base, and is stopped here.
    auto folder = files.canonical_path(*base);
    if (folder.is_error()) return invalid_path("failed to resolve base directory: " + folder.error().detail);
    if (std::find(open_folders.begin(), open_folders.end(), folder.value()) != open_folders.end())
      return invalid_path("section group leads back into a folder being read");
    // Nothing between this push and the pop_back at the end returns early. An early return added
    // there would leave the folder on the stack, and a later visit to it would be refused as a
    // loop.
    open_folders.push_back(folder.value());

    Notebook notebook;
    notebook.color = names.color;
    for (std::size_t index = 0; index < paths.size(); ++index) {
      const auto& path = paths[index];
      if (last_component_text(Files::text(path)) == "OneNote_RecycleBin") continue;
      std::string label = entry_label(names.names[index]);
      auto exists = files.exists(path);
      if (exists.is_error() || !exists.value()) {
        warn(notebook,
             fmt::format("Section {} is listed in the notebook's table of contents but is not in its folder", label));
        // The label is moved here, after the warning has been formatted from it.
        add_unreadable(notebook, {std::move(label), Unreadable::Missing});
        continue;
      }
      auto is_dir = files.is_dir(path);
      // When the kind cannot be determined, the entry is treated as a file, and read_section then
      // reports whatever is wrong with it.
      bool folder_entry = !is_dir.is_error() && is_dir.value();
      // The lambda turns an error of either reader into a value, so a damaged section or group is
      // noted below and the loop continues with the next entry.
      auto failure = [&]() -> std::optional<Error> {
        if (folder_entry) {
          auto group = read_group(path, notebook);
          if (group.is_error()) return group.release_error();
          notebook.entries.push_back(SectionEntry{group.release_value()});
        } else {
          auto section = read_section(path);
          if (section.is_error()) return section.release_error();
          notebook.entries.push_back(SectionEntry{section.release_value()});
        }
        return std::nullopt;
      }();
      if (failure) warn_failed(notebook, path, *failure, label);
    }
    // Gets all listed paths, not just those that were read, so an entry that failed above is not
    // tried a second time as unlisted.
    read_unlisted_sections(*base, paths, notebook);
    open_folders.pop_back();
    return notebook;
  }

  // Applies the same test as the search in read_group, so a folder accepted here has a table of
  // contents for that search to find. A folder that cannot be listed counts as holding none.
  bool holds_toc(const typename Files::Path& folder) const {
    auto listing = files.list_dir(folder);
    if (listing.is_error()) return false;
    return std::any_of(listing->begin(), listing->end(), [](const typename Files::Path& entry) {
      return has_toc_extension(last_component_text(Files::text(entry)));
    });
  }

  // Each warning of the walk also goes to the log, as the warnings inside sections do.
  static void warn(Notebook& notebook, std::string message) {
    parser::log_warning(message);
    parser::push_parse_warning(notebook.warnings, {std::move(message), std::nullopt});
  }

  // The warning carries the full path and the error text, while the unreadable list gets the short
  // label. Callers without a label, as for unlisted entries, get the last path component instead.
  static void warn_failed(Notebook& notebook, const typename Files::Path& path, const Error& failure,
                          std::string label = {}) {
    warn(notebook, fmt::format("failed to import section {}: {}", Files::text(path), failure.message()));
    if (label.empty()) label = last_component_text(Files::text(path));
    add_unreadable(notebook, {std::move(label), unreadable_because(failure)});
  }

  // Section files and section group folders in the folder that the table of contents does not name
  // (copied in by hand, or a table of contents from another copy of the notebook) are read after
  // the listed entries, in name order, each with a warning. A folder is a group when it holds a
  // table of contents.
  void read_unlisted_sections(const typename Files::Path& folder, const std::vector<typename Files::Path>& listed,
                              Notebook& notebook) {
    auto listing = files.list_dir(folder);
    if (listing.is_error()) return;
    std::set<std::string> known;
    // Names are compared in lower case, so a listed "plans.one" also covers a file stored as
    // "Plans.one".
    for (const auto& path : listed) known.insert(lower_ascii(last_component_text(Files::text(path))));
    std::vector<std::pair<std::string, typename Files::Path>> unlisted;
    for (const auto& entry : listing.value()) {
      std::string name = last_component_text(Files::text(entry));
      if (name == "OneNote_RecycleBin" || known.contains(lower_ascii(name))) continue;
      auto is_dir = files.is_dir(entry);
      if (is_dir.is_error()) continue;
      // The test depends on the kind: a folder needs a table of contents inside, whatever its
      // name, and a file needs the section extension. Other files in the folder are passed over
      // without a warning.
      if (is_dir.value() ? !holds_toc(entry) : !has_section_extension(name)) continue;
      unlisted.emplace_back(std::move(name), entry);
    }
    // The system lists a folder in no fixed order, so sorting makes the result repeatable. The
    // order is by bytes: "Zoo.one" comes before "apple.one".
    std::sort(unlisted.begin(), unlisted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, path] : unlisted) {
      auto is_dir = files.is_dir(path);
      if (!is_dir.is_error() && is_dir.value()) {
        auto group = read_group(path, notebook);
        if (group.is_error()) {
          warn_failed(notebook, path, group.error());
          continue;
        }
        notebook.entries.push_back(SectionEntry{group.release_value()});
        warn(notebook, fmt::format("Section group {} is not listed in the notebook's table of contents", name));
        continue;
      }
      auto section = read_section(path);
      if (section.is_error()) {
        warn_failed(notebook, path, section.error());
        continue;
      }
      notebook.entries.push_back(SectionEntry{section.release_value()});
      warn(notebook, fmt::format("Section {} is not listed in the notebook's table of contents", name));
    }
  }
};

}  // namespace

// Missing is not among the answers, since read_notebook sets it itself when the file is not there.
// Other kinds of error, IO errors included, count as Damaged.
Unreadable unreadable_because(const Error& failure) {
  switch (failure.kind) {
    case ErrorKind::PasswordProtected: return Unreadable::PasswordProtected;
    case ErrorKind::OldFormat: return Unreadable::OldFormat;
    default: return Unreadable::Damaged;
  }
}

// Accepts both "\" and "/" as separators. "Work\.\Plans.one" gives "Work" and "Plans.one";
// "..\x.one", "\x.one" and "C:x.one" are refused. The result may be empty, as for "" or ".", and
// the caller has to deal with that.
ErrorOr<std::vector<std::string>> entry_name_components(std::string_view name) {
  std::size_t at = 0;
  bool prefix = false;
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    // A network or device path: \\server\share or \\?\...
    return invalid_path("section entry must be a relative path");
  }
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    prefix = true;
    at = 2;
  }
  // Looks behind a drive prefix if there is one: "C:\x" has both prefix and root and is reported
  // as absolute, while "C:x" or "\x" has just one of them and gets the other message.
  bool root = at < name.size() && is_separator(name[at]);
  if (prefix && root) return invalid_path("section entry must be a relative path");
  if (prefix || root) return invalid_path("section entry contains invalid path components");
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The extra step at i == name.size() emits the last piece, which has no separator after it.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !is_separator(name[i])) continue;
    std::string_view piece = name.substr(start, i - start);
    start = i + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return invalid_path("section entry contains invalid path components");
    if (!base::is_valid_utf8(piece)) return invalid_path("section entry contains non-UTF-8 bytes");
    std::string clean = sanitize_file_name(piece);
    // Cleaning can leave nothing of a piece; it is then dropped, as an empty part would add
    // nothing but a separator to the joined path.
    if (!clean.empty()) parts.push_back(std::move(clean));
  }
  return parts;
}

ErrorOr<Notebook> parse_notebook_dir(std::string_view toc_path) {
  DiskFiles files;
  Walker<DiskFiles> walker{files, {}};
  return walker.read_notebook(std::string(toc_path));
}

ErrorOr<Notebook> parse_package_notebook(const PackageFs& package, const TaggedPath& toc_path) {
  PackageFiles files{package};
  Walker<PackageFiles> walker{files, {}};
  return walker.read_notebook(toc_path);
}

ErrorOr<Notebook> parse_onepkg_notebook(std::string_view package_path) {
  auto bytes = TOVRIN_TRY(fs::long_read_file(package_path));
  auto package = TOVRIN_TRY(parser::onepkg::read_onepkg(bytes));
  // The packed bytes are given up before the sections are parsed, so that they need not sit in
  // memory beside the unpacked package. This requires that the package keeps no view into them.
  bytes.clear();
  bytes.shrink_to_fit();
  return parse_package_notebook(package, package.toc);
}

}  // namespace tovrin::onenote
