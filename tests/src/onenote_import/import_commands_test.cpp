// The two import commands from the outside, through tovrin-invoke in a scratch home with a
// private temporary folder: every shared sample by path and as a dropped body, notebooks and their
// packages, the users' messages, and no temporary folder left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "parser/support/cab_writer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kFixtures = fs::path(TOVRIN_FIXTURES_DIR) / "onenote";

// A private folder for one test. Conversions get tmp as their temporary folder, so anything found
// there afterwards was left by them, and chosen is the part of the scratch folder that counts as
// dropped by the user.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tovrin-import-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "home");
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "chosen");
  }
  ~Scratch() { fs::remove_all(root); }
  bool tmp_empty() const { return fs::is_empty(root / "tmp"); }
  // A folder the user dropped: what lies in it may be converted, nothing beside it.
  fs::path chosen() const { return root / "chosen"; }
};

// Makes one shell word of any text. A single quote can't stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Status stays -1 when the program did not exit normally, which no expected exit code equals.
struct Answer {
  int status = -1;
  std::string out, err;
};

// Runs tovrin-invoke through the shell with its own environment. The output files lie in the
// scratch root rather than in tmp, so they don't disturb tmp_empty().
Answer invoke(const Scratch& s, const std::string& arguments) {
  fs::path out = s.root / "out.txt", err = s.root / "err.txt";
  // The samples and the scratch folder stand for files the user picked or dropped.
  std::string command = "HOME=" + quote((s.root / "home").string()) + " TMPDIR=" + quote((s.root / "tmp").string()) +
                        " TOVRIN_INVOKE_CHOSEN=" + quote(kFixtures.string() + ":" + s.chosen().string()) +
                        " XDG_DATA_HOME= XDG_CONFIG_HOME= " + quote(std::string(TOVRIN_BINARY_DIR) + "/tovrin-invoke") +
                        " " + arguments + " >" + quote(out.string()) + " 2>" + quote(err.string());
  int raw = std::system(command.c_str());
  Answer a;
  // std::system returns a wait status, not an exit code, so it has to be decoded first.
  a.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream o(out), e(err);
  a.out.assign(std::istreambuf_iterator<char>(o), {});
  a.err.assign(std::istreambuf_iterator<char>(e), {});
  while (!a.err.empty() && a.err.back() == '\n') a.err.pop_back();
  // The error text has lost its trailing newlines by now, so tests can compare it exactly; the
  // output stays as written, since the JSON parser ignores surrounding whitespace.
  return a;
}

Answer by_path(const Scratch& s, const fs::path& path) {
  return invoke(s, "convert_onenote " + quote(json{{"inputPath", path.string()}}.dump()));
}

// Stands for dropping a file: the bytes come from the body file and the name only from the header.
// The body file itself need not lie in a chosen folder.
Answer by_body(const Scratch& s, const fs::path& body, const std::string& name) {
  return invoke(
      s, "convert_onenote_bytes --body-file " + quote(body.string()) + " --header " + quote("x-file-name:" + name));
}

// The answer's shape: sections with names and pages, each page with a title, html and a level. A
// page with neither title nor content (one sample has one) has an empty body; every other page
// has markup.
void expect_sections(const Answer& a, const std::string& what) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(a.status, 0) << what << ": " << a.err;
  json sections = json::parse(a.out);
  ASSERT_TRUE(sections.is_array() && !sections.empty()) << what;
  int pages = 0, with_markup = 0;
  for (const auto& section : sections) {
    ASSERT_TRUE(section["name"].is_string()) << what;
    ASSERT_FALSE(section["pages"].empty()) << what;
    for (const auto& page : section["pages"]) {
      ++pages;
      EXPECT_TRUE(page["title"].is_string()) << what;
      EXPECT_TRUE(page["level"].is_number_integer()) << what;
      EXPECT_TRUE(page["html"].is_string()) << what;
      if (!page["html"].get<std::string>().empty()) ++with_markup;
    }
  }
  // At least one page must have markup. The exception is a single-page answer for
  // libmson-sample-text, so the caller's description has to contain the sample's name for it to
  // apply.
  EXPECT_GE(with_markup, pages == 1 && what.find("libmson-sample-text") != std::string::npos ? 0 : 1) << what;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper the
// test would carry on.
#define REQUIRE_FIXTURES() \
  if (!fs::exists(kFixtures)) GTEST_SKIP() << "fixtures folder absent: " << kFixtures

TEST(ImportCommands, EverySectionByPathAndAsDroppedBody) {
  REQUIRE_FIXTURES();
  Scratch s;
  int converted = 0;
  for (const auto& entry : fs::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".one") continue;
    Answer path = by_path(s, entry.path());
    // The name arrives percent-encoded, and its extension switches between upper and lower case as
    // samples convert, so both spellings get tried.
    Answer body = by_body(s, entry.path(), "My%20Notes." + std::string(converted % 2 ? "ONE" : "one"));
    EXPECT_EQ(path.status, body.status) << entry.path();
    if (path.status == 0) {
      ++converted;
      expect_sections(path, entry.path().string());
      expect_sections(body, entry.path().string());
    } else {
      // A sample may fail to convert, but then it must fail the same way by both routes and with
      // the usual opening words.
      EXPECT_EQ(path.err.rfind("Failed to convert OneNote file: ", 0), 0u) << path.err;
    }
    EXPECT_TRUE(s.tmp_empty()) << entry.path();
  }
  // Without a minimum, the loop would also pass if not one sample converted.
  EXPECT_GE(converted, 7);
}

TEST(ImportCommands, NotebooksAndPackages) {
  REQUIRE_FIXTURES();
  Scratch s;
  // Packages are built here with gcab. Where that tool is absent, the notebooks are still tested
  // and only the packages are left out.
  bool has_gcab = std::system("command -v gcab >/dev/null 2>&1") == 0;
  for (const char* folder : {"libmson-sample-text", "libmson-sample-file-embedded", "libmson-sample-single-text"}) {
    fs::path toc;
    for (const auto& entry : fs::directory_iterator(kFixtures / folder))
      if (entry.path().extension() == ".onetoc2") toc = entry.path();
    expect_sections(by_path(s, toc), folder);
    if (!has_gcab) continue;
    fs::path package = s.chosen() / (std::string(folder) + ".onepkg");
    std::string files;
    for (const auto& entry : fs::directory_iterator(kFixtures / folder))
      files += " " + quote(entry.path().filename().string());
    // Changing into the folder first lets gcab be given bare file names, with no path of the
    // samples folder in them.
    ASSERT_EQ(
        std::system(("cd " + quote((kFixtures / folder).string()) + " && gcab -c -z " + quote(package.string()) + files)
                        .c_str()),
        0);
    expect_sections(by_path(s, package), package.string());
    expect_sections(by_body(s, package, "Book.onepkg"), package.string());
  }
  EXPECT_TRUE(s.tmp_empty());
}

// Sections of one name in different section groups stay apart: each says the groups it lies in.
TEST(ImportCommands, SectionsInGroupsSayTheirGroups) {
  REQUIRE_FIXTURES();
  Scratch s;
  fs::path book = s.chosen() / "Book";
  fs::copy(kFixtures / "libmson-sample-text", book);
  // Both samples have a section called Section 1, so the copy below Trips creates the clash of
  // names the test is about.
  fs::copy(kFixtures / "libmson-sample-single-text", book / "Trips");
  fs::permissions(book, fs::perms::owner_all, fs::perm_options::add);
  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
  // "ff" of "ffnen" would become part of \xB6.
  Answer a = by_path(s, book / ("Notizbuch \xC3\xB6"
                                "ffnen.onetoc2"));
  ASSERT_EQ(a.status, 0) << a.err;
  // A multiset keeps duplicates. If the groups got lost, "Section 1" would be counted twice and
  // "Trips / Section 1" not at all.
  std::multiset<std::string> places;
  for (const auto& section : json::parse(a.out)) {
    std::string place;
    // A section without a groups entry counts as lying at the top of the notebook.
    for (const auto& group : section.value("groups", json::array())) place += group.get<std::string>() + " / ";
    places.insert(place + section["name"].get<std::string>());
  }
  EXPECT_EQ(places.count("Section 1"), 1u) << a.out.substr(0, 200);
  EXPECT_EQ(places.count("Trips / Section 1"), 1u);
  EXPECT_TRUE(s.tmp_empty());
}

// A notebook answers with its readable sections and names each one it could not read, with why;
// a single section that cannot be read says why in plain words, without the reader's source place.
TEST(ImportCommands, SectionsThatCannotBeReadAreNamed) {
  REQUIRE_FIXTURES();
  Scratch s;
  fs::path book = s.chosen() / "Book";
  fs::copy(kFixtures / "libmson-sample-text", book);
  // The copied folder can take over the mode of its source, and removing or replacing files in it
  // needs write permission on the folder.
  fs::permissions(book, fs::perms::owner_all, fs::perm_options::add);
  // One section file disappears and another is swapped for an encrypted one under the same name,
  // while the table of contents stays as it was. That gives two different reasons in one answer.
  fs::remove(book / "Neuer Abschnitt 1.one");
  fs::remove(book / "Section 2.one");
  fs::copy_file(kFixtures / "interop-Encryption.one", book / "Section 2.one");
  Answer a = by_path(s, book / ("Notizbuch \xC3\xB6"
                                "ffnen.onetoc2"));
  ASSERT_EQ(a.status, 0) << a.err;
  std::map<std::string, std::string> why;
  int readable = 0;
  for (const auto& section : json::parse(a.out)) {
    if (section.contains("unreadable")) {
      // An unreadable section still carries a pages entry, but an empty one.
      EXPECT_TRUE(section["pages"].empty());
      why[section["name"]] = section["unreadable"];
    } else {
      ++readable;
      EXPECT_FALSE(section["pages"].empty());
    }
  }
  EXPECT_EQ(readable, 1);
  EXPECT_EQ(why, (std::map<std::string, std::string>{{"Neuer Abschnitt 1.one", "missing"},
                                                     {"Section 2.one", "passwordProtected"}}));

  // Opened on its own, the same encrypted file makes the whole command fail, with a sentence
  // instead of the short reason used inside a notebook.
  Answer locked = by_path(s, kFixtures / "interop-Encryption.one");
  EXPECT_EQ(locked.err, "Failed to convert OneNote file: The section is password-protected");
  EXPECT_TRUE(s.tmp_empty());
}

// Only a file the user picked or dropped is converted: not one beside a dropped folder, nor one a
// link inside it leads to.
TEST(ImportCommands, ConvertsOnlyWhatTheUserChose) {
  REQUIRE_FIXTURES();
  Scratch s;
  const fs::path one = kFixtures / "tika-testOneNote2016.one";
  // The same good sample lies outside and inside the chosen folder, so a refusal can't come from
  // the file's content.
  fs::copy_file(one, s.root / "private.one");
  fs::copy_file(one, s.chosen() / "inside.one");
  fs::create_symlink(s.root / "private.one", s.chosen() / "link.one");
  fs::create_directory_symlink(s.root, s.chosen() / "out");
  // In order: a file beside the folder, one reached by climbing out with "..", a link to a file, a
  // file behind a linked folder, and a relative path.
  for (const fs::path& refused : {s.root / "private.one", s.chosen() / "../private.one", s.chosen() / "link.one",
                                  s.chosen() / "out/private.one", fs::path("chosen/inside.one")}) {
    Answer a = by_path(s, refused);
    EXPECT_EQ(a.status, 1) << refused;
    // The message repeats the path as it was given, with any ".." still in it.
    EXPECT_EQ(a.err, "forbidden path: " + refused.string()) << refused;
  }
  expect_sections(by_path(s, s.chosen() / "inside.one"), "inside.one");
  // No folder sub exists, so this opens only if "sub/.." is folded away in the text before the
  // file system is asked.
  expect_sections(by_path(s, s.chosen() / "sub/../inside.one"), "inside.one");
  EXPECT_TRUE(s.tmp_empty());
}

// What a crash left in the temporary folder goes at the next start once it is a day old; a
// folder another process may be converting in now, a link and other programs' folders stay.
TEST(ImportCommands, AStartSweepsConversionFoldersACrashLeft) {
  Scratch s;
  const fs::path tmp = s.root / "tmp";
  // Sets access and modification time two days back, past the one-day limit. AT_SYMLINK_NOFOLLOW
  // makes this apply to a link itself and not to its target.
  auto age = [](const fs::path& path) {
    const timespec times[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  auto make = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "left";
  };
  // Two folders have matching names and get aged, so they must go. The process-12 folder matches
  // but stays recent, like one still in use.
  make(tmp / "pemro-onenote-process-11-aa/pemro-onenote-1-bb/page.html");
  make(tmp / "pemro-onenote-1700000000-cc/section.html");
  make(tmp / "pemro-onenote-process-12-dd/pemro-onenote-drop-2-ee/dropped.one");
  make(tmp / "other-program/kept.txt");
  make(s.root / "victim/kept.txt");
  fs::create_directory_symlink(s.root / "victim", tmp / "pemro-onenote-link");
  // Ageing comes last, because creating entries in a folder renews its modification time. The
  // other program's folder and the link are aged too, so their age can't be what saves them.
  for (const char* name :
       {"pemro-onenote-process-11-aa", "pemro-onenote-1700000000-cc", "other-program", "pemro-onenote-link"}) {
    age(tmp / name);
  }
  // The command's answer doesn't matter here; it is run because starting the program triggers the
  // sweep.
  Answer a = invoke(s, "data_folder '{}'");
  ASSERT_EQ(a.status, 0) << a.err;
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"pemro-onenote-process-12-dd", "other-program", "pemro-onenote-link"}));
  // The link's target must keep its content too, which following the link during the sweep would
  // have put at risk.
  EXPECT_TRUE(fs::exists(s.root / "victim/kept.txt"));
}

TEST(ImportCommands, Messages) {
  REQUIRE_FIXTURES();
  Scratch s;
  fs::path one = kFixtures / "tika-testOneNote2016.one";
  fs::path empty = s.root / "empty.bin";
  std::ofstream(empty).close();
  fs::path big = s.root / "big.bin";
  // The comma expression creates the file before it is resized. Its size is 20971521 bytes, one
  // more than 20 MB.
  fs::resize_file((std::ofstream(big).close(), big), 20 * 1024 * 1024 + 1);
  fs::path upper = s.chosen() / "Notes.ONE";
  fs::copy_file(one, upper);
  // Files that are no OneNote file at all, and a package too large to unpack, each refused in
  // words of its own rather than as damage.
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(s.chosen() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Returns the ready shell argument, so a table row can create its file and name it in one
    // expression.
    return quote(json{{"inputPath", (s.chosen() / name).string()}}.dump());
  };
  const std::vector<std::uint8_t> text{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't',
                                       ' ', 'r', 'e', 'n', 'a', 'm', 'e', 'd', '\n'};
  using tovrin::parser::packaged_test::write_cabinet;
  // The two entries hold one byte each but declare 0x7FFF0000, or 2147418112, bytes. Together that
  // is 4294836224 bytes, the 4295 MB of the message, so the refusal has to rest on the declared
  // sizes.
  const auto huge = write_cabinet({{"a.onetoc2", {'x'}, 0x7FFF0000u, {}}, {"b.one", {'y'}, 0x7FFF0000u, {}}});
  // Packages damaged in their data, cut short or with a wrong checksum, and one without a notebook:
  // each told as the package's own fault, never as a failure to read the disk.
  const std::vector<std::uint8_t> toc(200, 'x');
  auto cut = write_cabinet({{"B/Open.onetoc2", toc, {}, {}}});
  // Dropping the last 100 bytes cuts into the 200 bytes of data and leaves the headers whole, so
  // the entry is listed but can't be read to its end.
  cut.resize(cut.size() - 100);
  auto summed = write_cabinet({{"B/Open.onetoc2", toc, {}, {}}});
  // In a cabinet the folder record follows the 36-byte header and starts with the offset of the
  // first data block, lowest byte first. That block starts with its checksum, so the write below
  // spoils the checksum and leaves the data alone.
  const std::size_t data_at = summed[36] | (summed[37] << 8) | (summed[38] << 16) | (summed[39] << 24);
  summed[data_at] = 0x5A;
  const auto bare = write_cabinet({{"B/S.one", toc, {}, {}}});
  const std::string damaged =
      "Failed to convert OneNote file: Malformed OneNote package: failed to unpack cabinet entry ";
  // The rows also fix the order of the checks. /x/notes.txt is not in a chosen folder, yet the
  // answer is about its extension, so the name is looked at first. For a dropped body the size
  // comes first: the empty one has no name header and is still told about its size.
  struct Case {
    std::string arguments;
    std::string error;  // empty: converts
  } cases[] = {
      {"convert_onenote " + quote(R"({"inputPath":"/x/notes.txt"})"),
       "Choose a OneNote file (.one, .onetoc2 or .onepkg)."},
      {"convert_onenote " + quote(R"({"inputPath":"/x/.one"})"), "Choose a OneNote file (.one, .onetoc2 or .onepkg)."},
      {"convert_onenote " + quote(json{{"inputPath", (s.chosen() / "missing.one").string()}}.dump()),
       "Failed to convert OneNote file: "},
      {"convert_onenote " + quote(json{{"inputPath", upper.string()}}.dump()), ""},
      {"convert_onenote_bytes --body-file " + quote(empty.string()),
       "This OneNote file is empty or larger than 20 MB."},
      {"convert_onenote_bytes --body-file " + quote(big.string()) + " --header x-file-name:a.one",
       "This OneNote file is empty or larger than 20 MB."},
      {"convert_onenote_bytes --body-file " + quote(one.string()),
       "Drop a OneNote section (.one) or package (.onepkg)."},
      {"convert_onenote_bytes --body-file " + quote(one.string()) + " --header x-file-name:a.onetoc2",
       "Drop a OneNote section (.one) or package (.onepkg)."},
      {"convert_onenote_bytes --body-file " + quote(one.string()) + " --header x-file-name:a.one.txt",
       "Drop a OneNote section (.one) or package (.onepkg)."},
      {"convert_onenote_bytes --body-file " + quote(one.string()) + " --header " + quote("x-file-name:\xC3\xA9.one"),
       "Drop a OneNote section (.one) or package (.onepkg)."},
      {"convert_onenote_bytes " + quote("{}"), "The OneNote file didn't arrive."},
      {"convert_onenote " + write("empty.one", {}), "Failed to convert OneNote file: the file is empty"},
      {"convert_onenote " + write("empty.onepkg", {}), "Failed to convert OneNote file: the file is empty"},
      {"convert_onenote " + write("text.one", text), "Failed to convert OneNote file: not a OneNote file"},
      {"convert_onenote " + write("text.onetoc2", text), "Failed to convert OneNote file: not a OneNote file"},
      {"convert_onenote " + write("text.onepkg", text), "Failed to convert OneNote file: not a OneNote file"},
      {"convert_onenote " + write("huge.onepkg", huge),
       "Failed to convert OneNote file: Malformed OneNote package: package is too large to unpack (4295 MB "
       "unpacked)"},
      {"convert_onenote " + write("cut.onepkg", cut), damaged + "B/Open.onetoc2: read error"},
      {"convert_onenote " + write("summed.onepkg", summed), damaged + "B/Open.onetoc2: checksum mismatch"},
      {"convert_onenote " + write("bare.onepkg", bare),
       "Failed to convert OneNote file: Malformed OneNote package: package does not contain a .onetoc2 file"},
  };
  for (const auto& c : cases) {
    Answer a = invoke(s, c.arguments);
    if (c.error.empty()) {
      expect_sections(a, c.arguments);
    } else {
      EXPECT_EQ(a.status, 1) << c.arguments;
      // Only the start has to match, so the row for the missing file can leave the reason after
      // the colon open.
      EXPECT_EQ(a.err.rfind(c.error, 0), 0u) << c.arguments << " -> " << a.err;
    }
    // Refused and failed conversions must clean up just as successful ones do.
    EXPECT_TRUE(s.tmp_empty()) << c.arguments;
  }
}

}  // namespace
