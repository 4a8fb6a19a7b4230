// The update check and install against a fake release server over TLS, with artifacts signed in
// the test.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "app_update/package_install.h"
#include "app_update/semver.h"
#include "app_update/updater.h"
#include "platform/http_client.h"
#include "signing.h"
#include "support/invoke.h"
#include "support/net/fake_https.h"
#include "support/net/net_overrides.h"
#include "support/net/test_dispatch.h"

namespace tovrin::app_update {
namespace {

// The order counts: the first endpoint is asked first, and the second stands in when the first
// gives no usable manifest.
constexpr const char* kFirst = "https://tovrin.test/updates/latest.json";
constexpr const char* kSecond = "https://mirror.test/updates/latest.json";

TEST(Semver, OrdersByNumbersThenPreReleaseThenBuild) {
  const char* ascending[] = {"0.1.1",        "0.1.2-alpha",   "0.1.2-alpha.1", "0.1.2-alpha.beta",
                             "0.1.2-beta.2", "0.1.2-beta.11", "0.1.2-rc.1",    "0.1.2",
                             "0.1.2+1",      "0.1.2+2",       "0.1.2+10",      "0.1.2+a",
                             "0.1.10",       "0.2.0",         "1.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = parse_version(ascending[i]), b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_EQ(compare(*a, *b), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
  }
  // Leading zeros are refused in the three numbers and in a numeric pre-release part, and so are
  // empty parts after a dash, a plus or between dots.
  for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "x.y.z", "1.2.3-a..b", ""}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

// Serves the manifest and artifacts the test sets, under both endpoint hosts.
class ReleaseServer {
 public:
  ReleaseServer() : https_({"tovrin.test", "mirror.test", "downloads.test"}) {
    // One handler takes all GET requests and looks them up by host and path joined, such as
    // `tovrin.test/updates/latest.json`. It runs on the server's threads while the test changes
    // routes, hence the lock. Each request is recorded before the lookup, so those answered with
    // 404 are in the lists too.
    https_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      const std::string key = req.get_header_value("Host") + req.path;
      requests_.push_back(key);
      accepts_.push_back(req.get_header_value("Accept"));
      auto it = routes_.find(key);
      if (it == routes_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      if (!it->second.chunked) {
        res.set_content(it->second.body, "application/octet-stream");
        return;
      }
      // Sent in chunks, with no length announced.
      auto body = std::make_shared<std::string>(it->second.body);
      // The provider runs after the handler has returned and released the lock, so it shares
      // ownership of its own copy of the body. It is called with a growing offset and sends at
      // most 512 bytes each time: 4096 bytes take eight writes, and the next call ends the stream.
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sink.write(body->data() + offset, std::min<std::size_t>(512, body->size() - offset));
      });
    });
  }
  // Setting a route again replaces the earlier one, which is how the tests change the manifest
  // between two commands.
  void route(const std::string& host_path, int status, std::string body, bool chunked = false) {
    std::lock_guard lock(mutex_);
    routes_[host_path] = {status, std::move(body), chunked};
  }
  // Answers a copy made under the lock, since the server may add to the list while the caller
  // reads it.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> accepts() {
    std::lock_guard lock(mutex_);
    return accepts_;
  }
  test::FakeHttps& https() { return https_; }

 private:
  test::FakeHttps https_;
  std::mutex mutex_;
  struct Route {
    int status;
    std::string body;
    bool chunked;
  };
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_, accepts_;
};

// Runs the update commands in the test process, with the network settings pointed at the fake
// server and at a key made for the test. A test publishes artifacts, routes a manifest that names
// them and then calls a command through commands_.
class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::have_minisign()) GTEST_SKIP() << "minisign is not installed";
    // Whether the running copy is an AppImage is the test's to say.
    unsetenv("APPIMAGE");
    key_ = test::SigningKey::make(scratch_.path(), "release");
    ASSERT_TRUE(key_);
    // The settings carry where to connect and which certificate to accept, then the two endpoints,
    // the public key, the program path the package installs and the package's name. The test
    // program does not run from /usr/bin/tovrin, so by default it does not count as the package's
    // copy.
    test::set_net_overrides({{server_.https().connect_to(), server_.https().ca_file().string()},
                             {},
                             {{kFirst, kSecond}, key_->pubkey, "/usr/bin/tovrin", "tovrin"},
                             {}});
  }
  // The overrides live outside the fixture and would otherwise still point later tests at a server
  // that has gone.
  void TearDown() override { test::set_net_overrides({}); }

  // Signs `bytes` as the artifact at https://downloads.test/<name> and answers its signature.
  std::string publish(const std::string& name, const std::string& bytes, bool serve = true) {
    const auto file = scratch_.path() / name;
    test::write_file(file, bytes);
    auto signature = key_->sign(file);
    EXPECT_TRUE(signature);
    // With `serve` false the bytes are signed but not offered, so a test can serve altered bytes
    // under the same name with a signature made for the original.
    if (serve) server_.route("downloads.test/" + name, 200, bytes);
    return signature.value_or("");
  }
  // The Windows entry is there so that removing the Linux one still leaves a filled `platforms`
  // object, as in a release made for other systems.
  static json manifest(const std::string& version, const std::string& url, const std::string& signature) {
    return {{"version", version},
            {"notes", "Faster saves"},
            {"notes_ar", "حفظ أسرع"},
            {"pub_date", "2026-12-01T00:00:00Z"},
            {"platforms",
             {{"windows-x86_64", {{"url", "https://downloads.test/x.msi"}, {"signature", "s"}}},
              {"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
  }

  test::ScratchHome scratch_;
  ReleaseServer server_;
  std::optional<test::SigningKey> key_;
  // The dispatcher below is built with a reference to this host, so the host has to be declared
  // first.
  test::TestHost host_;
  test::TestDispatch commands_{host_};
};

// A check has three kinds of result: the release's details when it is newer, null when there is
// nothing to install here, and an error when the manifest is broken for this platform. canInstall
// is false throughout because APPIMAGE is unset and the update is an AppImage.
TEST_F(Updates, CheckAnswersANewerReleaseOnly) {
  const std::string sig = publish("Tovrin.AppImage", "new");
  const std::string url = "https://downloads.test/Tovrin.AppImage";
  const json info = {{"version", "0.2.0"},
                     {"currentVersion", "0.1.2"},
                     {"notes", "Faster saves"},
                     {"notesAr", "حفظ أسرع"},
                     {"canInstall", false}};
  // Starts from a complete manifest and applies one change, so that each case differs from a good
  // one in a single respect.
  auto edited = [&](const std::string& version, auto edit) {
    json m = manifest(version, url, sig);
    edit(m);
    return m;
  };
  auto same = [](json&) {};
  struct Case {
    const char* what;
    json manifest;
    std::expected<json, std::string> answer;
  };
  const Case cases[] = {
      {"newer", manifest("0.2.0", url, sig), info},
      {"same", manifest("0.1.2", url, sig), json(nullptr)},
      {"older", manifest("0.1.1", url, sig), json(nullptr)},
      {"same with no entry for this platform", edited("0.1.2", [](json& m) { m["platforms"].erase("linux-x86_64"); }),
       json(nullptr)},
      {"build metadata counts as newer", manifest("0.1.2+1", url, sig),
       json{{"version", "0.1.2+1"},
            {"currentVersion", "0.1.2"},
            {"notes", "Faster saves"},
            {"notesAr", "حفظ أسرع"},
            {"canInstall", false}}},
      {"no notes, Arabic notes of another type",
       edited("0.2.0",
              [](json& m) {
                // Notes are optional. Missing ones, and ones of the wrong type, become null in the
                // answer and do not fail the check.
                m.erase("notes");
                m["notes_ar"] = 5;
              }),
       json{{"version", "0.2.0"},
            {"currentVersion", "0.1.2"},
            {"notes", nullptr},
            {"notesAr", nullptr},
            {"canInstall", false}}},
      {"top-level url and signature",
       edited("0.2.0",
              [&](json& m) {
                // A manifest without `platforms` may carry `url` and `signature` at its top level,
                // and the answer must be the same as with a platform entry.
                m.erase("platforms");
                m["url"] = url;
                m["signature"] = sig;
              }),
       info},
      // A release built for other systems only is no update for this one, and no failed check.
      {"no entry for this platform", edited("0.2.0", [](json& m) { m["platforms"].erase("linux-x86_64"); }),
       json(nullptr)},
      {"an entry for this platform that is no object",
       edited("0.2.0", [](json& m) { m["platforms"]["linux-x86_64"] = "https://downloads.test/a.deb"; }),
       std::unexpected(std::string("the platform `linux-x86_64` on the response `platforms` object is not an object"))},
      {"no url", edited("0.2.0", [](json& m) { m["platforms"]["linux-x86_64"].erase("url"); }),
       std::unexpected(std::string("the `url` field was not set on the updater response"))},
      {"no signature", edited("0.2.0", [](json& m) { m["platforms"]["linux-x86_64"].erase("signature"); }),
       std::unexpected(std::string("the `signature` field was not set on the updater response"))},
      {"plain http artifact",
       edited("0.2.0", [](json& m) { m["platforms"]["linux-x86_64"]["url"] = "http://downloads.test/a.AppImage"; }),
       std::unexpected(std::string("the update's address does not use https"))},
  };
  (void)same;
  for (const auto& c : cases) {
    server_.route("tovrin.test/updates/latest.json", 200, c.manifest.dump());
    EXPECT_EQ(commands_.call("check_app_update"), c.answer) << c.what;
  }
  // The manifest is requested as JSON, whereas an install's download asks for plain bytes.
  EXPECT_EQ(server_.accepts().back(), "application/json");
}

// The page offers the install only where it can succeed: a running AppImage whose folder takes the
// new file and an update that is an AppImage, or the package's own copy and a Debian package.
TEST_F(Updates, CheckSaysWhetherThisCopyCanInstallTheUpdate) {
  const auto apps = scratch_.path() / "apps";
  const auto app = apps / "Tovrin.AppImage";
  test::write_file(app, "#!/bin/sh\n");
  const auto locked = scratch_.path() / "locked";
  test::write_file(locked / "Tovrin.AppImage", "#!/bin/sh\n");
  // Replacing an AppImage needs a new file in its folder, so taking away the folder's write
  // permission is what blocks the install; the AppImage's own mode is not the point.
  chmod(locked.c_str(), 0555);
  const std::string appimage_url = "https://downloads.test/Tovrin-0.2.0.AppImage";
  const std::string sig = publish("Tovrin-0.2.0.AppImage", "new");
  struct Case {
    const char* what;
    std::optional<std::string> appimage;
    std::string url;
    bool can_install;
  };
  // The answer depends on what is running as well as on what is offered. An empty or relative
  // APPIMAGE counts as no AppImage, and a running AppImage in a writable folder still cannot take
  // a Debian package or an archive.
  std::vector<Case> cases = {
      {"running AppImage, AppImage update", app.string(), appimage_url, true},
      {"installed copy (no AppImage)", std::nullopt, appimage_url, false},
      {"empty APPIMAGE", "", appimage_url, false},
      {"relative APPIMAGE", "apps/Tovrin.AppImage", appimage_url, false},
      // This program is not the one the package puts in /usr/bin (PackageUpdates has that case).
      {"Debian package, a copy that is not the package's", std::nullopt,
       "https://downloads.test/tovrin_0.2.0_amd64.deb", false},
      {"Debian package, running AppImage", app.string(), "https://downloads.test/tovrin_0.2.0_amd64.DEB?x=1", false},
      {"update of another kind", app.string(), "https://downloads.test/tovrin-0.2.0.tar.gz", false},
  };
  // The superuser writes into any folder, so the folder's mode says nothing then.
  if (geteuid() != 0)
    cases.push_back(
        {"AppImage in a folder it cannot write", (locked / "Tovrin.AppImage").string(), appimage_url, false});
  for (const auto& c : cases) {
    if (c.appimage) {
      setenv("APPIMAGE", c.appimage->c_str(), 1);
    } else {
      unsetenv("APPIMAGE");
    }
    // The same signature is sent with each address, and several of the addresses have nothing
    // behind them. The check still answers, because it neither downloads nor verifies the
    // artifact.
    server_.route("tovrin.test/updates/latest.json", 200, manifest("0.2.0", c.url, sig).dump());
    auto answer = commands_.call("check_app_update");
    // If the command failed, the fallback is a null JSON value whose lookup gives null. That
    // differs from both true and false, so the case fails with the command's error in the message.
    EXPECT_EQ(answer.value_or(json())["canInstall"], c.can_install) << c.what << ": " << (answer ? "" : answer.error());
  }
  unsetenv("APPIMAGE");
  // Write permission is given back so that the scratch folder's content can be deleted at the end.
  chmod(locked.c_str(), 0755);
}

TEST_F(Updates, ASecondEndpointStandsInForTheFirst) {
  const std::string url = "https://downloads.test/Tovrin.AppImage";
  const json newer = manifest("0.3.0", url, publish("Tovrin.AppImage", "new"));
  struct Case {
    const char* what;
    int first_status;
    std::string first_body;
  };
  const Case cases[] = {
      {"first answers 500", 500, newer.dump()},
      {"first is not a manifest", 200, "<html>"},
      {"first has no version", 200, R"({"notes":"x"})"},
  };
  // The mirror holds a good manifest throughout the loop, so each answer of 0.3.0 proves that the
  // first endpoint was passed over. The first case even sends that good manifest, but with status
  // 500, and it must not be used.
  server_.route("mirror.test/updates/latest.json", 200, newer.dump());
  for (const auto& c : cases) {
    server_.route("tovrin.test/updates/latest.json", c.first_status, c.first_body);
    auto answer = commands_.call("check_app_update");
    ASSERT_TRUE(answer) << c.what << ": " << answer.error();
    EXPECT_EQ((*answer)["version"], "0.3.0") << c.what;
  }
  // Neither gives a manifest: the check fails with the last endpoint's reason.
  server_.route("mirror.test/updates/latest.json", 200, "[1]");
  // By now the first endpoint still serves the body without a version from the last case, and the
  // mirror serves valid JSON that is an array. The error reported is the mirror's.
  EXPECT_EQ(commands_.call("check_app_update").error(),
            "failed to deserialize update response: expected a JSON object");
}

// The refusals are arranged so that one thing is wrong at a time: the foreign artifact is
// unaltered but signed by another key, and the tar.gz is signed properly but is of the wrong kind.
// Each must give its own message.
TEST_F(Updates, InstallRefusesWhatItCannotTrustAndWritesNothing) {
  const auto app = scratch_.path() / "apps" / "Tovrin.AppImage";
  test::write_file(app, "#!/bin/sh\necho old\n");
  chmod(app.c_str(), 0755);
  setenv("APPIMAGE", app.c_str(), 1);

  const std::string good = "#!/bin/sh\necho new\n";
  const std::string sig = publish("Tovrin.AppImage", good);
  const std::string url = "https://downloads.test/Tovrin.AppImage";
  std::string tampered = good;
  // Byte 12 is the `h` of `echo`, and flipping its lowest bit makes it `i`. The length is
  // unchanged, so the signature is what has to catch it.
  tampered[12] ^= 1;
  const std::string tampered_sig = publish("tampered.AppImage", good, false);
  server_.route("downloads.test/tampered.AppImage", 200, tampered);
  auto other = test::SigningKey::make(scratch_.path(), "other");
  ASSERT_TRUE(other);
  test::write_file(scratch_.path() / "foreign.AppImage", good);
  const std::string foreign_sig = other->sign(scratch_.path() / "foreign.AppImage").value_or("");
  server_.route("downloads.test/foreign.AppImage", 200, good);
  const std::string tar_sig = publish("Tovrin.tar.gz", good);

  struct Case {
    const char* what;
    json manifest;
    const char* error;
  };
  const Case cases[] = {
      {"up to date", manifest("0.1.2", url, sig), "Tovrin is already up to date."},
      {"missing artifact", manifest("0.2.0", "https://downloads.test/gone.AppImage", sig),
       "Download request failed with status: 404 Not Found"},
      {"tampered artifact", manifest("0.2.0", "https://downloads.test/tampered.AppImage", tampered_sig),
       "the update's signature does not match its content"},
      {"signed with another key", manifest("0.2.0", "https://downloads.test/foreign.AppImage", foreign_sig),
       "the update was signed with another key than the configured one"},
      {"not an AppImage", manifest("0.2.0", "https://downloads.test/Tovrin.tar.gz", tar_sig),
       "the update is not an AppImage, which is what this copy can replace itself with"},
  };
  for (const auto& c : cases) {
    server_.route("tovrin.test/updates/latest.json", 200, c.manifest.dump());
    EXPECT_EQ(commands_.call("install_app_update").error(), c.error) << c.what;
  }
  EXPECT_EQ(server_.accepts().back(), "application/octet-stream");

  // The update offered now is entirely valid, so the refusal comes only from the missing APPIMAGE.
  unsetenv("APPIMAGE");
  server_.route("tovrin.test/updates/latest.json", 200, manifest("0.2.0", url, sig).dump());
  EXPECT_EQ(commands_.call("install_app_update").error(),
            "Tovrin is not running as an AppImage, so it cannot replace itself");

  // After all the refusals the old AppImage has its old content, and it is still the single entry
  // in its folder, so no partial download was left beside it.
  EXPECT_EQ(test::slurp(app), "#!/bin/sh\necho old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app.parent_path()), {}), 1);
}

TEST_F(Updates, DownloadsStopAtTheSizeCap) {
  // One body announces its length, the other is sent in chunks without one.
  server_.route("downloads.test/big", 200, std::string(4096, 'x'));
  server_.route("downloads.test/chunked", 200, std::string(4096, 'y'), true);
  for (const char* url : {"https://downloads.test/big", "https://downloads.test/chunked"}) {
    platform::HttpRequest request;
    request.url = url;
    // The cap of 1000 is below the 4096 bytes of either body and must give TooLarge, also where no
    // length was announced and the bytes have to be counted as they arrive. A cap of exactly 4096
    // lets the whole body through, so the limit is inclusive.
    request.max_body = 1000;
    auto response = platform::http_send(request);
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().kind, platform::HttpError::Kind::TooLarge) << url;
    request.max_body = 4096;
    auto whole = platform::http_send(request);
    ASSERT_TRUE(whole) << url << ": " << whole.error().message;
    EXPECT_EQ(whole->status, 200) << url;
    EXPECT_EQ(whole->body.size(), 4096u) << url;
  }
}

// The whole install in a child process: the AppImage is replaced by the signed artifact, which
// is then started with the tool's own arguments.
TEST_F(Updates, InstallReplacesTheAppImageAndStartsIt) {
  const auto app = scratch_.path() / "apps" / "Tovrin.AppImage";
  test::write_file(app, "#!/bin/sh\necho old\n");
  // A mode other than the expected 0755 is set on purpose, so the check of the mode after the
  // install shows that it was set and not just left alone.
  chmod(app.c_str(), 0700);
  const auto record = scratch_.path() / "started-with";
  // The new program writes its own path and each argument on a line of its own, which lets the
  // test see how it was started.
  const std::string replacement = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'\n";
  const std::string sig = publish("Tovrin-0.2.0.AppImage", replacement);
  std::string tampered = replacement;
  // The final line break becomes a space, which keeps the length and leaves a signature made for
  // other bytes.
  tampered.back() = ' ';
  const std::string tampered_sig = publish("tampered.AppImage", replacement, false);
  server_.route("downloads.test/tampered.AppImage", 200, tampered);

  // The commands run in child processes, which do not see this process's overrides. The same
  // settings are therefore written to a file, and TOVRIN_TEST_NET tells the tool where it is.
  const auto net = scratch_.path() / "net.json";
  test::write_file(net, json{{"connect_to", server_.https().connect_to()},
                             {"ca_file", server_.https().ca_file().string()},
                             {"update_endpoints", {kFirst, kSecond}},
                             {"update_pubkey", key_->pubkey}}
                            .dump());
  test::ScratchHome home;
  home.tool = "tovrin-invoke-testnet";
  home.env["TOVRIN_TEST_NET"] = net.string();
  home.env["APPIMAGE"] = app.string();

  server_.route("tovrin.test/updates/latest.json", 200,
                manifest("0.2.0", "https://downloads.test/tampered.AppImage", tampered_sig).dump());
  // canInstall is true although the artifact has been altered: a check looks at the kind of update
  // and the folder, and the signature is judged only when installing.
  auto check = home.invoke("check_app_update");
  EXPECT_EQ(
      test::trimmed(check.out),
      R"({"version":"0.2.0","currentVersion":"0.1.2","notes":"Faster saves","notesAr":"حفظ أسرع","canInstall":true})");
  auto refused = home.invoke("install_app_update");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(test::trimmed(refused.err), "the update's signature does not match its content");
  EXPECT_EQ(test::slurp(app), "#!/bin/sh\necho old\n");
  // The refused update must not have been started either; the record file would exist if it had.
  EXPECT_FALSE(std::filesystem::exists(record));

  server_.route("tovrin.test/updates/latest.json", 200,
                manifest("0.2.0", "https://downloads.test/Tovrin-0.2.0.AppImage", sig).dump());
  auto installed = home.invoke("install_app_update");
  EXPECT_EQ(installed.exit_code, 0) << installed.err;
  EXPECT_EQ(test::slurp(app), replacement);
  struct stat st {};
  ASSERT_EQ(stat(app.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The record is read as soon as the tool has returned, so the new program must have run to its
  // end by then. Its lines are the AppImage's path and the tool's two arguments, the command and
  // `{}`.
  EXPECT_EQ(test::slurp(record), app.string() + "\ninstall_app_update\n{}\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app.parent_path()), {}), 1);
}

// A host whose restart is only recorded, so the command answers at once instead of waiting for its
// own end.
class RecordingHost : public test::TestHost {
 public:
  // Answering an error that holds the program path lets the tests see the restart in the command's
  // answer. A successful install therefore shows up as an unexpected value reading `restart as `
  // and the path.
  std::expected<void, std::string> restart_as(const std::filesystem::path& program) override {
    return std::unexpected("restart as " + program.string());
  }
};

// A Debian package update: verified, then installed by the package manager with the system's
// permission (pkexec), and the program restarted; without pkexec or apt-get, the desktop's
// software installer is opened on it. Fake pkexec and apt-get record what they are given; a fake
// dpkg-query lists the files of package_files() as the package's, and this test program stands for
// the program the package installed.
class PackageUpdates : public Updates {
 protected:
  void SetUp() override {
    Updates::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be checked here
    // before going on.
    if (IsSkipped()) return;
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin_ = scratch_.path() / "bin";
    std::filesystem::create_directories(bin_);
    // The test program's real path is used because the updater compares the running program with
    // the path the package installs.
    self_ = std::filesystem::read_symlink("/proc/self/exe");
    packaged(self_.string());
    // Not installed: dpkg-query answers 1 and lists nothing, as the real one does.
    script("dpkg-query", "[ \"$*\" = '--listfiles tovrin' ] || exit 64\nexec /bin/cat '" + package_files().string() +
                             "' 2>/dev/null\n");
    // The fake dpkg-query prints this file, so a test changes the package's file list by rewriting
    // it and makes the package look not installed by deleting it.
    test::write_file(package_files(), "/usr\n/usr/bin\n" + self_.string() + "\n/usr/share/doc/tovrin\n");
    const auto calls = (scratch_.path() / "calls").string();
    // pkexec runs its program as the superuser would: here, just runs it.
    script("pkexec", "printf 'pkexec %s\\n' \"$*\" >> '" + calls + "'\nexec \"$@\"\n");
    script("apt-get", "printf 'apt-get %s\\n' \"$*\" >> '" + calls + "'\n/bin/cp \"$4\" '" +
                          (scratch_.path() / "installed.deb").string() + "'\nexit \"$(/bin/cat '" +
                          (scratch_.path() / "apt-status").string() + "')\"\n");
    // The package's private folder is made here, where the test can see what is left.
    temp_ = scratch_.path() / "tmp";
    std::filesystem::create_directories(temp_);
    setenv("TMPDIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    Updates::TearDown();
  }
  // The program path the package installs.
  void packaged(const std::string& program) {
    // Starts from the current overrides so that the server, the endpoints and the key stay as the
    // base fixture set them.
    auto overrides = test::net_overrides();
    overrides.updater.package_program = program;
    test::set_net_overrides(overrides);
  }
  std::filesystem::path package_files() const { return scratch_.path() / "dpkg-files"; }
  std::expected<json, std::string> check() {
    // With PATH cut down to the fake programs, the real package tools of the machine cannot be
    // found and run. The saved value is put back straight after the command.
    setenv("PATH", bin_.c_str(), 1);
    auto answer = package_commands_.call("check_app_update");
    setenv("PATH", saved_path_.c_str(), 1);
    return answer;
  }
  void script(const std::string& name, const std::string& body) {
    test::write_file(bin_ / name, "#!/bin/sh\n" + body);
    chmod((bin_ / name).c_str(), 0755);
  }
  // install_app_update with only the fake programs on PATH.
  std::expected<json, std::string> install() {
    setenv("PATH", bin_.c_str(), 1);
    auto answer = package_commands_.call("install_app_update");
    setenv("PATH", saved_path_.c_str(), 1);
    return answer;
  }
  // Reads and deletes the record, so each call tells what ran since the last one. An empty answer
  // means that no package command was run.
  std::string calls() const {
    auto text = test::slurp(scratch_.path() / "calls");
    std::filesystem::remove(scratch_.path() / "calls");
    return text;
  }
  // What is left in the temporary folder.
  std::size_t left_behind() const { return std::distance(std::filesystem::directory_iterator(temp_), {}); }

  std::filesystem::path bin_, temp_, self_;
  std::string saved_path_;
  RecordingHost recording_host_;
  // A second dispatcher is needed because the base fixture's commands use a host that does not
  // record restarts.
  test::TestDispatch package_commands_{recording_host_};
};

TEST_F(PackageUpdates, ThePackageManagerInstallsTheVerifiedPackage) {
  const std::string package = "!<arch>\ndebian-binary   0.2.0\n";
  const std::string sig = publish("tovrin_0.2.0_amd64.deb", package);
  std::string tampered = package;
  // Turns the `r` of `!<arch>` into `s`, so the package differs from the signed one by one bit.
  tampered[3] ^= 1;
  const std::string tampered_sig = publish("tampered.deb", package, false);
  server_.route("downloads.test/tampered.deb", 200, tampered);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  // The fake pkexec passes on apt-get's exit status, so apt_status is what the updater sees. 126
  // must be reported as permission not given, and another non-zero status such as 100 as the
  // package manager's failure, with the number. The first case succeeds and therefore answers with
  // the recorded restart.
  struct Case {
    const char* what;
    std::string url, signature, apt_status;
    std::expected<json, std::string> answer;
    bool package_manager_ran;
  } cases[] = {
      {"installed", "https://downloads.test/tovrin_0.2.0_amd64.deb", sig, "0", std::unexpected("restart as " + self),
       true},
      {"password not given", "https://downloads.test/tovrin_0.2.0_amd64.deb", sig, "126",
       std::unexpected(std::string("the system did not allow the update to be installed")), true},
      {"package refused", "https://downloads.test/tovrin_0.2.0_amd64.deb", sig, "100",
       std::unexpected(std::string("the package manager could not install the update (exit status 100)")), true},
      {"tampered package", "https://downloads.test/tampered.deb", tampered_sig, "0",
       std::unexpected(std::string("the update's signature does not match its content")), false},
  };
  for (const auto& c : cases) {
    test::write_file(scratch_.path() / "apt-status", c.apt_status);
    // Removes the copy from the case before, so the comparison below cannot pass on an old file.
    std::filesystem::remove(scratch_.path() / "installed.deb");
    server_.route("tovrin.test/updates/latest.json", 200, manifest("0.2.0", c.url, c.signature).dump());
    EXPECT_EQ(install(), c.answer) << c.what;
    const std::string ran = calls();
    if (c.package_manager_ran) {
      const std::string apt_get = (bin_ / "apt-get").string();
      // pkexec must be given apt-get's full path, and the slash at the end shows that the package
      // is passed as an absolute path too. The second check finds the line written by apt-get
      // itself, which proves that pkexec really started it.
      EXPECT_TRUE(ran.starts_with("pkexec " + apt_get + " install --yes --no-remove /")) << c.what << ": " << ran;
      EXPECT_NE(ran.find("\napt-get install --yes --no-remove /"), std::string::npos) << c.what << ": " << ran;
      EXPECT_EQ(test::slurp(scratch_.path() / "installed.deb"), package) << c.what;
    } else {
      EXPECT_EQ(ran, "") << c.what;
    }
    EXPECT_EQ(left_behind(), 0u) << c.what << ": the package is removed once the package manager is done";
  }
}

// The copy a `make install` put in /usr/local, or the build folder's, would ask for the
// administrator's password only to install a second copy in /usr: it is told where to get the
// update instead, and the install is refused before anything is downloaded.
TEST_F(PackageUpdates, OnlyThePackagesOwnCopyIsOfferedTheInstall) {
  const std::string package = "!<arch>\ndebian-binary   0.2.0\n";
  const std::string sig = publish("tovrin_0.2.0_amd64.deb", package);
  server_.route("tovrin.test/updates/latest.json", 200,
                manifest("0.2.0", "https://downloads.test/tovrin_0.2.0_amd64.deb", sig).dump());
  const std::string not_package =
      "this copy of Tovrin was not installed by its package, so the package manager cannot update it";
  // Two conditions must hold together: the running program is at the package's path, and dpkg
  // lists exactly that path. The third case lists the path with `.old` added, so finding the path
  // as part of a longer line is not enough.
  struct Case {
    const char* what;
    std::string program;
    std::optional<std::string> listed;  // what dpkg lists as the package's files; none: not installed
    bool can_install;
  };
  const Case cases[] = {
      {"another program path than the package's", "/usr/bin/tovrin", "/usr/bin/tovrin\n", false},
      {"the package's path, the package not installed", self_.string(), std::nullopt, false},
      {"the package's path, not among the package's files", self_.string(), "/usr/bin\n" + self_.string() + ".old\n",
       false},
      {"the package's own copy", self_.string(), "/usr/bin\n" + self_.string() + "\n", true},
  };
  for (const auto& c : cases) {
    packaged(c.program);
    // Deleting the list first makes the case without one look like a package that is not
    // installed, whatever the previous case wrote.
    std::filesystem::remove(package_files());
    if (c.listed) test::write_file(package_files(), *c.listed);
    auto answer = check();
    ASSERT_TRUE(answer) << c.what << ": " << answer.error();
    EXPECT_EQ((*answer)["canInstall"], c.can_install) << c.what;
    if (c.can_install) continue;
    EXPECT_EQ(install(), std::unexpected(not_package)) << c.what;
    EXPECT_EQ(calls(), "") << c.what;
  }
  // The package is really on offer at this address, so a count of 0 shows that the refusals came
  // before any download. The last case runs just the check, which does not download either.
  const auto asked = server_.requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "downloads.test/tovrin_0.2.0_amd64.deb"), 0);
}

// The whole install in child processes: the tool run from the build folder is no package's copy
// and is told where to get the update; a copy at the package's program path is offered the install,
// the package manager replaces the program, and the new program is started with the tool's own
// arguments.
TEST_F(PackageUpdates, ThePackagesCopyIsReplacedByThePackageManagerAndStarted) {
  const auto program = scratch_.path() / "usr" / "bin" / "tovrin";
  std::filesystem::create_directories(program.parent_path());
  // A real copy of the tool is placed where the package would put it, so that the same program can
  // be run from two places and be judged by its path.
  std::filesystem::copy_file(std::filesystem::path(TOVRIN_BINARY_DIR) / "tovrin-invoke-testnet", program);
  test::write_file(package_files(), "/usr/bin\n" + program.string() + "\n");
  const auto record = scratch_.path() / "started-with";
  const auto replacement = scratch_.path() / "new-tovrin";
  test::write_file(replacement, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'\n");
  chmod(replacement.c_str(), 0755);
  // As dpkg does: the new file is renamed over the running one.
  script("apt-get", "printf 'apt-get %s\\n' \"$*\" >> '" + (scratch_.path() / "calls").string() + "'\n/bin/cp '" +
                        replacement.string() + "' '" + program.string() + ".dpkg-new'\n/bin/mv '" + program.string() +
                        ".dpkg-new' '" + program.string() + "'\n");
  const std::string package = "!<arch>\ndebian-binary   0.2.0\n";
  server_.route(
      "tovrin.test/updates/latest.json", 200,
      manifest("0.2.0", "https://downloads.test/tovrin_0.2.0_amd64.deb", publish("tovrin_0.2.0_amd64.deb", package))
          .dump());

  const auto net = scratch_.path() / "net.json";
  // Besides the server settings, the child is told which path counts as the package's program; the
  // file list that the fake dpkg-query prints names the same path.
  test::write_file(net, json{{"connect_to", server_.https().connect_to()},
                             {"ca_file", server_.https().ca_file().string()},
                             {"update_endpoints", {kFirst, kSecond}},
                             {"update_pubkey", key_->pubkey},
                             {"update_package_program", program.string()}}
                            .dump());
  test::ScratchHome home;
  home.tool = "tovrin-invoke-testnet";
  home.env["TOVRIN_TEST_NET"] = net.string();
  home.env["PATH"] = bin_.string();

  const auto can_install = [](const test::InvokeResult& answer) {
    // Parsing is told not to throw. Output that is no JSON object gives null, which equals neither
    // true nor false, so the test fails with the tool's output shown.
    const json j = json::parse(answer.out, nullptr, false);
    return j.is_object() ? j.value("canInstall", json()) : json();
  };
  auto check = home.invoke("check_app_update");
  EXPECT_EQ(can_install(check), json(false)) << check.out << check.err;
  auto refused = home.invoke("install_app_update");
  EXPECT_EQ(test::trimmed(refused.err),
            "this copy of Tovrin was not installed by its package, so the package manager cannot update it");
  EXPECT_EQ(calls(), "");

  // From here on the copy at the package's path is run, given relative to the build folder.
  // Nothing else has changed, so the different answers come from the program's location.
  home.tool = std::filesystem::relative(program, TOVRIN_BINARY_DIR).string();
  check = home.invoke("check_app_update");
  EXPECT_EQ(can_install(check), json(true)) << check.out << check.err;
  auto installed = home.invoke("install_app_update");
  EXPECT_EQ(installed.exit_code, 0) << installed.err;
  EXPECT_TRUE(calls().starts_with("pkexec " + (bin_ / "apt-get").string() + " install --yes --no-remove /"));
  // The first line is the package's program path, so the program started after the install is the
  // new file there, with the arguments the old one was given.
  EXPECT_EQ(test::slurp(record), program.string() + "\ninstall_app_update\n{}\n");
  EXPECT_EQ(left_behind(), 0u);
}

TEST_F(PackageUpdates, WithoutThePackageManagerTheSoftwareInstallerTakesIt) {
  // apt-get stays available, which shows that lacking pkexec alone is enough to fall back to the
  // desktop's installer.
  std::filesystem::remove(bin_ / "pkexec");
  const std::string package = "!<arch>\nthe package\n";
  const std::string sig = publish("tovrin_0.2.0_amd64.deb", package);
  server_.route("tovrin.test/updates/latest.json", 200,
                manifest("0.2.0", "https://downloads.test/tovrin_0.2.0_amd64.deb", sig).dump());
  std::vector<std::string> opened;
  // Stands in for the desktop and notes which file it was asked to open.
  recording_host_.opener = [&opened](const std::string& file) -> std::expected<void, std::string> {
    opened.push_back(file);
    return {};
  };
  // Handing the file over is a success with nothing to report. There is no restart, since the
  // installation is now up to the user.
  EXPECT_EQ(install(), json(nullptr));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with(temp_.string() + "/tovrin-update-") && opened[0].ends_with(".deb")) << opened[0];
  EXPECT_EQ(test::slurp(opened[0]), package) << "the installer is given the verified bytes";
  struct stat st {};
  ASSERT_EQ(stat(std::filesystem::path(opened[0]).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "nothing else may change the package before it is installed";
  EXPECT_EQ(calls(), "");
  // The updater cannot know when the installer has finished, so the package is still there after
  // the command and the test removes its folder itself.
  std::filesystem::remove_all(std::filesystem::path(opened[0]).parent_path());

  recording_host_.opener = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no application handles this file"));
  };
  // When the desktop cannot open the file either, its reason is appended to the updater's own
  // message.
  EXPECT_EQ(install().error(), "no installer could take the update: no application handles this file");
}

TEST(FindProgram, LooksInTheAbsoluteFoldersOfPathInOrder) {
  test::ScratchHome scratch;
  const auto a = scratch.path() / "a", b = scratch.path() / "b";
  test::write_file(a / "tool", "");
  test::write_file(b / "tool", "#!/bin/sh\n");
  chmod((b / "tool").c_str(), 0755);
  test::write_file(b / "first", "#!/bin/sh\n");
  chmod((b / "first").c_str(), 0755);
  // A folder usually has its execute bits set, so looking at the permission alone would take `dir`
  // for a program.
  std::filesystem::create_directories(a / "dir");
  chmod(a.c_str(), 0755);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    std::string path;
    const char* name;
    std::optional<std::filesystem::path> found;
  } cases[] = {
      {a.string() + ":" + b.string(), "tool", b / "tool"},  // not executable in a
      {a.string() + ":" + b.string(), "dir", std::nullopt},
      {"relative:" + b.string(), "first", b / "first"},
      {"", "tool", std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty PATH must find nothing, and the relative entry is passed over in favour of the
    // absolute folder after it.
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(find_program(c.name), c.found) << c.path << " " << c.name;
  }
  // The search path belongs to the whole process, and later tests need it to find minisign.
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace tovrin::app_update
