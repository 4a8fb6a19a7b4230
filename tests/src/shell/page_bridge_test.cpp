/*
 * Pins the exact text of the scripts the shell builds for its page: event delivery, the list of
 * dropped URIs and the frozen addresses of the page's services. The inputs carry quotes, line
 * separators or broken UTF-8, so a change in escaping, key order or property flags fails here.
 */
#include "shell/page_bridge.h"

#include <gtest/gtest.h>

namespace tovrin::shell {
namespace {

TEST(EventScript, NameAndPayloadStayJsonLiterals) {
  // Quotes, script-ending text and line separators must not break out of the literals.
  const std::string script = event_script("x\"),alert(1),(\"", json{{"text", "</script>\u2028\u00e9"}, {"n", 1}});
  EXPECT_EQ(script,
            "window.__TOVRIN_DELIVER__&&window.__TOVRIN_DELIVER__(\"x\\\"),alert(1),(\\\"\","
            "{\"text\":\"</script>\\u2028\\u00e9\",\"n\":1})");
  // Where plain char is signed, a byte such as 0xC3 is negative and would pass the comparison,
  // hence unsigned char.
  for (unsigned char c : script) EXPECT_LT(c, 0x80);
}

TEST(EventScript, InvalidUtf8InThePayloadIsReplaced) {
  // 0xFF occurs in no valid UTF-8; that one byte becomes U+FFFD, written as an escape, and the
  // text around it survives.
  const std::string script = event_script("e", json("bad \xFF byte"));
  EXPECT_NE(script.find("\"bad \\ufffd byte\""), std::string::npos) << script;
}

TEST(DroppedUrisScript, TheListStaysOneStringLiteral) {
  // A file name may hold quotes, a line separator or non-ASCII text.
  const std::string script = dropped_uris_script("file:///tmp/a\"),alert(1),(\"\u2028\u00e9.png\r\n");
  EXPECT_EQ(script,
            "window.__TOVRIN_DROP__&&window.__TOVRIN_DROP__("
            "\"file:///tmp/a\\\"),alert(1),(\\\"\\u2028\\u00e9.png\\r\\n\")");
}

TEST(PageServicesScript, EveryAddressStaysOneStringLiteral) {
  // Filled by position: website, privacy, terms, feedback.
  const config::ProductPages pages{"https://site.example", "https://site.example/privacy", "https://site.example/terms",
                                   "a@b.example\"});alert(2);//"};
  EXPECT_EQ(page_services_script("https://ai.example/v1\"});alert(1);//\u2028", pages),
            "Object.defineProperty(window,\"__TOVRIN_SERVICES__\",{value:Object.freeze("
            "{\"ai\":\"https://ai.example/v1\\\"});alert(1);//\\u2028\",\"website\":\"https://site.example\","
            "\"privacy\":\"https://site.example/privacy\",\"terms\":\"https://site.example/terms\","
            "\"feedback\":\"a@b.example\\\"});alert(2);//\"}),"
            "writable:false,configurable:false,enumerable:false});");
  // The "ai" key still leads the object when its address is empty.
  EXPECT_NE(page_services_script("", {}).find("{\"ai\":\"\","), std::string::npos);
}

}  // namespace
}  // namespace tovrin::shell
