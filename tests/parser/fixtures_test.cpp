// Every shared OneNote fixture through the store entry: desktop files open, the old-format and
// fuzzed files end in errors, nothing crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/one_store_file.h"

namespace tovrin::parser {
namespace {

namespace fs = std::filesystem;

fs::path onenote_fixtures() { return fs::path(TOVRIN_FIXTURES_DIR) / "onenote"; }

// A file that cannot be opened yields an empty vector rather than an exception, so the fault would
// show up later as a parse error on zero bytes.
std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Expect { Opens, Fails };

// Files whose outcome is not "opens": a fuzzed file, and a section whose property sets are
// encrypted.
Expect expectation(const std::string& name) {
  // Keys are bare file names without folders, so a file of the same name anywhere under the
  // fixtures tree gets the same expectation. A name missing here must open.
  static const std::map<std::string, Expect> special{
      {"tika-testOneNote-fuzz1.one", Expect::Fails},
      {"interop-Encryption.one", Expect::Fails},
  };
  auto it = special.find(name);
  return it == special.end() ? Expect::Opens : it->second;
}

TEST(OneNoteFixtures, EveryFileOpensOrFailsAsExpected) {
  // The check has to precede the loop: recursive_directory_iterator throws on a missing directory,
  // while GTEST_SKIP returns from the test.
  if (!fs::is_directory(onenote_fixtures()))
    GTEST_SKIP() << "OneNote fixtures not found at " << onenote_fixtures() << "; the shared fixtures folder is absent";
  int opened_files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(onenote_fixtures())) {
    const auto ext = entry.path().extension();
    // The extension comparison is case-sensitive, so ".ONE" would be passed over.
    if (!entry.is_regular_file() || (ext != ".one" && ext != ".onetoc2")) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(entry.path().string());
    auto store = parse_store(make_memory_source(read_all(entry.path())));
    if (expectation(name) == Expect::Fails) {
      // An ASSERT, because the lines below may read error() only on a failed result. It leaves the
      // whole test, not just this file; the trace above names the file concerned.
      ASSERT_TRUE(store.is_error());
      EXPECT_FALSE(store.error().message().empty());
      EXPECT_EQ(store.error().message().find("/work/"), std::string::npos) << "absolute path in a message";
      continue;
    }
    ASSERT_FALSE(store.is_error()) << store.error().message();
    ++opened_files;
    auto section = store_is_section(store.value());
    ASSERT_FALSE(section.is_error());
    // A .one file must report itself as a section and a .onetoc2 file must not.
    EXPECT_EQ(section.value(), ext == ".one");
    const auto& root = store->one_store().data_root();
    // content_root() can be empty, so it is checked before the next line dereferences it.
    ASSERT_TRUE(root.content_root());
    EXPECT_NE(root.get_object(*root.content_root()), nullptr) << "content root names no object";
    // File data of the desktop form; packaged stores are walked by their own suite.
    const auto* file = store->desktop();
    // A store without a desktop form skips the blob checks, but it has already been counted as
    // opened.
    if (!file) continue;
    for (const auto& space : file->root_file_node_list.object_spaces) {
      for (const auto& [id, object] : space.objects) {
        if (!object.file_data) continue;
        auto bytes = object.file_data->open_reader()->read_to_end();
        ASSERT_FALSE(bytes.is_error());
        // Reads each blob to its end, so a declared length that differs from the bytes delivered
        // is noticed.
        EXPECT_EQ(bytes->size(), object.file_data->length);
      }
    }
  }
  // Keeps the test from passing on an empty or badly filtered folder, where the loop would check
  // nothing.
  EXPECT_GE(opened_files, 20);
}

TEST(OneNoteFixtures, TablesOfContentsListTheirSections) {
  const auto path = onenote_fixtures() / "libmson-sample-text" / "Notizbuch öffnen.onetoc2";
  if (!fs::exists(path)) GTEST_SKIP() << "fixture absent: " << path;
  auto store = parse_store(make_memory_source(read_all(path)));
  ASSERT_FALSE(store.is_error()) << store.error().message();
  EXPECT_FALSE(store_is_section(store.value()).value());
  const auto& root = store->one_store().data_root();
  const Object* toc = root.get_object(*root.content_root());
  ASSERT_NE(toc, nullptr);
  EXPECT_EQ(toc->jc_id.value, 0x00020001u);  // TocContainer
}

}  // namespace
}  // namespace tovrin::parser
