// Real files: packaged OneNote sections and tables of contents, real and malformed cabinets,
// and a .onepkg package built here from the packaged fixtures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "parser/fsshttpb/packaging.h"
#include "parser/onenote/store_entry.h"
#include "parser/onepkg/cabinet.h"
#include "parser/onepkg/package_fs.h"
#include "parser/onestore/fsshttpb/packaging_entry.h"
#include "parser/onestore/fsshttpb/packaging_store.h"

namespace tovrin::parser {
namespace {

namespace fs = std::filesystem;

// The build must define this macro as the fixtures folder; the tests join relative names onto it.
const fs::path kFixtures = TOVRIN_FIXTURES_DIR;

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body,
// before any fixture is read. It ends without a semicolon, and the caller's own closes the
// statement. Lacking either subfolder skips the test, even one that needs just the other.
#define REQUIRE_FIXTURES()                                                              \
  if (!fs::is_directory(kFixtures / "onenote") || !fs::is_directory(kFixtures / "cab")) \
  GTEST_SKIP() << "fixtures folder " << kFixtures << " is absent; packaged fixture tests skipped"

// A file that can't be opened gives an empty vector, not an error: the stream iterator is at its
// end at once. A mistyped fixture name therefore shows up later, as a parse failure on zero bytes.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through the store entry, which must choose the packaged form for these files.
ErrorOr<ParsedStore> open_packaged(std::vector<std::uint8_t> bytes) {
  auto parsed = TOVRIN_TRY(parse_store(make_memory_source(std::move(bytes))));
  // The form tag and the real type of the store must agree. The pointer cast gives null both for
  // an absent store and for one of another type, so either becomes an error that a test can print.
  if (parsed.form != ParsedStore::Form::Packaged ||
      dynamic_cast<const fsshttpb::PackagingStore*>(parsed.store.get()) == nullptr)
    return make_error(ErrorKind::MalformedData, "the store entry did not choose the packaged form");
  return parsed;
}

// Call this only on a result of open_packaged, which has checked the type: a reference cast to the
// wrong type throws std::bad_cast. The result is a reference, so the ParsedStore must outlive it.
const fsshttpb::PackagingStore& packaged(const ParsedStore& parsed) {
  return dynamic_cast<const fsshttpb::PackagingStore&>(parsed.one_store());
}

// Walks every object space from its roots through every object reference it can resolve.
std::size_t objects_reachable(const fsshttpb::PackagingStore& store) {
  std::size_t count = 0;
  auto visit = [&](const ObjectSpaceAccess& space) {
    // A space adds 0, 1 or 2 to the count: one for each root id that is present and that
    // get_object resolves. Objects those roots refer to are not followed. The callers compare the
    // total with zero, so a space or object counted twice does no harm.
    for (auto root : {space.content_root(), space.metadata_root()})
      if (root && space.get_object(*root) != nullptr) ++count;
  };
  visit(store.data_root());
  for (const auto& [id, space] : store.object_spaces) visit(space);
  return count;
}

TEST(PackagedFixturesTest, PackagedFilesOpenWithTheRightKind) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* file;
    StoreType type;
  };
  const Case cases[] = {
      {"onenote/interop-AlternativePackaging.one", StoreType::Section},
      {"onenote/interop-AlternativePackaging.onetoc2", StoreType::TableOfContents},
      {"onenote/tika-testOneNoteFromOffice365.one", StoreType::Section},
  };
  for (const Case& c : cases) {
    auto store = open_packaged(read_file(kFixtures / c.file));
    // The assertion has to come before *store is used. It also ends the whole test, so files later
    // in the table go unchecked after a failure, while the EXPECT lines let the loop go on.
    ASSERT_FALSE(store.is_error()) << c.file << ": " << store.error().message();
    EXPECT_EQ(store_is_section(*store).value(), c.type == StoreType::Section) << c.file;
    EXPECT_GT(objects_reachable(packaged(*store)), 0u) << c.file;
    EXPECT_FALSE(store->one_store().debug().empty());
  }
}

// Either outcome of parse_store passes here. What the test rules out is a crash, an exception or
// an error with no message, over whatever files the folder holds, nested ones included.
TEST(PackagedFixturesTest, EveryOneNoteFixtureEndsInAStoreOrAnError) {
  REQUIRE_FIXTURES();
  std::size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures / "onenote")) {
    if (!entry.is_regular_file()) continue;
    auto bytes = read_file(entry.path());
    SourcePtr source = make_memory_source(bytes);
    auto embedded = fsshttpb::find_embedded_packaging(source);
    EXPECT_FALSE(embedded.found) << entry.path();  // no fixture hides a packaging behind a desktop header
    auto store = parse_store(source);
    if (store.is_error()) {
      EXPECT_FALSE(store.error().message().empty());
    }
    ++seen;
  }
  // Without a floor, an empty or half-copied folder would pass with nothing parsed; at least 11
  // files must have been seen.
  EXPECT_GT(seen, 10u);
}

// Despite its name this file carries the packaging format GUID and a well-formed packaged
// section; the store reads it as one.
TEST(PackagedFixturesTest, FileNamedAsOldFormatIsAPackagedSection) {
  REQUIRE_FIXTURES();
  auto store = open_packaged(read_file(kFixtures / "onenote/tika-testOneNote2007OrEarlier.one"));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_TRUE(store_is_section(*store).value());
}

TEST(CabinetFixturesTest, MalformedCabinetsEndInErrors) {
  REQUIRE_FIXTURES();
  for (const char* name :
       {"bad_folderindex.cab", "bad_nofolders.cab", "bad_signature.cab", "cve-2010-2800-mszip-infinite-loop.cab",
        "cve-2014-9732-folders-segfault.cab", "cve-2015-4470-mszip-over-read.cab", "cve-2015-4471-lzx-under-read.cab",
        "lzx-premature-matches.cab", "partial_nodata.cab"}) {
    auto package = onepkg::read_onepkg(read_file(kFixtures / "cab" / name));
    ASSERT_TRUE(package.is_error()) << name;
    // The test leaves open which of the two kinds a given fixture produces, but a failure of
    // another kind, such as one from the section parser, does not pass.
    EXPECT_TRUE(package.error().kind == ErrorKind::MalformedPackage || package.error().kind == ErrorKind::IO)
        << name << ": " << package.error().message();
  }
}

TEST(CabinetFixturesTest, QuantumFolderIsRefused) {
  REQUIRE_FIXTURES();
  auto bytes = read_file(kFixtures / "cab/mszip_lzx_qtm.cab");
  auto package = onepkg::read_onepkg(bytes);
  ASSERT_TRUE(package.is_error());
  EXPECT_EQ(package.error().kind, ErrorKind::MalformedPackage);
  // Just the start and end of the message are pinned, so the entry name between them may be
  // whatever the cabinet holds.
  EXPECT_TRUE(package.error().message().starts_with("Malformed OneNote package: failed to read cabinet entry "));
  EXPECT_TRUE(package.error().message().ends_with(": Quantum decompression is not yet supported."))
      << package.error().message();

  // The MSZIP and LZX folders before it decompress.
  auto cabinet = onepkg::Cabinet::open(bytes);
  ASSERT_FALSE(cabinet.is_error()) << cabinet.error().message();
  std::size_t read = 0;
  // read_onepkg gives up on the package as a whole, so the entries are tried one at a time through
  // Cabinet. Those that check_entry refuses are passed over; one it accepts must then decompress
  // in full.
  for (const auto& entry : cabinet->entries()) {
    if (cabinet->check_entry(entry).is_error()) continue;
    // The callback drops the bytes, since the length returned is all that gets compared.
    auto produced = cabinet->read_entry(entry, [](std::span<const std::uint8_t>) { return true; });
    ASSERT_FALSE(produced.is_error()) << entry.name << ": " << produced.error().message();
    EXPECT_EQ(*produced, entry.length);
    ++read;
  }
  // Keeps the skipping above from hiding a failure: if check_entry refused every entry, the loop
  // would read nothing and still finish.
  EXPECT_EQ(read, 2u);
}

TEST(CabinetFixturesTest, ReadableCabinetsWithoutTableOfContents) {
  REQUIRE_FIXTURES();
  for (const char* name : {"normal_2files_1folder.cab", "normal_2files_2folders.cab", "dirwalk-vulns.cab",
                           "encoding-latin1.cab", "utf8-stresstest.cab"}) {
    auto package = onepkg::read_onepkg(read_file(kFixtures / "cab" / name));
    ASSERT_TRUE(package.is_error()) << name;
    // The exact text matters. It shows that the missing table of contents caused the refusal,
    // where a cabinet that can't be opened reports "failed to read cabinet" instead.
    EXPECT_EQ(package.error().message(), "Malformed OneNote package: package does not contain a .onetoc2 file") << name;
  }
}

TEST(CabinetFixturesTest, EntryNamesThatTryToLeaveStayInside) {
  REQUIRE_FIXTURES();
  auto cabinet = onepkg::Cabinet::open(read_file(kFixtures / "cab/dirwalk-vulns.cab"));
  ASSERT_FALSE(cabinet.is_error()) << cabinet.error().message();
  ASSERT_FALSE(cabinet->entries().empty());
  for (const auto& entry : cabinet->entries()) {
    // The rules hold for the normalized path, not for the raw name in the cabinet. A backslash
    // left in place could hide a step upwards, because "a\..\b" split at slashes alone is one
    // component and not "..".
    auto path = onepkg::normalize_entry_name(entry.name);
    for (auto part : path.components()) EXPECT_NE(part, "..") << entry.name;
    EXPECT_FALSE(path.bytes.starts_with("/")) << entry.name;
    EXPECT_EQ(path.bytes.find('\\'), std::string::npos) << entry.name;
  }
}

// A scratch folder removed at the end of the test.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    // mkdtemp writes the final name over the six X's, so it needs a writable string that ends in
    // them. The destructor also runs when an ASSERT leaves the test early. Don't copy this struct,
    // as each copy would delete the folder.
    std::string pattern = (fs::temp_directory_path() / "tovrin-onepkg-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(OnePkgFixturesTest, SyntheticPackageWithNestedGroup) {
  REQUIRE_FIXTURES();
  if (std::system("command -v gcab >/dev/null 2>&1") != 0) GTEST_SKIP() << "gcab is not installed";
  ScratchDir scratch;
  fs::create_directories(scratch.path / "Notebook/Group");
  fs::copy_file(kFixtures / "onenote/interop-AlternativePackaging.onetoc2",
                scratch.path / "Notebook/Open Notebook.onetoc2");
  fs::copy_file(kFixtures / "onenote/interop-AlternativePackaging.one", scratch.path / "Notebook/First.one");
  fs::copy_file(kFixtures / "onenote/tika-testOneNoteFromOffice365.one", scratch.path / "Notebook/Group/Second.one");
  // Changing into the scratch folder first lets the files be named by relative paths, which become
  // the entry names looked up below. The quotes keep paths with spaces in one piece.
  std::string command = "cd '" + scratch.path.string() +
                        "' && gcab -c -z package.onepkg 'Notebook/Open Notebook.onetoc2' Notebook/First.one "
                        "Notebook/Group/Second.one >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  auto package = onepkg::read_onepkg(read_file(scratch.path / "package.onepkg"));
  ASSERT_FALSE(package.is_error()) << package.error().message();
  EXPECT_EQ(package->toc, onepkg::TaggedPath::slash("Notebook/Open Notebook.onetoc2"));
  std::set<std::string> listed;
  for (const auto& path : onepkg::package_read_dir(*package, onepkg::TaggedPath::slash("Notebook")))
    listed.insert(path.bytes);
  // No entry was packed for Notebook/Group itself; it is known from Notebook/Group/Second.one.
  // That file is absent here because the listing goes one level deep. The set makes the order of
  // the listing irrelevant.
  EXPECT_EQ(listed, (std::set<std::string>{"Notebook/Open Notebook.onetoc2", "Notebook/First.one", "Notebook/Group"}));
  EXPECT_TRUE(onepkg::package_is_dir(*package, onepkg::TaggedPath::slash("Notebook/Group")));

  struct Expect {
    const char* path;
    StoreType type;
  };
  for (const Expect& e :
       {Expect{"Notebook/Open Notebook.onetoc2", StoreType::TableOfContents},
        Expect{"Notebook/First.one", StoreType::Section}, Expect{"Notebook/Group/Second.one", StoreType::Section}}) {
    auto bytes = onepkg::package_read_file(*package, onepkg::TaggedPath::slash(e.path));
    ASSERT_FALSE(bytes.is_error()) << e.path;
    // The bytes are moved out, so `bytes` must not be read after this line.
    auto store = open_packaged(std::move(*bytes));
    ASSERT_FALSE(store.is_error()) << e.path << ": " << store.error().message();
    EXPECT_EQ(store_is_section(*store).value(), e.type == StoreType::Section) << e.path;
  }
}

}  // namespace
}  // namespace tovrin::parser
