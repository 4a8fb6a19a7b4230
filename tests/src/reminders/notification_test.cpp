// Notifications for due reminders and task timers, against a host double: the texts, the focus
// rule, the window requests and the event of a click, and the identity files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "core/host.h"
#include "reminders/notification_icon.h"
#include "reminders/notifications.h"
#include "support/invoke.h"

namespace tovrin::reminders {
namespace {

namespace fs = std::filesystem;

// Host and window write into the same list, so a test can check the order of calls across the two,
// such as "show" before "attention".
struct Log {
  std::vector<std::string> calls;
};

class FakeWindow : public MainWindow {
 public:
  // The window holds a reference to the log and owns nothing, so the log has to outlive it.
  explicit FakeWindow(Log& log) : log_(log) {}
  // The focus query is not logged. An empty log therefore means that nothing with an effect was
  // called, even though the focus was looked at.
  bool has_focus() override { return focused; }
  void request_attention() override { log_.calls.push_back("attention"); }
  void bring_forward() override { log_.calls.push_back("forward"); }
  void apply_titlebar_theme(bool) override {}
  bool focused = false;

 private:
  Log& log_;
};

class FakeHost : public Host {
 public:
  MainWindow* main_window() override { return window; }
  void emit(std::string_view event, const json& payload) override {
    // The payload is written as JSON text, so an event without data ends in "null", as in "emit
    // reminder-toast-clicked null".
    log.calls.push_back("emit " + std::string(event) + " " + payload.dump());
  }
  std::optional<fs::path> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> show_notification(Notification n) override {
    // Logged before the failure check, so a refused attempt still leaves "show" in the log, while
    // `shown` gets only the notifications that were accepted.
    log.calls.push_back("show");
    if (fail_with) return std::unexpected(*fail_with);
    shown.push_back(std::move(n));
    return {};
  }

  Log log;
  // Null stands for a program without a window. Tests that need one point this at the fixture's
  // window.
  MainWindow* window = nullptr;
  std::vector<Notification> shown;
  std::optional<std::string> fail_with;
};

// The unit may be several bytes long, which lets the tests count characters and bytes apart. A
// count of zero gives an empty text.
std::string repeat(std::string_view unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// The limit counts code points, and the ellipsis takes one of them: 121 letters with a limit of
// 120 become 119 letters and the ellipsis. The emoji is four bytes in UTF-8 and the Arabic letter
// two, so a cut by bytes would fail these cases. A text of exactly the limit stays whole, and
// trimming also takes U+3000 and U+00A0.
TEST(CutNotificationText, TrimsAndCutsByCharacters) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::string ellipsis = "\u2026";
  const Case cases[] = {
      {repeat("a", 120), 120, repeat("a", 120)},
      {repeat("a", 121), 120, repeat("a", 119) + ellipsis},
      {"  Water the plants  ", 120, "Water the plants"},
      {"\u3000\t\n Water\u00a0", 120, "Water"},
      {repeat("\U0001F600", 121), 120, repeat("\U0001F600", 119) + ellipsis},
      {repeat("\u0645", 301), 300, repeat("\u0645", 299) + ellipsis},
      {repeat("\u0645", 300), 300, repeat("\u0645", 300)},
      {" \t\n", 300, ""},
      {"", 120, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_notification_text(c.text, c.limit), c.expected) << c.text;
}

// Points the data folder into a scratch home, so the icon and the menu entry that a toast writes
// land there and can be examined.
class Toast : public testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.data_home().c_str(), 1);
  }
  // The environment belongs to the whole process, so a variable left set would reach the tests
  // that run later.
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  fs::path icon() const { return home.data_home() / "Tovrin" / "notification-icon.png"; }
  fs::path entry() const { return home.data_home() / "applications" / "Pemro.Notes.desktop"; }

  // The order of these members matters: the window is built from `host.log`, so the host must come
  // first. Members are destroyed in reverse, which keeps the log alive as long as the window.
  test::ScratchHome home;
  FakeHost host;
  FakeWindow window{host.log};
};

TEST_F(Toast, FocusedWindowAnswersFalseAndTouchesNothing) {
  host.window = &window;
  window.focused = true;
  // Comparing the result with false passes only when it holds a value and that value is false. An
  // error would fail here, so being focused counts as a normal answer.
  EXPECT_EQ(show_toast_notification(host, "Title", "Body", "reminder-toast-clicked"), false);
  EXPECT_TRUE(host.log.calls.empty());
  // The data folder does not even exist, which shows that the focus rule is applied before the
  // identity files are written.
  EXPECT_FALSE(fs::exists(home.data_home()));
}

TEST_F(Toast, BlankTitleIsAnError) {
  host.window = &window;
  // The window is there but not focused, so the focus rule cannot answer first and the title check
  // is what ends the call.
  auto r = show_toast_notification(host, " \t ", "Body", "reminder-toast-clicked");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "A notification needs a title.");
  EXPECT_TRUE(host.log.calls.empty());
  EXPECT_FALSE(fs::exists(home.data_home()));
}

TEST_F(Toast, ShownThenAttentionAndAClickBringsTheWindowForwardBeforeTheEvent) {
  host.window = &window;
  auto r = show_toast_notification(host, repeat("t", 200), "  ", "task-timer-toast-clicked");
  ASSERT_TRUE(r);
  // The assertion before this one only says that there is no error. The answer itself, true for
  // shown, has to be read separately.
  EXPECT_TRUE(*r);
  EXPECT_EQ(host.log.calls, (std::vector<std::string>{"show", "attention"}));
  ASSERT_EQ(host.shown.size(), 1u);
  const auto& n = host.shown[0];
  // A title of 200 characters is cut to 120, the ellipsis included. The blank body becomes empty
  // and is accepted, unlike a blank title.
  EXPECT_EQ(n.title, repeat("t", 119) + "\u2026");
  EXPECT_EQ(n.body, "");
  EXPECT_EQ(n.identity, "Pemro.Notes");
  EXPECT_EQ(n.app_name, "Tovrin");
  EXPECT_EQ(n.icon, icon().string());

  // Cleared so that the next comparison sees only what the click does.
  host.log.calls.clear();
  n.on_click();
  EXPECT_EQ(host.log.calls, (std::vector<std::string>{"forward", "emit task-timer-toast-clicked null"}));
}

TEST_F(Toast, WithoutAWindowTheToastIsShownAndAClickOnlyEmits) {
  EXPECT_EQ(show_toast_notification(host, "Due", "Body", "reminder-toast-clicked"), true);
  EXPECT_EQ(host.log.calls, (std::vector<std::string>{"show"}));
  host.log.calls.clear();
  // Checked access throws if no notification was recorded, where plain indexing would be
  // undefined.
  host.shown.at(0).on_click();
  EXPECT_EQ(host.log.calls, (std::vector<std::string>{"emit reminder-toast-clicked null"}));
}

TEST_F(Toast, FailureToShowIsTheServiceText) {
  host.window = &window;
  host.fail_with = "The name org.freedesktop.Notifications was not provided";
  auto r = show_toast_notification(host, "Due", "Body", "reminder-toast-clicked");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), *host.fail_with);
  EXPECT_EQ(host.log.calls, (std::vector<std::string>{"show"})) << "no attention request after a failure";
}

TEST_F(Toast, IdentityFilesAreWrittenOnlyWhenTheirBytesDiffer) {
  ASSERT_TRUE(show_toast_notification(host, "Due", "", "reminder-toast-clicked"));
  auto png = notification_icon_png();
  // Built with an explicit length because PNG data contains zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(test::read_file(icon()), std::string(reinterpret_cast<const char*>(png.data()), png.size()));
  std::string desktop = test::read_file(entry());
  EXPECT_NE(desktop.find("[Desktop Entry]\nType=Application\nName=Tovrin\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=" + icon().string() + "\n"), std::string::npos) << desktop;

  // Identical files are left alone: an old time stamp survives the next toast.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // Both stamps go back a day, so a rewrite would show as a time close to now.
  fs::last_write_time(icon(), old_time);
  fs::last_write_time(entry(), old_time);
  ASSERT_TRUE(show_toast_notification(host, "Due", "", "reminder-toast-clicked"));
  EXPECT_EQ(fs::last_write_time(icon()), old_time);
  EXPECT_EQ(fs::last_write_time(entry()), old_time);

  // Changed by hand or deleted: written again.
  test::write_file(icon(), "not a png");
  fs::remove(entry());
  ASSERT_TRUE(show_toast_notification(host, "Due", "", "reminder-toast-clicked"));
  // The size is enough to tell the icon from the nine bytes put in its place, and the entry is
  // compared in full with its first text.
  EXPECT_EQ(test::read_file(icon()).size(), png.size());
  EXPECT_EQ(test::read_file(entry()), desktop);
}

TEST_F(Toast, MissingIconLeavesTheIconOut) {
  // A file where the application-data folder should be: the icon cannot be written.
  test::write_file(home.data_home() / "Tovrin", "x");
  // Failing to write the icon does not fail the toast: the notification goes out with an empty
  // icon path.
  ASSERT_TRUE(show_toast_notification(host, "Due", "", "reminder-toast-clicked"));
  EXPECT_EQ(host.shown.at(0).icon, "");
  // The menu entry drops the whole Icon line and does not name a file that could not be written.
  EXPECT_EQ(test::read_file(entry()).find("Icon="), std::string::npos);
}

// The menu entry alone decides whether there is an identity, and its file name without ".desktop"
// is the identity's name. The icon is optional. In the last case an icon and an entry under the
// other name, "Pemro.Notes", are present, and still nothing is found.
TEST(InstalledIdentity, IsTheMenuEntryInstalledWithTheProgram) {
  // An install puts the program in bin/ and its menu entry and icons under share/.
  const std::string entry = "share/applications/com.pemro.notes.desktop";
  const std::string icon = "share/icons/hicolor/128x128/apps/com.pemro.notes.png";
  struct Case {
    const char* what;
    std::vector<std::string> files;  // made under a scratch prefix
    std::optional<std::string> name;
    std::optional<std::string> found_icon;
  } cases[] = {
      {"entry and icon", {entry, icon}, "com.pemro.notes", icon},
      {"entry without its icon", {entry}, "com.pemro.notes", std::nullopt},
      {"not installed", {icon, "share/applications/Pemro.Notes.desktop"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    test::ScratchHome prefix;
    // The function is given the bin folder and has to find share/ beside it, so both must sit
    // under the same prefix.
    fs::create_directories(prefix.path() / "bin");
    for (const auto& file : c.files) test::write_file(prefix.path() / file, "x");
    auto identity = installed_notification_identity(prefix.path() / "bin");
    ASSERT_EQ(identity.has_value(), c.name.has_value()) << c.what;
    if (!identity) continue;
    EXPECT_EQ(identity->name, *c.name) << c.what;
    EXPECT_EQ(identity->icon, c.found_icon ? std::optional(prefix.path() / *c.found_icon) : std::nullopt) << c.what;
  }
}

// The program path is escaped twice, once for the quoted argument and once for the entry's string
// value. A quote or dollar sign therefore gets two backslashes before it, and a percent sign is
// doubled because a single one starts a field code. The icon path is not quoted: only its
// backslash is doubled, and its space stays.
TEST(DesktopEntry, QuotesTheProgramPath) {
  std::string text = notification_desktop_entry(fs::path("/opt/my apps/ic\\on.png"), "/opt/my \"apps\"/$x%/tovrin");
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Tovrin\n"
            "Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x%%/tovrin\"\n"
            "Icon=/opt/my apps/ic\\\\on.png\nNoDisplay=true\n");
}

TEST(NotificationIcon, IsA32By32PngWithAlpha) {
  auto png = notification_icon_png();
  // Byte 25 is the last one read below, so 26 bytes are the least that make the checks valid.
  ASSERT_GE(png.size(), 26u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), 8), "\x89PNG\r\n\x1a\n");
  // PNG numbers are big-endian. The width starts at byte 16, after the signature of 8 bytes, the
  // chunk length of 4 and the chunk type of 4, so 32 is stored as 0, 0, 0, 32.
  auto be32 = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
  EXPECT_EQ(be32(16), 32);  // width
  EXPECT_EQ(be32(20), 32);  // height
  EXPECT_EQ(png[25], 6);    // colour type: RGBA
}

}  // namespace
}  // namespace tovrin::reminders
