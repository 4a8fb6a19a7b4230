// Notifications through tovrin-invoke against a real notification service on a private session
// bus: python3-dbusmock's notification daemon, run under dbus-run-session by CTest. The tests
// read what the daemon received and click a notification by sending its ActionInvoked signal.
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/invoke.h"

namespace tovrin::reminders {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::trimmed;

// The mock daemon owns this bus name, and the test process keeps one connection to the same bus.
// Commands run in processes of their own and send their notifications to the daemon, whose record
// of calls is then read back over the connection. The same string also serves as the interface of
// the signal that stands for a click.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// The parts of a Notify call that the tests compare. The actions hold keys and labels in turn, so
// a single action takes two strings.
struct Received {
  std::string app_name, app_icon, summary, body;
  std::vector<std::string> actions;
  std::string desktop_entry;
};

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. An é is C3
// A9: C3 is counted, A9 is not, so two bytes give 1.
std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The daemon and the connection serve the whole suite, so received calls pile up from test to
// test. A test that counts them therefore compares with the number it read beforehand. The scratch
// home is new for each test.
class NotificationService : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaves the connection null, by which SetUp knows to skip the test.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    mock_ = fork();
    if (mock_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--template", "notification_daemon", "-p",
            R"({"capabilities": "body body-markup actions"})", nullptr);
      // Reached only if python3 could not be started; _exit keeps the child from going on as a
      // second test program.
      _exit(127);
    }
    // Ready once the daemon owns its name.
    for (int i = 0; i < 500 && !owned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  static void TearDownTestSuite() {
    // The guard matters, as kill with -1 would signal every process this user may signal. The
    // value is -1 when no daemon was started or the fork failed.
    if (mock_ > 0) {
      kill(mock_, SIGTERM);
      waitpid(mock_, nullptr, 0);
      mock_ = -1;
    }
    if (bus_) g_object_unref(bus_);
    bus_ = nullptr;
  }
  void SetUp() override {
    if (!bus_) GTEST_SKIP() << "no session bus: run under dbus-run-session (CTest does)";
    // The suite setup gives up quietly after 500 waits of 20 ms, about 10 s, so a daemon that
    // never came up is reported here.
    ASSERT_TRUE(owned()) << "the notification daemon mock did not start (python3-dbusmock)";
  }

  // Asks the bus itself, not the daemon, so it gets an answer while the daemon is still starting.
  // A failed call counts as not owned.
  static bool owned() {
    GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kService),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!r) return false;
    gboolean has = FALSE;
    g_variant_get(r, "(b)", &has);
    g_variant_unref(r);
    return has;
  }

  // Every Notify call the daemon has received, oldest first.
  static std::vector<Received> notify_calls() {
    // A failed call gives an empty list, the same as a daemon that has received nothing.
    std::vector<Received> out;
    GVariant* r = g_dbus_connection_call_sync(bus_, kService, kPath, "org.freedesktop.DBus.Mock", "GetMethodCalls",
                                              g_variant_new("(s)", "Notify"), G_VARIANT_TYPE("(a(tav))"),
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!r) return out;
    GVariant* calls = g_variant_get_child_value(r, 0);
    for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
      GVariant* call = g_variant_get_child_value(calls, i);
      // Each record is a timestamp followed by the array of arguments, so child 1 holds the
      // arguments.
      GVariant* args = g_variant_get_child_value(call, 1);
      // Each argument comes wrapped in a variant. The unwrapped value has a reference of its own,
      // so the wrapper can be released here, but the caller must release what it gets.
      auto arg = [&](gsize n) {
        GVariant* boxed = g_variant_get_child_value(args, n);
        GVariant* v = g_variant_get_variant(boxed);
        g_variant_unref(boxed);
        return v;
      };
      auto text = [&](gsize n) {
        GVariant* v = arg(n);
        std::string s = g_variant_get_string(v, nullptr);
        g_variant_unref(v);
        return s;
      };
      // Positions follow the Notify call: 0 name, 2 icon, 3 summary, 4 body, 5 actions, 6 hints.
      // Position 1, the id of a notification to replace, is not kept.
      Received got{text(0), text(2), text(3), text(4), {}, {}};
      GVariant* actions = arg(5);
      for (gsize a = 0; a < g_variant_n_children(actions); ++a) {
        GVariant* s = g_variant_get_child_value(actions, a);
        got.actions.push_back(g_variant_get_string(s, nullptr));
        g_variant_unref(s);
      }
      g_variant_unref(actions);
      GVariant* hints = arg(6);
      // The lookup gives null for a missing key and for a value that is no string; desktop_entry
      // then stays empty.
      if (GVariant* entry = g_variant_lookup_value(hints, "desktop-entry", G_VARIANT_TYPE_STRING)) {
        got.desktop_entry = g_variant_get_string(entry, nullptr);
        g_variant_unref(entry);
      }
      g_variant_unref(hints);
      g_variant_unref(args);
      g_variant_unref(call);
      out.push_back(std::move(got));
    }
    g_variant_unref(calls);
    g_variant_unref(r);
    return out;
  }

  // The user clicks notification `id`.
  static void click(guint32 id) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_uint32(id));
    g_variant_builder_add(&args, "v", g_variant_new_string("default"));
    // Passing the builder to g_variant_new ends it, so it needs no clearing. The "us" signature
    // must match the two values added: the id and the key of the clicked action.
    GVariant* r = g_dbus_connection_call_sync(bus_, kService, kPath, "org.freedesktop.DBus.Mock", "EmitSignal",
                                              g_variant_new("(sssav)", kService, "ActionInvoked", "us", &args), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
  }

  test::ScratchHome home;
  static inline GDBusConnection* bus_ = nullptr;
  static inline pid_t mock_ = -1;
};

TEST_F(NotificationService, DueReminderIsSentCutWithItsIdentity) {
  const std::size_t before = notify_calls().size();
  std::string title(200, 'T'), body;
  // Each é takes two bytes, so a limit that counted bytes would show: 300 bytes hold only 150 of
  // them.
  for (int i = 0; i < 400; ++i) body += "\u00e9";
  nlohmann::json args = {{"title", title}, {"body", "  " + body + "  "}};
  auto r = home.invoke("notify_due_reminders", args.dump());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(trimmed(r.out), "true");

  auto calls = notify_calls();
  ASSERT_EQ(calls.size(), before + 1);
  const auto& got = calls.back();
  EXPECT_EQ(characters(got.summary), 120u);
  // The ellipsis counts towards the limit: 119 letters and the one mark make 120 characters.
  EXPECT_EQ(got.summary, std::string(119, 'T') + "\u2026");
  EXPECT_EQ(characters(got.body), 300u);
  EXPECT_TRUE(got.body.ends_with("\u00e9\u2026"));
  EXPECT_EQ(got.app_name, "Tovrin");
  // The hint is the name of the desktop file without its suffix, so it has to match the file
  // looked for below.
  EXPECT_EQ(got.desktop_entry, "Pemro.Notes");
  EXPECT_EQ(got.app_icon, (home.data_home() / "Tovrin" / "notification-icon.png").string());
  EXPECT_TRUE(fs::exists(got.app_icon));
  EXPECT_TRUE(fs::exists(home.data_home() / "applications" / "Pemro.Notes.desktop"));
  // Fatal, because the next line reads the first element.
  ASSERT_GE(got.actions.size(), 2u);
  EXPECT_EQ(got.actions[0], "default");
}

TEST_F(NotificationService, BodyIsPlainTextForAServiceThatRendersMarkup) {
  auto r = home.invoke("notify_task_timer", R"({"title":"Timer","body":"<b>Tea</b> & cake"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The ampersand has to be escaped before the angle brackets; the other way round, "&lt;" would
  // turn into "&amp;lt;".
  EXPECT_EQ(notify_calls().back().body, "&lt;b&gt;Tea&lt;/b&gt; &amp; cake");
}

TEST_F(NotificationService, ClickRaisesTheEventInThePage) {
  struct Case {
    const char* command;
    const char* event;
  };
  for (auto c : {Case{"notify_due_reminders", "reminder-toast-clicked"},
                 Case{"notify_task_timer", "task-timer-toast-clicked"}}) {
    SCOPED_TRACE(c.command);
    const std::size_t before = notify_calls().size();
    auto out = home.path() / "out", err = home.path() / "err";
    // Forked by hand because the command has to keep running while this test finds its
    // notification and clicks it.
    pid_t pid = fork();
    if (pid == 0) {
      setenv("HOME", home.path().c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      // The 30 s given here are longer than the roughly 10 s the loop below may take to see the
      // notification, so the command is still there for the click.
      setenv("TOVRIN_INVOKE_NOTIFICATION_WAIT_MS", "30000", 1);
      std::freopen(out.c_str(), "w", stdout);
      std::freopen(err.c_str(), "w", stderr);
      std::string binary = std::string(TOVRIN_BINARY_DIR) + "/tovrin-invoke";
      execl(binary.c_str(), "tovrin-invoke", c.command, R"({"title":"Due now","body":""})", nullptr);
      _exit(127);
    }
    // The count also serves as the id to click: with 3 calls before, the new notification makes it
    // 4 and has id 4. This holds while each call gets a new number from the daemon.
    std::size_t now = before;
    for (int i = 0; i < 1000 && now == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now = notify_calls().size();
    }
    ASSERT_EQ(now, before + 1) << "the notification never reached the daemon";
    EXPECT_EQ(notify_calls().back().body, "") << "an empty body gives the title alone";
    // The daemon numbers its notifications from 1.
    click(static_cast<guint32>(now));
    int status = 0;
    // The output files are read only after the process has ended, when both are complete.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(trimmed(read_file(out)), "true");
    // The whole error output is compared, so a second event or a stray warning would fail the test
    // too.
    EXPECT_EQ(trimmed(read_file(err)), std::string("event ") + c.event + " null");
  }
}

TEST_F(NotificationService, UnreachableServiceAnswersItsError) {
  // Set for the invoked command only; the fixture's own connection stays on the real bus.
  home.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home.path() / "no-bus").string();
  auto r = home.invoke("notify_due_reminders", R"({"title":"Due","body":"x"})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(trimmed(r.err).empty());
  EXPECT_EQ(r.out, "");
}

TEST_F(NotificationService, BlankTitleShowsNothing) {
  const std::size_t before = notify_calls().size();
  auto r = home.invoke("notify_due_reminders", R"({"title":"  ","body":"x"})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(trimmed(r.err), "A notification needs a title.");
  // The refusal must come before the daemon is called, not only show in the answer.
  EXPECT_EQ(notify_calls().size(), before);
  // A missing body is an error, unlike the empty one in the click test, which is shown as a title
  // alone.
  r = home.invoke("notify_due_reminders", R"({"title":"x"})");
  EXPECT_EQ(trimmed(r.err),
            "invalid args `body` for command `notify_due_reminders`: command notify_due_reminders missing required "
            "key body");
}

}  // namespace
}  // namespace tovrin::reminders
