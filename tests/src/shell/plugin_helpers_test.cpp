// The plugins' pure parts: the opener's checks, the picked-file scope, event names and the path
// plugin's text operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "config/permissions.h"
#include "notes_folder/file_scope.h"
#include "shell/event_listeners.h"
#include "shell/opener.h"
#include "shell/path_commands.h"

namespace tovrin::shell {
namespace {

namespace fs = std::filesystem;

// The text is matched as it stands, neither trimmed nor lower-cased: a leading space or "HTTPS" is
// refused, and "https:x" fails for want of the slashes. The `program` flag turns down even an
// address that is allowed without it.
TEST(OpenerUrlAllowed, FollowsTheConfiguredScope) {
  // A copy, since a reference into a list returned by value would dangle once this statement ends.
  const config::Scope scope = config::resolved_permissions().plugin_scopes.at("opener");
  struct Case {
    const char* url;
    bool program;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/", false, true},
      {"http://x", false, true},
      {"mailto:a@b.c", false, true},
      {"tel:+1", false, true},
      {"https://example.org/", true, false},
      {"HTTPS://example.org", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {" https://x", false, false},
      {"https:x", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_url_allowed(scope, c.url, c.program), c.allowed) << c.url;
  config::Scope denying = scope;
  // The blocked address also fits the allowed https pattern, so its refusal can come only from the
  // deny entry.
  denying.deny = {{{"url", "https://blocked.example/*"}}};
  EXPECT_FALSE(opener_url_allowed(denying, "https://blocked.example/x", false));
  EXPECT_TRUE(opener_url_allowed(denying, "https://other.example/x", false));
}

// Builds a temporary documents folder, which takes the place of $DOCUMENT in the scope patterns.
// Other has an .assets folder but no pattern; Pemro has a pattern but no folder, so a pattern may
// name something absent.
class OpenableImage : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovrin-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    documents = pattern;
    fs::create_directories(documents / "Tovrin/.assets/sub");
    fs::create_directories(documents / "Vestimor/.assets");
    fs::create_directories(documents / "Other/.assets");
  }
  void TearDown() override { fs::remove_all(documents); }
  // The parent folder has to exist already, as opening a stream creates none.
  std::string touch(const std::string& relative) {
    std::ofstream(documents / relative) << "x";
    return (documents / relative).string();
  }
  fs::path documents;
  const std::vector<std::string> scope = {"$DOCUMENT/Tovrin/.assets/**", "$DOCUMENT/Pemro/.assets/**",
                                          "$DOCUMENT/Vestimor/.assets/**"};
};

// A path must be absolute and end at a regular image file inside an asset folder once links and
// ".." are followed. The extension is compared without regard to case, and the name is taken
// literally: "%41" is not decoded to "A", and "?" and "#" start no query or fragment.
TEST_F(OpenableImage, OnlyImageFilesInsideTheAssetFolders) {
  struct Case {
    std::string path;
    bool openable;
  };
  const std::string inside = touch("Tovrin/.assets/a.png");
  const std::string outside = touch("photo.jpg");
  // The link's own path fits the scope and has an image extension; only its target lies outside.
  fs::create_symlink(outside, documents / "Tovrin/.assets/link.jpg");
  // A folder named like a picture tells a check of the file type from a check of the name.
  fs::create_directories(documents / "Tovrin/.assets/dir.png");
  const Case cases[] = {
      {inside, true},
      {touch("Tovrin/.assets/sub/b.JPEG"), true},
      {touch("Vestimor/.assets/c.svg"), true},
      {touch("Tovrin/.assets/percent%41.webp"), true},
      {touch("Tovrin/.assets/q?x#y.gif"), true},
      {touch("Tovrin/.assets/script.sh"), false},
      {touch("Tovrin/.assets/png"), false},
      {touch("Other/.assets/d.png"), false},
      {outside, false},
      {(documents / "Tovrin/.assets/link.jpg").string(), false},
      {(documents / "Tovrin/.assets/dir.png").string(), false},
      {(documents / "Tovrin/.assets/missing.png").string(), false},
      {(documents / "Tovrin/.assets/../../photo.jpg").string(), false},
      {"Tovrin/.assets/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(openable_image(c.path, scope, documents).has_value(), c.openable) << c.path;
  EXPECT_EQ(openable_image(inside, scope, documents), fs::path(inside));
}

// The path is judged after normalising: "NB/./x/../a.md" comes back as "NB/a.md". NB is never
// created, so the note need not exist. Tovrin2 shares its leading letters with the notes folder
// but is a different folder, so a plain text-prefix comparison would wrongly let it in.
TEST_F(OpenableImage, RevealsOnlyNoteFilesInsideTheNotesFolder) {
  const fs::path notes = documents / "Tovrin";
  const fs::path backups = documents / "Backups";
  fs::create_directories(backups / "2024-05-01");
  fs::create_directories(documents / "Tovrin2");
  // A link inside the notes folder that leads out of it, so "away/a.md" is refused although its
  // text stays inside.
  fs::create_directory_symlink(documents / "Other", notes / "away");
  struct Case {
    std::string path;
    std::optional<fs::path> shown;
  };
  // The last row needs std::string(1, '\0'), because appending the literal "\0" would add nothing.
  // Its text ends in ".md" both before and after the NUL, so an extension check alone would accept
  // it.
  const Case cases[] = {
      {(notes / "NB/a.md").string(), notes / "NB/a.md"},
      {(notes / "NB/./x/../a.md").string(), notes / "NB/a.md"},
      {(notes / "NB").string(), std::nullopt},
      {(notes / "NB/a.txt").string(), std::nullopt},
      {(notes / ".assets/a.png").string(), std::nullopt},
      {(backups / "2024-05-01/a.md").string(), std::nullopt},
      {(documents / "export.md").string(), std::nullopt},
      {(notes / "../export.md").string(), std::nullopt},
      {(notes / "../Tovrin2/a.md").string(), std::nullopt},
      {(documents / "Tovrin2/a.md").string(), std::nullopt},
      {(notes / "away/a.md").string(), std::nullopt},
      {"/etc/passwd", std::nullopt},
      {(notes / "../../../etc/a.md").string(), std::nullopt},
      {"Tovrin/NB/a.md", std::nullopt},
      {std::string((notes / "a.md").string() + std::string(1, '\0') + "x.md"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(revealable_path(c.path, {notes}), c.shown) << c.path;
}

TEST(EventListeners, ValidNamesGetIdsThatUnlistenOnce) {
  EventListeners listeners;
  // One bad name for each rule: empty, a space, a dot, a non-ASCII letter, a trailing newline. The
  // good names below use hyphen, slash, colon, underscore and a digit.
  for (const char* bad : {"", "a b", "a.b", "caf\xc3\xa9", "a\n"}) EXPECT_FALSE(listeners.listen(bad)) << bad;
  auto first = listeners.listen("reminder-toast-clicked");
  auto second = listeners.listen("notes/x:y_1");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // An id counts only together with its own event name. This mismatch removes nothing, which is
  // why the next call still succeeds and the final count is still one.
  EXPECT_FALSE(listeners.unlisten("notes/x:y_1", *first));
  EXPECT_TRUE(listeners.unlisten("reminder-toast-clicked", *first));
  EXPECT_FALSE(listeners.unlisten("reminder-toast-clicked", *first));
  EXPECT_EQ(listeners.count("notes/x:y_1"), 1u);
}

TEST(PathTextCommand, AnswersAsTheCommandsDo) {
  struct Case {
    const char* command;
    json args;
    json answer;        // null: an error is expected
    const char* error;  // nullptr: any error
  };
  // Joining works through the parts from left to right: "/a", "b", "../c", "d/" gives "/a/c/d",
  // and a later absolute part replaces what came before. Normalising "a/./b/../../.." uses up b,
  // then a, and keeps the last ".." because nothing is left for it to remove. A basename that
  // equals the extension, ".md", is kept whole.
  const Case cases[] = {
      {"basename", {{"path", "/a/b/note.md"}}, "note.md", nullptr},
      {"basename", {{"path", "/a/b/note.md"}, {"ext", ".md"}}, "note", nullptr},
      {"basename", {{"path", "/a/b/.md"}, {"ext", ".md"}}, ".md", nullptr},
      {"basename", {{"path", "/a/b/"}}, "b", nullptr},
      {"basename", {{"path", "/"}}, nullptr, "Couldn't get the basename"},
      {"dirname", {{"path", "/a/b/note.md"}}, "/a/b", nullptr},
      {"dirname", {{"path", "a"}}, nullptr, "Couldn't get the parent directory"},
      {"dirname", {{"path", "/"}}, nullptr, "Couldn't get the parent directory"},
      {"extname", {{"path", "x/y.tar.GZ"}}, "GZ", nullptr},
      {"extname", {{"path", "x/.bashrc"}}, nullptr, "Couldn't get the extension of the file"},
      {"is_absolute", {{"path", "/x"}}, true, nullptr},
      {"is_absolute", {{"path", "x"}}, false, nullptr},
      {"join", {{"paths", {"/a", "b", "../c", "d/"}}}, "/a/c/d", nullptr},
      {"join", {{"paths", {"a", "/abs"}}}, "/abs", nullptr},
      {"join", {{"paths", json::array()}}, ".", nullptr},
      {"normalize", {{"path", "a/./b/../../.."}}, "..", nullptr},
      {"normalize", {{"path", "//a//b/"}}, "/a/b", nullptr},
      {"join", {{"paths", "not a list"}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Request request;
    request.name = std::string("plugin:path|") + c.command;
    request.args = c.args;
    auto answer = path_text_command(c.command, request);
    // Two layers: the outer one says whether the command is a text operation at all, the inner one
    // whether it succeeded.
    ASSERT_TRUE(answer) << c.command;
    // Tests for null rather than for truth, as `false` is a proper answer from is_absolute.
    if (c.answer.is_null()) {
      ASSERT_FALSE(*answer) << c.command << " " << c.args.dump();
      if (c.error) {
        EXPECT_EQ(answer->error(), c.error);
      }
    } else {
      ASSERT_TRUE(*answer) << c.command << " " << c.args.dump() << ": " << answer->error();
      EXPECT_EQ(**answer, c.answer) << c.command << " " << c.args.dump();
    }
  }
  Request request;
  // No answer at all, as distinct from an error: this command is not one of the text operations.
  EXPECT_FALSE(path_text_command("resolve_directory", request));
}

}  // namespace
}  // namespace tovrin::shell
