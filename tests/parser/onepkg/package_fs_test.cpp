// .onepkg packages: entry-name normalisation, the choice of the table of contents, the size
// caps checked before unpacking, and the file operations over the unpacked package.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "parser/onepkg/cabinet.h"
#include "parser/onepkg/package_fs.h"
#include "parser/support/cab_writer.h"

namespace tovrin::parser::onepkg {
namespace {

using packaged_test::CabEntry;
using packaged_test::write_cabinet;
using packaged_test::write_mszip_cabinet;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// An entry's bytes, read whole.
ErrorOr<std::vector<std::uint8_t>> read_whole(Cabinet& cabinet, const CabinetEntry& entry) {
  std::vector<std::uint8_t> out;
  TOVRIN_TRY(cabinet.read_entry(entry, [&](std::span<const std::uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
    return true;
  }));
  return out;
}

TEST(EntryNameTest, NormalisationKeepsEverythingInside) {
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"\\N\\.\\Sub\\..\\S.one", "N/S.one"},
      {"..\\..\\x.one", "x.one"},
      {"/etc/passwd", "etc/passwd"},
      {"a//b/./c.one", "a/b/c.one"},
      {"a\\b/../../../c", "c"},
      {"\\", ""},
      {".", ""},
      {"..", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_entry_name(c.name).bytes, c.path) << c.name;
}

TEST(TaggedPathTest, EqualityIgnoresRedundantSeparatorsNotCaseOrFlavour) {
  EXPECT_EQ(TaggedPath::slash("a//b/./c/"), TaggedPath::slash("a/b/c"));
  EXPECT_NE(TaggedPath::slash("a/B"), TaggedPath::slash("a/b"));
  EXPECT_NE(TaggedPath::backslash("a/b"), TaggedPath::slash("a/b"));
  EXPECT_EQ(TaggedPathHash{}(TaggedPath::slash("a//b")), TaggedPathHash{}(TaggedPath::slash("a/b")));
  EXPECT_EQ(TaggedPath::slash("a/b/c.one").parent(), TaggedPath::slash("a/b"));
  EXPECT_TRUE(TaggedPath::slash("c.one").parent().empty());
}

std::set<std::string> listing(const PackageFs& fs, const TaggedPath& path) {
  std::set<std::string> names;
  for (const auto& p : package_read_dir(fs, path)) names.insert(p.bytes);
  return names;
}

TEST(PackageFsTest, NotebookWithNestedGroup) {
  auto cab = write_cabinet({{"N\\T.onetoc2", bytes_of("toc"), {}},
                            {"N\\S.one", bytes_of("one"), {}},
                            {"N\\Group\\Inner.one", bytes_of("inner"), {}}});
  auto fs = read_onepkg(cab);
  ASSERT_FALSE(fs.is_error()) << fs.error().message();
  EXPECT_EQ(fs->toc, TaggedPath::slash("N/T.onetoc2"));
  EXPECT_EQ(fs->files.size(), 3u);
  EXPECT_EQ(fs->dirs.size(), 2u);

  EXPECT_EQ(listing(*fs, TaggedPath::slash("")), (std::set<std::string>{"N"}));
  EXPECT_EQ(listing(*fs, TaggedPath::slash("N")), (std::set<std::string>{"N/T.onetoc2", "N/S.one", "N/Group"}));
  EXPECT_EQ(listing(*fs, TaggedPath::slash("N/Group")), (std::set<std::string>{"N/Group/Inner.one"}));
  EXPECT_TRUE(listing(*fs, TaggedPath::slash("Missing")).empty());

  EXPECT_TRUE(package_is_dir(*fs, TaggedPath::slash("N/Group")));
  EXPECT_FALSE(package_is_dir(*fs, TaggedPath::slash("N/S.one")));
  EXPECT_FALSE(package_is_dir(*fs, TaggedPath::slash("")));
  EXPECT_FALSE(package_exists(*fs, TaggedPath::slash("")));
  EXPECT_TRUE(package_exists(*fs, TaggedPath::slash("N")));
  EXPECT_TRUE(package_exists(*fs, TaggedPath::slash("N/S.one")));
  // A Windows-flavoured path never equals a stored one.
  EXPECT_FALSE(package_exists(*fs, TaggedPath::backslash("N\\S.one")));

  auto inner = package_read_file(*fs, TaggedPath::slash("N/Group/Inner.one"));
  ASSERT_FALSE(inner.is_error());
  EXPECT_EQ(*inner, bytes_of("inner"));
  auto dir = package_read_file(*fs, TaggedPath::slash("N"));
  ASSERT_TRUE(dir.is_error());
  EXPECT_EQ(dir.error().kind, ErrorKind::IO);
  EXPECT_EQ(dir.error().message(), "I/O failure: not found in package: N");
  EXPECT_EQ(package_path(*fs, TaggedPath::backslash("x\\y")), TaggedPath::backslash("x\\y"));
}

TEST(PackageFsTest, TableOfContentsChoice) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string toc;
  };
  const Case cases[] = {
      {"shallower wins", {"A\\B\\x.onetoc2", "C\\y.onetoc2"}, "C/y.onetoc2"},
      {"first of same depth wins", {"A\\x.onetoc2", "C\\y.onetoc2"}, "A/x.onetoc2"},
      {"case counts", {"N.ONETOC2", "deep\\er\\t.onetoc2"}, "deep/er/t.onetoc2"},
  };
  for (const Case& c : cases) {
    std::vector<CabEntry> entries;
    for (const auto& name : c.names) entries.push_back({name, bytes_of("x"), {}});
    auto fs = read_onepkg(write_cabinet(entries));
    ASSERT_FALSE(fs.is_error()) << c.what << ": " << fs.error().message();
    EXPECT_EQ(fs->toc.bytes, c.toc) << c.what;
  }
}

TEST(PackageFsTest, EntriesThatTryToLeaveOrCollide) {
  auto fs = read_onepkg(write_cabinet({{"..\\..\\x.one", bytes_of("escape"), {}},
                                       {"\\", bytes_of("skip"), {}},
                                       {".", bytes_of("skip"), {}},
                                       {"a\\b.one", bytes_of("first"), {}},
                                       {"a/b.one", bytes_of("second"), {}},
                                       {"a", bytes_of("file"), {}},
                                       {"t.onetoc2", bytes_of("toc"), {}}}));
  ASSERT_FALSE(fs.is_error()) << fs.error().message();
  EXPECT_TRUE(package_exists(*fs, TaggedPath::slash("x.one")));
  EXPECT_EQ(fs->files.size(), 4u);  // x.one, a/b.one, a, t.onetoc2
  EXPECT_EQ(*package_read_file(*fs, TaggedPath::slash("a/b.one")), bytes_of("second"));
  // "a" is a file and an implied folder: listed twice at the top.
  auto top = package_read_dir(*fs, TaggedPath::slash(""));
  EXPECT_EQ(std::count(top.begin(), top.end(), TaggedPath::slash("a")), 2);
}

TEST(PackageFsTest, PackagesThatAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ErrorKind kind;
    std::string prefix;
  };
  std::vector<CabEntry> many;
  for (std::size_t i = 0; i <= PackageLimits{}.max_files; ++i)
    many.push_back({"f" + std::to_string(i) + ".onetoc2", {}, {}, {}});
  const Case cases[] = {
      {"not a cabinet", bytes_of("not a cabinet at all"), ErrorKind::MalformedPackage,
       "Malformed OneNote package: failed to read cabinet: "},
      {"sections only", write_cabinet({{"N\\S.one", bytes_of("s"), {}}}), ErrorKind::MalformedPackage,
       "Malformed OneNote package: package does not contain a .onetoc2 file"},
      // Declared sizes past 2 GiB are refused before any byte is decompressed.
      {"declared size over the cap",
       write_cabinet({{"a.onetoc2", bytes_of("x"), 0x7FFF0000u, {}}, {"b.one", bytes_of("y"), 0x7FFF0000u, {}}}),
       ErrorKind::MalformedPackage, "Malformed OneNote package: package is too large to unpack"},
      {"too many files", write_cabinet(many), ErrorKind::MalformedPackage,
       "Malformed OneNote package: package holds too many entries to unpack (10001 files in 1 folders)"},
      // A package large enough for its ratio to allow a gigabyte still meets the absolute cap.
      {"declared size over the absolute cap",
       write_cabinet(
           {{"a.onetoc2", std::vector<std::uint8_t>(22u << 20, 0), 300u << 20, {}}, {"b.one", {}, 300u << 20, {}}}),
       ErrorKind::MalformedPackage, "Malformed OneNote package: package is too large to unpack (653 MB unpacked)"},
      // Damage inside the data is the package's, in words of its own: what it is, where.
      {"entry shorter than declared", write_cabinet({{"t.onetoc2", bytes_of("x"), 5000u, {}}}),
       ErrorKind::MalformedPackage, "Malformed OneNote package: failed to unpack cabinet entry t.onetoc2: "},
  };
  for (const Case& c : cases) {
    auto fs = read_onepkg(c.bytes);
    ASSERT_TRUE(fs.is_error()) << c.what;
    EXPECT_EQ(fs.error().kind, c.kind) << c.what << ": " << fs.error().message();
    EXPECT_TRUE(fs.error().message().starts_with(c.prefix)) << c.what << ": " << fs.error().message();
  }
}

// A cabinet whose header declares `folders` uncompressed folders and `files` one-byte entries, the
// i-th entry in folder i modulo the folder count.
std::vector<std::uint8_t> cabinet_of_folders(std::uint16_t folders, std::uint16_t files) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const std::uint32_t files_at = 36 + 8u * folders;
  for (char c : std::string_view("MSCF")) out.push_back(static_cast<std::uint8_t>(c));
  u32(0);
  u32(0);
  u32(0);
  u32(files_at);
  u32(0);
  out.push_back(3);
  out.push_back(1);
  u16(folders);
  u16(files);
  u16(0);
  u16(0);
  u16(0);
  for (std::uint32_t f = 0; f < folders; ++f) {
    u32(0);  // no data blocks
    u16(0);
    u16(0);
  }
  for (std::uint32_t i = 0; i < files; ++i) {
    u32(1);
    u32(0);
    u16(i % folders);
    u16(0x5A21);
    u16(0x6000);
    u16(0x20);
    std::string name = "f" + std::to_string(i) + ".one";
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  return out;
}

// The counts are the header's: a package of 65,535 folders is refused before the archive is
// opened, whose cost grows with folders times files.
TEST(PackageFsTest, TooManyEntriesAreRefusedFromTheHeader) {
  struct Case {
    std::uint16_t folders;
    std::uint16_t files;
    std::string message;
  };
  const Case cases[] = {
      {65535, 65535, "package holds too many entries to unpack (65535 files in 65535 folders)"},
      {65535, 2, "package holds too many entries to unpack (2 files in 65535 folders)"},
  };
  for (const auto& c : cases) {
    auto refused = read_onepkg(cabinet_of_folders(c.folders, c.files));
    ASSERT_TRUE(refused.is_error()) << c.folders;
    EXPECT_EQ(refused.error().message(), "Malformed OneNote package: " + c.message);
  }
}

// A section or table of contents whose first bytes are not what such a file starts with is not
// unpacked past them: it is damaged whatever follows. Sound ones and other files are kept whole.
TEST(PackageFsTest, ASectionIsCheckedFromItsFirstBytes) {
  const std::vector<std::uint8_t> section_head = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                                  0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  auto sound = section_head;
  sound.resize(200000, 'x');
  const std::vector<std::uint8_t> junk(200000, 'x');
  auto cab = write_cabinet(
      {{"N\\T.onetoc2", bytes_of("toc")}, {"N\\Junk.one", junk}, {"N\\Sound.one", sound}, {"N\\picture.bin", junk}});
  auto fs = read_onepkg(cab);
  ASSERT_FALSE(fs.is_error()) << fs.error().message();
  EXPECT_EQ(*package_read_file(*fs, TaggedPath::slash("N/Junk.one")), std::vector<std::uint8_t>(16, 'x'));
  EXPECT_EQ(*package_read_file(*fs, TaggedPath::slash("N/Sound.one")), sound);
  EXPECT_EQ(*package_read_file(*fs, TaggedPath::slash("N/picture.bin")), junk);
}

// A value of this process's status ("VmHWM", its peak resident memory, or "VmRSS"), in KiB.
std::optional<long> status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return std::nullopt;
}

// A package made to expand: a few hundred kilobytes whose section unpacks to 256 MiB. What it
// unpacks to goes out of memory as it comes, so reading it costs memory for a piece at a time,
// not for the section.
TEST(PackageFsTest, AnExpandingPackageIsUnpackedOutOfMemory) {
  const std::vector<std::uint8_t> section_head = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                                  0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  const std::vector<std::uint8_t> toc_head = {0xA1, 0x2F, 0xFF, 0x43, 0xD9, 0xEF, 0x76, 0x4C,
                                              0x9E, 0xE2, 0x10, 0xEA, 0x57, 0x22, 0x76, 0x5F};
  constexpr std::uint64_t kSection = std::uint64_t{256} << 20;
  const auto cab = write_mszip_cabinet({{"N\\T.onetoc2", toc_head, 1000}, {"N\\Big.one", section_head, kSection - 16}});
  ASSERT_LT(cab.size(), std::size_t{1} << 20);
  // The peak of resident memory starts again from here, where the system allows it.
  std::ofstream reset("/proc/self/clear_refs");
  if (!(reset << "5" << std::flush)) GTEST_SKIP() << "the peak of resident memory cannot be reset";
  const auto before = status_kib("VmRSS");
  ASSERT_TRUE(before.has_value());

  auto fs = read_onepkg(cab, PackageLimits{std::uint64_t{512} << 20, 10, 1000, std::uint64_t{64} << 20});

  const auto peak = status_kib("VmHWM");
  ASSERT_FALSE(fs.is_error()) << fs.error().message();
  ASSERT_TRUE(peak.has_value());
  EXPECT_LT(*peak - *before, 32 * 1024) << "KiB more at the peak while unpacking";
  EXPECT_EQ(fs->files.at(TaggedPath::slash("N/Big.one")).length, kSection);
  auto toc = package_read_file(*fs, TaggedPath::slash("N/T.onetoc2"));
  ASSERT_FALSE(toc.is_error()) << toc.error().message();
  auto expected = toc_head;
  expected.resize(1016, 0);
  EXPECT_EQ(*toc, expected);
}

// Small entries that each lie behind the previous one make the decompressor start the folder
// again every time; that work counts against the limit as well.
TEST(PackageFsTest, DecompressionWorkCountsAgainstTheLimit) {
  std::vector<std::uint8_t> data(60, 'x');
  auto cab = write_cabinet({{"a.onetoc2", data, 10u, 50u}, {"b.one", {}, 10u, 0u}, {"c.one", {}, 10u, 50u}});
  auto refused = read_onepkg(cab, PackageLimits{100, 10});
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message(), "Malformed OneNote package: package is too large to unpack (1 MB unpacked)");
  auto read = read_onepkg(cab, PackageLimits{200, 10});
  ASSERT_FALSE(read.is_error()) << read.error().message();
  EXPECT_EQ(read->files.size(), 3u);
}

// What a cabinet writes is counted while it is written: a read that would pass what is left of
// the bound fails before anything of it is kept.
TEST(CabinetTest, OutputIsBoundedAcrossReads) {
  auto bytes = write_cabinet({{"one", bytes_of("12345"), {}, {}}, {"two", bytes_of("678"), {}, {}}});
  auto cab = Cabinet::open(bytes);
  ASSERT_FALSE(cab.is_error()) << cab.error().message();
  cab->limit_output(7);
  auto first = read_whole(*cab, cab->entries()[0]);
  ASSERT_FALSE(first.is_error()) << first.error().message();
  auto second = read_whole(*cab, cab->entries()[1]);
  ASSERT_TRUE(second.is_error());
  EXPECT_EQ(second.error().detail, "the package unpacks to more than its limit");
}

TEST(CabinetTest, ListsEntriesAndNeverWritesPastTheDeclaredLength) {
  auto bytes = write_cabinet({{"one", bytes_of("12345"), {}, {}}, {"two", bytes_of("678"), 2u, {}}});
  auto cab = Cabinet::open(bytes);
  ASSERT_FALSE(cab.is_error()) << cab.error().message();
  ASSERT_EQ(cab->entries().size(), 2u);
  EXPECT_EQ(cab->entries()[0].name, "one");
  auto first = read_whole(*cab, cab->entries()[0]);
  ASSERT_FALSE(first.is_error()) << first.error().message();
  EXPECT_EQ(*first, bytes_of("12345"));
  auto second = read_whole(*cab, cab->entries()[1]);
  ASSERT_FALSE(second.is_error()) << second.error().message();
  EXPECT_EQ(*second, bytes_of("67"));
}

}  // namespace
}  // namespace tovrin::parser::onepkg
