/*
 * Tests how a page's request for a local file is admitted and answered. The request path is
 * decoded and matched either against the scope patterns of the images store or against the files
 * the user picked, which yields an asset or nothing. asset_reply then turns that asset into a
 * status, a content type and a body. The fixture builds a throwaway documents folder, so links,
 * directories and a pipe can be laid out on disk.
 */
#include "shell/asset_protocol.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "notes_folder/file_scope.h"

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

// The eight signature bytes with no image after them; that is enough for a file to be served as
// image/png.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";

// $DOCUMENT stands for the documents folder passed along with the scope, and ** also matches
// through subfolders, as in .assets/deep/er/c.jpg.
const std::vector<std::string> kScope = {"$DOCUMENT/Tovrin/.assets/**", "$DOCUMENT/Pemro/.assets/**",
                                         "$DOCUMENT/Vestimor/.assets/**"};

class AssetProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // A local array rather than a literal, because mkdtemp writes the unique suffix into it.
    char pattern[] = "/tmp/tovrin-asset-XXXXXX";
    root = mkdtemp(pattern);
    documents = root / "Documents";
  }
  void TearDown() override { fs::remove_all(root); }

  // A PNG's signature by default: pictures are served by what their bytes are.
  fs::path write(const std::string& relative, std::string_view bytes = kPng) {
    fs::path path = documents / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // As the page's convertFileSrc builds it: the whole path as one percent-encoded segment.
  static std::string request_for(const std::string& path) {
    // With no extra characters allowed, slashes are escaped too: "/tmp/a.png" becomes
    // "%2Ftmp%2Fa.png", and the slash put in front is the request's own. GLib allocates the
    // result, hence the g_free.
    char* escaped = g_uri_escape_string(path.c_str(), nullptr, FALSE);
    std::string request = std::string("/") + escaped;
    g_free(escaped);
    return request;
  }
  // Covers admission alone: it returns the path the check settled on and does not look at the
  // reply, so a file's contents play no part in tests that use it.
  std::optional<fs::path> resolve(const std::string& path) {
    auto asset = scoped_asset_file(request_for(path), kScope, documents);
    if (!asset) return std::nullopt;
    return asset->path;
  }

  fs::path root, documents;
};

TEST_F(AssetProtocol, ServesFilesOfEveryNotesFolderName) {
  for (const char* relative : {"Tovrin/.assets/a.png", "Pemro/.assets/b.png", "Vestimor/.assets/deep/er/c.jpg"}) {
    auto path = write(relative);
    // The expected value is canonical because the returned path has its links resolved; a
    // temporary folder reached through a link would otherwise fail the comparison.
    EXPECT_EQ(resolve(path.string()), fs::canonical(path)) << relative;
  }
}

// The paths cover different reasons for refusal: outside the scope, containing "..", a link
// leading out, a directory, a missing file and a relative path. "sub/../keep.png" is refused even
// though it would tidy up to a file that is served.
TEST_F(AssetProtocol, RefusesEverythingElse) {
  auto inside = write("Tovrin/.assets/keep.png");
  auto outside = write("secret.png");
  write("Other/.assets/img.png");
  write("Tovrin/note.md");
  fs::create_symlink(outside, documents / "Tovrin/.assets/link.png");
  fs::create_directories(documents / "Tovrin/.assets/folder");
  const std::string docs = documents.string();
  for (const std::string& path :
       {outside.string(), docs + "/Tovrin/.assets/../../secret.png", docs + "/Tovrin/.assets/sub/../keep.png",
        docs + "/Tovrin/.assets/link.png", docs + "/Other/.assets/img.png", docs + "/Tovrin/note.md",
        docs + "/Tovrin/.assets", docs + "/Tovrin/.assets/folder", docs + "/Tovrin/.assets/missing.png",
        std::string("Tovrin/.assets/keep.png"), std::string("/etc/hostname")}) {
    EXPECT_FALSE(resolve(path)) << path;
  }
  // Shows that the scope and the set-up do admit a plain file, so the refusals above are not down
  // to a broken fixture.
  EXPECT_TRUE(resolve(inside.string()));
}

TEST_F(AssetProtocol, FollowsLinksThatStayInside) {
  auto target = write("Tovrin/.assets/real.png");
  fs::create_symlink(target, documents / "Tovrin/.assets/alias.png");
  EXPECT_EQ(resolve((documents / "Tovrin/.assets/alias.png").string()), fs::canonical(target));
}

// The request names the real path while the scope is built on the link, so comparing the two as
// plain text would fail; the documents folder has to be resolved as well.
TEST_F(AssetProtocol, DocumentsFolderReachedThroughALinkStillMatches) {
  auto target = write("Tovrin/.assets/a.png");
  fs::path linked_docs = root / "LinkedDocuments";
  fs::create_directory_symlink(documents, linked_docs);
  auto asset = scoped_asset_file(request_for(target.string()), kScope, linked_docs);
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->path, fs::canonical(target));
}

// What is served is the file the check judged: a link put in its place afterwards, leading out
// of the scope, changes nothing.
TEST_F(AssetProtocol, ServesTheFileTheCheckOpened) {
  auto inside = write("Tovrin/.assets/a.png");
  auto outside = write("secret.png");
  // write() gave both files the same signature bytes. Changing this one makes a reply read through
  // the link differ from the expected body.
  std::ofstream(outside) << "secret";
  auto asset = scoped_asset_file(request_for(inside.string()), kScope, documents);
  ASSERT_TRUE(asset);
  fs::remove(inside);
  fs::create_symlink(outside, inside);
  auto reply = asset_reply(*asset);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, kPng);
}

TEST_F(AssetProtocol, RefusesAssetsLargerThanAnImageMayBe) {
  struct Case {
    std::uintmax_t size;
    int status;
  };
  for (const auto& c : {Case{kMaxAssetBytes, 200}, Case{kMaxAssetBytes + 1, 413}}) {
    // Rewriting the file truncates it to the signature again, so the second size does not build on
    // the first.
    auto path = write("Tovrin/.assets/big.png");
    fs::resize_file(path, c.size);  // sparse after the signature: cheap to make and to read
    auto asset = scoped_asset_file(request_for(path.string()), kScope, documents);
    ASSERT_TRUE(asset);
    auto reply = asset_reply(*asset);
    EXPECT_EQ(reply.status, c.status) << c.size;
    // Both sides are conditions: the body has the file's full size exactly when the status is 200.
    // The limit itself is still served; one byte more gives 413.
    EXPECT_EQ(reply.body.size() == c.size, c.status == 200) << c.size;
  }
}

// Admitted by name, typed by signature: the images store serves pictures alone, as what their
// bytes are; a file the user picked is served whatever it is, as a picture, a PDF or bare bytes,
// never as a page.
TEST_F(AssetProtocol, TypesByOriginNameAndSignature) {
  constexpr std::string_view jpeg = "\xFF\xD8\xFF\xE0";
  // A byte order mark and white space come before the tag, and the file must still be recognised
  // as SVG.
  constexpr std::string_view svg = "\xEF\xBB\xBF\n <svg xmlns='http://www.w3.org/2000/svg'/>";
  constexpr std::string_view page = "<!doctype html><script>x()</script>";
  struct Case {
    AssetOrigin origin;
    const char* name;
    std::string_view bytes;
    int status;
    const char* type;
  };
  // In the store both name and bytes must be those of a picture, and the type follows the bytes:
  // JPEG data in named.png goes out as image/jpeg. For picked files a picture name still needs
  // picture bytes, a PDF is typed by its name alone ("x" is enough), and other files go out as
  // application/octet-stream.
  const Case cases[] = {
      {AssetOrigin::Store, "a.png", kPng, 200, "image/png"},
      {AssetOrigin::Store, "b.SVG", svg, 200, "image/svg+xml"},
      {AssetOrigin::Store, "named.png", jpeg, 200, "image/jpeg"},
      {AssetOrigin::Store, "looks.png", page, 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Store, "text.svg", "no markup", 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Store, "scan.pdf", kPng, 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Store, "page.html", kPng, 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Store, "noextension", kPng, 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Picked, "photo.JPG", jpeg, 200, "image/jpeg"},
      {AssetOrigin::Picked, "text.png", "just text", 403, "text/plain; charset=utf-8"},
      {AssetOrigin::Picked, "scan.pdf", "x", 200, "application/pdf"},
      {AssetOrigin::Picked, "SCAN.PDF", "x", 200, "application/pdf"},
      {AssetOrigin::Picked, "page.html", page, 200, "application/octet-stream"},
      {AssetOrigin::Picked, "notebook.one", "x", 200, "application/octet-stream"},
      {AssetOrigin::Picked, "noextension", "x", 200, "application/octet-stream"},
  };
  notes_folder::FileScope picked;
  for (const auto& c : cases) {
    const bool stored = c.origin == AssetOrigin::Store;
    // Picked files go to Downloads, which no scope pattern covers, so they can be admitted only
    // through the FileScope.
    auto path = write(std::string(stored ? "Tovrin/.assets/" : "Downloads/") + c.name, c.bytes);
    picked.add(path);
    auto asset = stored ? scoped_asset_file(request_for(path.string()), kScope, documents)
                        : picked_asset_file(request_for(path.string()), picked);
    // Rows expecting 403 must get an asset as well: a wrong name or wrong contents are refused
    // later, by asset_reply.
    ASSERT_TRUE(asset) << c.name;
    EXPECT_EQ(asset->origin, c.origin) << c.name;
    auto reply = asset_reply(*asset);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.content_type, c.type) << c.name;
    EXPECT_EQ(reply.body == c.bytes, c.status == 200) << c.name;
  }
}

// Opening a pipe for reading normally blocks until a writer appears, and there is none here, so a
// check that opened it that way would hang. The .png name rules out a refusal because of the
// extension.
TEST_F(AssetProtocol, AFifoInTheScopeIsNotServed) {
  write("Tovrin/.assets/keep.png");
  auto pipe = documents / "Tovrin/.assets/pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(resolve(pipe.string()));
}

}  // namespace
}  // namespace tovrin::shell
