#include "shell/navigation_guard.h"

#include <gtest/gtest.h>

namespace tovrin::shell {
namespace {

struct Case {
  const char* url;
  bool allowed;
};

// The rule with an http host configured, as the front-end would be served in both forms.
constexpr FrontEndOrigin kBothForms{"tovrin", "localhost", "tovrin.localhost"};

TEST(AllowNavigation, WithHttpFormOfTheOrigin) {
  const Case cases[] = {
      {"tovrin://localhost/", true},
      {"tovrin://localhost/index.html?x=1#y", true},
      {"TOVRIN://localhost/", true},  // URL parsing lower-cases the scheme
      // The app's scheme under any other host is another origin the page would not mount in.
      {"tovrin://evil.example/", false},
      {"tovrin://anything/else", false},
      {"tovrin://localhost.evil.example/", false},
      {"tovrin://LOCALHOST.evil/", false},
      {"tovrin://localhost:8080/", false},
      {"tovrin:///index.html", false},
      {"tovrin:index.html", false},
      {"http://tovrin.localhost/", true},
      {"https://tovrin.localhost/index.html", true},
      {"http://tovrin.localhost:8080/some/path?q#f", true},
      {"http://localhost/", false},
      {"http://127.0.0.1/", false},
      {"http://sub.tovrin.localhost/", false},
      {"http://tovrin.localhost.evil.example/", false},
      {"https://example.org/", false},
      {"about:blank", true},
      {"about:blank#x", false},
      {"about:blank?x", false},
      {"about:srcdoc", false},
      {"about:config", false},
      {"file:///etc/passwd", false},
      {"data:text/html,hi", false},
      {"ipc://localhost/data_folder", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_url(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(allow_navigation(*parsed, kBothForms), c.allowed) << c.url;
  }
}

TEST(AllowNavigation, ShellRefusesEveryHttpForm) {
  // The shell serves the front-end only through its own scheme, so no http(s) host is admitted.
  for (const char* url : {"http://tovrin.localhost/", "https://tovrin.localhost/", "http://localhost/"}) {
    auto parsed = parse_url(url);
    ASSERT_TRUE(parsed) << url;
    EXPECT_FALSE(allow_navigation(*parsed)) << url;
  }
  for (const char* url : {"tovrin://localhost/", "about:blank"}) {
    EXPECT_TRUE(allow_navigation(*parse_url(url))) << url;
  }
}

TEST(AllowNavigation, ComparesHostsExactly) {
  UrlParts no_host{"http", std::nullopt, "http:///x"};
  EXPECT_FALSE(allow_navigation(no_host, kBothForms));
  UrlParts upper{"http", "Tovrin.localhost", "http://Tovrin.localhost/"};
  EXPECT_FALSE(allow_navigation(upper, kBothForms));
}

// Only what the page's frames may show is let past the policy step to be judged on its response;
// every other web address is refused before it is requested.
TEST(FrameCouldShow, OnlyTheFrameSourcesAndInlineDocuments) {
  constexpr std::string_view kFrames = "https://www.youtube-nocookie.com https://player.vimeo.com";
  const Case cases[] = {
      {"https://www.youtube-nocookie.com/embed/x?autoplay=1", true},
      {"https://player.vimeo.com/video/1", true},
      {"about:srcdoc", true},
      {"http://www.youtube-nocookie.com/embed/x", false},  // another scheme is another origin
      {"https://youtube-nocookie.com/", false},
      {"https://www.youtube-nocookie.com.evil.example/", false},
      {"http://127.0.0.1:8000/page", false},
      {"https://example.org/", false},
      {"about:blank#x", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_url(c.url);
    ASSERT_TRUE(parsed) << c.url;
    EXPECT_EQ(frame_could_show(*parsed, kFrames), c.allowed) << c.url;
  }
  EXPECT_FALSE(frame_could_show(*parse_url("https://player.vimeo.com/"), ""));
}

TEST(ParseUrl, RefusesTextThatIsNoUrl) {
  EXPECT_FALSE(parse_url("not a url"));
  EXPECT_FALSE(parse_url(""));
}

}  // namespace
}  // namespace tovrin::shell
