// The notebook walk over folders made in a temporary directory, and over a package made from one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "parser/onenote/notebook.h"
#include "parser/support/store_builder.h"

namespace tovrin::onenote {
namespace {

namespace fs = std::filesystem;
using namespace parser::test;

constexpr std::uint32_t kTocContainer = 0x20001;
constexpr std::uint32_t kTocChildren = 0x24001CF6;
constexpr std::uint32_t kFolderChildFilename = 0x1C001D6B;
constexpr std::uint32_t kOrderingId = 0x14001CB9;

Bytes text_value(const std::u16string& text) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(text.size() * 2));
  for (char16_t c : text) w.u16(c);
  return w.bytes;
}

Node declare_refs(FileWriter& w, std::uint32_t jcid, std::uint8_t n,
                  const std::vector<std::pair<std::uint32_t, Bytes>>& props,
                  const std::vector<std::uint32_t>& object_ids) {
  Chunk set = w.add(FileWriter::prop_set(props, object_ids));
  return single(0xA4, set, ByteWriter{}.u32(n).u32(jcid).u8(0).u8(1).bytes);
}

// A table of contents listing (file name, ordering id) in the given tree order.
Bytes toc_file(const std::vector<std::pair<std::u16string, std::uint32_t>>& entries) {
  FileWriter w;
  std::vector<Node> revision{table_start(), table_entry(0, kObjectGuid), table_end()};
  std::vector<std::uint32_t> children;
  std::uint8_t n = 2;
  for (const auto& [name, order] : entries) {
    revision.push_back(
        declare_refs(w, kTocContainer, n,
                     {{kFolderChildFilename, text_value(name)}, {kOrderingId, ByteWriter{}.u32(order).bytes}}, {}));
    children.push_back(n++);
  }
  revision.push_back(declare_refs(w, kTocContainer, 1,
                                  {{kTocChildren, ByteWriter{}.u32(static_cast<std::uint32_t>(children.size())).bytes}},
                                  children));
  revision.push_back(root2(1, 0, 1));
  return section_with(w, {object_space(w, kSpaceGuid, {revision_list(w, {revision})})}, kSpaceGuid, kToc);
}

// A section without pages; its name comes from its file name.
// A section; a locked one's revision starts with the key its objects are encrypted with.
Bytes section_file(bool locked = false) {
  FileWriter w;
  std::vector<Node> nodes;
  if (locked) nodes.push_back(single(0x07C, w.add(Bytes(32, 0x5A))));
  for (Node& node : std::vector<Node>{
           table_start(), table_entry(0, kObjectGuid), table_end(),
           declare(w, 0x20031, 2, 0,
                   {{0x14001D82, ByteWriter{}.u32(1).bytes}, {0x1400348B, ByteWriter{}.u32(1).bytes}}),
           declare(w, 0x60007, 3, 0, {{0x18001C65, ByteWriter{}.u64(1).bytes}}), root2(3, 0, 1), root2(2, 0, 2)})
    nodes.push_back(std::move(node));
  return simple_section(w, nodes);
}

void write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tovrin-walk-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// The entries as "name" for a section and "name[...]" for a group.
std::string outline_of(const std::vector<SectionEntry>& entries) {
  std::string out;
  for (const auto& entry : entries) {
    if (!out.empty()) out += " ";
    if (const auto* section = entry.section()) out += section->display_name;
    else out += entry.group()->display_name + "[" + outline_of(entry.group()->entries) + "]";
  }
  return out;
}

// Second, First, a missing section, a group, a name with characters a file name cannot hold, the
// recycle bin.
void write_notebook(const fs::path& folder) {
  write(folder / "Notebook.onetoc2", toc_file({{u"Second.one", 2},
                                               {u"First.one", 1},
                                               {u"Missing.one", 3},
                                               {u"Group", 4},
                                               {u"Wild*card?.one", 6},
                                               {u"OneNote_RecycleBin", 7}}));
  write(folder / "First.one", section_file());
  write(folder / "Second.one", section_file());
  write(folder / "Wildcard.one", section_file());
  write(folder / "Group" / "Group.onetoc2", toc_file({{u".\\Third.one", 1}}));
  write(folder / "Group" / "Third.one", section_file());
  write(folder / "OneNote_RecycleBin" / "Bin.onetoc2", toc_file({{u"Old.one", 1}}));
}

TEST(NotebookWalk, FolderGivesSectionsAndGroupsInOrder) {
  TempDir dir;
  write_notebook(dir.path / "Notes");
  // A group folder that links back to the notebook's own folder.
  fs::create_directory_symlink(dir.path / "Notes", dir.path / "Notes" / "Loop");
  write(dir.path / "Notes" / "Notebook.onetoc2", toc_file({{u"Second.one", 2},
                                                           {u"First.one", 1},
                                                           {u"Missing.one", 3},
                                                           {u"Group", 4},
                                                           {u"Loop", 5},
                                                           {u"Wild*card?.one", 6},
                                                           {u"OneNote_RecycleBin", 7}}));

  auto notebook = parse_notebook_dir((dir.path / "Notes" / "Notebook.onetoc2").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_EQ(outline_of(notebook->entries), "First Second Group[Third] Wildcard");
  ASSERT_EQ(notebook->warnings.size(), 2u);
  EXPECT_EQ(notebook->warnings[0].message,
            "Section Missing.one is listed in the notebook's table of contents but is not in its folder");
  EXPECT_EQ(notebook->warnings[1].message, "failed to import section " + (dir.path / "Notes" / "Loop").string() +
                                               ": Invalid path: section group leads back into a folder being read");
}

std::vector<std::pair<std::string, Unreadable>> unreadable_of(const Notebook& notebook) {
  std::vector<std::pair<std::string, Unreadable>> out;
  for (const auto& lost : notebook.unreadable) out.emplace_back(lost.name, lost.why);
  return out;
}

// Every section the notebook lists that is not read is named with why: missing from the folder,
// password-protected, older than OneNote 2010 or damaged, inside a group under the group's name.
// A group folder the table of contents does not list is read as the unlisted sections are.
TEST(NotebookWalk, SectionsThatCannotBeReadAreNamedWithWhy) {
  TempDir dir;
  const fs::path notes = dir.path / "Notes";
  write(notes / "Notebook.onetoc2", toc_file({{u"Gone.one", 1}, {u"Locked.one", 2}, {u"Group", 3}}));
  write(notes / "Locked.one", section_file(true));
  write(notes / "Group" / "Group.onetoc2", toc_file({{u"Old.one", 1}, {u"Broken.one", 2}, {u"Fine.one", 3}}));
  // A section whose header says only readers older than OneNote 2010 may read it.
  Bytes old = section_file();
  old[76] = 0x1D;
  old.resize(1024);
  write(notes / "Group" / "Old.one", old);
  Bytes broken = section_file();
  broken.resize(900);
  write(notes / "Group" / "Broken.one", broken);
  write(notes / "Group" / "Fine.one", section_file());
  write(notes / "Extra" / "Extra.onetoc2", toc_file({{u"Inside.one", 1}}));
  write(notes / "Extra" / "Inside.one", section_file());

  auto notebook = parse_notebook_dir((notes / "Notebook.onetoc2").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_EQ(outline_of(notebook->entries), "Group[Fine] Extra[Inside]");
  EXPECT_EQ(unreadable_of(*notebook), (std::vector<std::pair<std::string, Unreadable>>{
                                          {"Gone.one", Unreadable::Missing},
                                          {"Locked.one", Unreadable::PasswordProtected},
                                          {"Group/Old.one", Unreadable::OldFormat},
                                          {"Group/Broken.one", Unreadable::Damaged},
                                      }));
  EXPECT_EQ(notebook->warnings.back().message, "Section group Extra is not listed in the notebook's table of contents");
}

// A table of contents that lists one name many times, in its folder and in folders below it: each
// missing file is named by its folders, and one listed again is said once.
TEST(NotebookWalk, MissingSectionsOfOneNameAreToldApartByTheirFolders) {
  TempDir dir;
  const fs::path notes = dir.path / "Notes";
  write(notes / "Notebook.onetoc2", toc_file({{u"New Section 1.one", 1},
                                              {u"A\\New Section 1.one", 2},
                                              {u"B\\New Section 1.one", 3},
                                              {u"Fine.one", 4},
                                              {u"New Section 1.one", 5},
                                              {u"A\\New Section 1.one", 6}}));
  write(notes / "Fine.one", section_file());
  auto notebook = parse_notebook_dir((notes / "Notebook.onetoc2").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_EQ(outline_of(notebook->entries), "Fine");
  EXPECT_EQ(unreadable_of(*notebook), (std::vector<std::pair<std::string, Unreadable>>{
                                          {"New Section 1.one", Unreadable::Missing},
                                          {"A/New Section 1.one", Unreadable::Missing},
                                          {"B/New Section 1.one", Unreadable::Missing},
                                      }));
}

TEST(NotebookWalk, RefusedEntryNamesFailTheNotebook) {
  struct Case {
    std::u16string name;
    std::string expected;
  } cases[] = {
      {u"..\\Other.one", "Invalid path: section entry contains invalid path components"},
      {u"C:\\Other.one", "Invalid path: section entry must be a relative path"},
      {u"\\\\server\\share\\Other.one", "Invalid path: section entry must be a relative path"},
      {u"\\Other.one", "Invalid path: section entry contains invalid path components"},
      {u"C:Other.one", "Invalid path: section entry contains invalid path components"},
      {u"??", "Invalid path: section entry is empty"},
      {u"Out.one", "Invalid path: section entry escapes base directory"},
      {u"OutDir", "Invalid path: section entry escapes base directory"},
      {u"Inner\\Other.one", "Invalid path: section entry escapes base directory"},
  };
  TempDir dir;
  write(dir.path / "Other.one", section_file());
  write(dir.path / "Elsewhere" / "Group.onetoc2", toc_file({}));
  write(dir.path / "Notes" / "First.one", section_file());
  // Links inside the notebook folder that lead out of it.
  fs::create_symlink(dir.path / "Other.one", dir.path / "Notes" / "Out.one");
  fs::create_directory_symlink(dir.path / "Elsewhere", dir.path / "Notes" / "OutDir");
  fs::create_directory_symlink(dir.path, dir.path / "Notes" / "Inner");
  for (const auto& c : cases) {
    // The refused name comes after a good one: nothing is read before every name is resolved.
    write(dir.path / "Notes" / "Notebook.onetoc2", toc_file({{u"First.one", 1}, {c.name, 2}}));
    auto notebook = parse_notebook_dir((dir.path / "Notes" / "Notebook.onetoc2").string());
    ASSERT_TRUE(notebook.is_error()) << c.expected;
    EXPECT_EQ(notebook.error().message(), c.expected);
  }
}

TEST(NotebookWalk, UnreadableEntriesBecomeWarnings) {
  TempDir dir;
  const fs::path notes = dir.path / "Notes";
  write(notes / "Notebook.onetoc2", toc_file({{u"NoToc", 1}, {u"Toc.one", 2}, {u"Broken.one", 3}}));
  fs::create_directories(notes / "NoToc");
  write(notes / "Toc.one", toc_file({}));
  write(notes / "Broken.one", {1, 2, 3});
  auto notebook = parse_notebook_dir((notes / "Notebook.onetoc2").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_TRUE(notebook->entries.empty());
  ASSERT_EQ(notebook->warnings.size(), 3u);
  EXPECT_EQ(notebook->warnings[0].message, "failed to import section " + (notes / "NoToc").string() +
                                               ": Table of contents file is missing in dir " +
                                               (notes / "NoToc").string());
  EXPECT_EQ(notebook->warnings[1].message, "failed to import section " + (notes / "Toc.one").string() +
                                               ": Not a section file: " + (notes / "Toc.one").string());
  EXPECT_TRUE(
      notebook->warnings[2].message.starts_with("failed to import section " + (notes / "Broken.one").string() + ": "));

  write(notes / "Plain.one", section_file());
  EXPECT_EQ(parse_notebook_dir((notes / "Plain.one").string()).error().message(),
            "Not a table of contents file: " + (notes / "Plain.one").string());
}

// Sections copied into the folder by hand are read after the listed ones, in name order, each with a
// warning; a name the table of contents lists in another case, other files and folders are not.
TEST(NotebookWalk, UnlistedSectionFilesAreReadAfterTheListedOnes) {
  TempDir dir;
  const fs::path notes = dir.path / "Notes";
  write(notes / "Notebook.onetoc2", toc_file({{u"Listed.one", 1}, {u"Group", 2}}));
  for (const char* name : {"Listed.one", "LISTED.ONE", "b.one", "A.ONE", "Group/Group-Inner.one", "Group/Extra.one",
                           "Unlisted Group/Inside.one", "OneNote_RecycleBin/Deleted.one"})
    write(notes / name, section_file());
  write(notes / "Group" / "Group.onetoc2", toc_file({{u"Group-Inner.one", 1}}));
  write(notes / "Broken.one", {1, 2, 3});
  write(notes / "notes.txt", {1});
  fs::create_directories(notes / "Folder.one");

  auto notebook = parse_notebook_dir((notes / "Notebook.onetoc2").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_EQ(outline_of(notebook->entries), "Listed Group[Group-Inner Extra] A.ONE b");
  std::vector<std::string> messages;
  for (const auto& warning : notebook->warnings) messages.push_back(warning.message);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Section A.ONE is not listed in the notebook's table of contents");
  EXPECT_TRUE(messages[1].starts_with("failed to import section " + (notes / "Broken.one").string() + ": "));
  EXPECT_EQ(messages[2], "Section b.one is not listed in the notebook's table of contents");
}

TEST(NotebookWalk, PackageGivesTheSameNotebook) {
  if (std::system("command -v gcab >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcab is not installed";
  TempDir dir;
  write_notebook(dir.path / "Notes");
  std::string command = "cd '" + dir.path.string() +
                        "' && gcab -c -z notes.onepkg Notes/Notebook.onetoc2 Notes/First.one Notes/Second.one "
                        "Notes/Wildcard.one Notes/Group/Group.onetoc2 Notes/Group/Third.one >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto notebook = parse_onepkg_notebook((dir.path / "notes.onepkg").string());
  ASSERT_FALSE(notebook.is_error()) << notebook.error().message();
  EXPECT_EQ(outline_of(notebook->entries), "First Second Group[Third] Wildcard");
  ASSERT_EQ(notebook->warnings.size(), 1u);
  EXPECT_EQ(notebook->warnings[0].message,
            "Section Missing.one is listed in the notebook's table of contents but is not in its folder");

  write(dir.path / "empty.txt", {1});
  ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && gcab -c none.onepkg empty.txt >/dev/null").c_str()), 0);
  EXPECT_EQ(parse_onepkg_notebook((dir.path / "none.onepkg").string()).error().message(),
            "Malformed OneNote package: package does not contain a .onetoc2 file");
}

// A package that unpacks to far more than its own size (a notebook beside megabytes of zeros,
// a few kilobytes once packed) is refused before anything is unpacked, unless the bound's floor
// covers it.
TEST(NotebookWalk, PackageThatUnpacksFarBeyondItsSizeIsRefused) {
  if (std::system("command -v gcab >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcab is not installed";
  TempDir dir;
  write_notebook(dir.path / "Notes");
  write(dir.path / "Notes" / "zeros.bin", Bytes(std::size_t{4} << 20, 0));
  std::string command =
      "cd '" + dir.path.string() +
      "' && gcab -c -z notes.onepkg Notes/Notebook.onetoc2 Notes/First.one Notes/zeros.bin >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir.path / "notes.onepkg", std::ios::binary);
  std::vector<std::uint8_t> package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_LT(package.size() * 50, std::size_t{4} << 20) << "the zeros must pack tightly for this test";
  struct Case {
    std::uint64_t floor;
    bool refused;
  } cases[] = {{std::uint64_t{1} << 20, true}, {std::uint64_t{8} << 20, false}};
  for (const auto& c : cases) {
    parser::onepkg::PackageLimits limits;
    limits.ratio_floor_bytes = c.floor;
    auto read = parser::onepkg::read_onepkg(package, limits);
    ASSERT_EQ(read.is_error(), c.refused) << c.floor;
    if (c.refused) {
      // The refusal names what the package would unpack to: the 4 MiB of zeros and the notebook.
      EXPECT_EQ(read.error().message(), "Malformed OneNote package: package is too large to unpack (5 MB unpacked)");
    }
  }
}

}  // namespace
}  // namespace tovrin::onenote
