// The events of a streamed answer made fewer: what the page reads from them (each event's data, in
// order, as its SSE reader splits and joins lines) is the same text, thinking and ending as from
// the stream as it came, however the stream is cut into pieces.
#include "ai_pilot/event_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"

namespace tovrin::ai_pilot {
namespace {

std::string event(const std::string& data) { return "data: " + data + "\n\n"; }
std::string piece(const std::string& field, const std::string& text) {
  return event(R"({"id":"c1","object":"chat.completion.chunk","choices":[{"index":0,"delta":{")" + field + R"(":")" +
               text + R"("},"finish_reason":null}]})");
}

// What the page's reader takes from a stream: each event's data, split and joined as it does, a
// byte order mark at the start dropped.
std::vector<std::string> datas(std::string stream) {
  if (stream.starts_with("\xEF\xBB\xBF")) stream.erase(0, 3);
  std::vector<std::string> found, data;
  std::string line;
  auto take = [&] {
    if (line.empty()) {
      if (!data.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < data.size(); ++i) joined += (i ? "\n" : "") + data[i];
        found.push_back(joined);
      }
      data.clear();
    } else if (line.starts_with("data:")) {
      data.push_back(line.substr(line.starts_with("data: ") ? 6 : 5));
    }
    line.clear();
  };
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n') ++i;
    if (stream[i] == '\r' || stream[i] == '\n') take();
    else line += stream[i];
  }
  take();
  if (!data.empty()) take();
  return found;
}

// What the page does with the events: the text and thinking, in the order it is told them, and the rest.
std::vector<std::string> told(const std::string& stream) {
  std::vector<std::string> out;
  for (const auto& data : datas(stream)) {
    const auto chunk = json::parse(data, nullptr, false);
    if (chunk.is_discarded() || !chunk.is_object() || !chunk.contains("choices") || chunk.contains("error")) {
      out.push_back("other " + data);
      continue;
    }
    for (const auto& choice : chunk["choices"]) {
      const auto& delta = choice.value("delta", json::object());
      const auto field = [&](const char* name) { return delta.contains(name) ? delta[name] : json(); };
      const json thinking = field("reasoning_content").is_null() ? field("reasoning") : field("reasoning_content");
      for (const auto& [kind, value] : {std::pair{"thinking ", thinking}, std::pair{"text ", field("content")}}) {
        if (!value.is_string()) continue;
        // However the text is cut into pieces, the page shows it joined.
        if (!out.empty() && out.back().starts_with(kind)) out.back() += value.get<std::string>();
        else out.push_back(kind + value.get<std::string>());
      }
      if (choice.contains("finish_reason") && !choice["finish_reason"].is_null()) out.push_back("finish");
    }
  }
  return out;
}

// The stream pushed in pieces of `cut` bytes, taken after every `every` pieces (0: at the end only).
std::string made(const std::string& stream, std::size_t cut, std::size_t every) {
  EventRuns runs;
  std::string out;
  for (std::size_t at = 0, n = 1; at < stream.size(); at += cut, ++n) {
    runs.push(std::string_view(stream).substr(at, cut));
    if (every && n % every == 0) out += runs.take();
  }
  runs.end();
  return out + runs.take();
}

struct Case {
  const char* name;
  std::string stream;
  std::size_t most_events;  // how many events the page reads at most when they are taken at once
};

TEST(EventRuns, ThePageReadsTheSameFromFewerEvents) {
  std::string tiny;
  for (int i = 0; i < 2000; ++i) tiny += piece("content", i % 2 ? "a" : "b");
  const std::string end = event(R"({"choices":[{"delta":{},"finish_reason":"stop"}]})") + event("[DONE]");
  const Case cases[] = {
      {"tiny pieces", tiny + end, 4},
      {"escapes and characters of several bytes",
       piece("content", R"(\"q\" \\ \n \u00e9 )") + piece("content", "é😀 ") + piece("content", R"(\ud83d\ude00)") + end,
       3},
      {"thinking, then text, then thinking",
       piece("reasoning_content", "hm ") + piece("reasoning", "so ") + piece("content", "yes ") +
           piece("content", "no") + piece("reasoning_content", "again") + end,
       5},
      {"an error in the middle",
       piece("content", "a") + event(R"({"error":{"message":"over"}})") + piece("content", "b") + end, 5},
      {"a delta with a text and a thinking, a finish reason with text, two choices",
       event(R"({"choices":[{"delta":{"content":"x","reasoning_content":"y"}}]})") +
           event(R"({"choices":[{"delta":{"content":"z"},"finish_reason":"length"}]})") +
           event(R"({"choices":[{"delta":{"content":"1"}},{"delta":{"content":"2"}}]})") + end,
       5},
      {"keep-alives, comments, other fields, null fields, CR line ends",
       ": ping\r\n\r\n" + std::string("event: message\r\nid: 7\r\ndata: {\"choices\":[{\"delta\":{\"content\":\"a\",") +
           "\"reasoning_content\":null,\"tool_calls\":[1,2.5e3,true,{\"x\":null}]}}],\"usage\":{}}\r\n\r\n" +
           "data: not json\n\n" + piece("content", "b") + "data: [DONE]",
       4},
      {"an event in two data lines, one with a broken key, a byte order mark",
       "\xEF\xBB\xBF" + std::string("data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"a\"}}]}\n\n") +
           event(R"({"choices":[{"delta":{"cont\u0065nt":"b"}}]})") + piece("content", "d") + end,
       5},
      {"an endless line, past what is held", "data: " + std::string(1500000, 'x') + piece("content", "a") + end, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE("in pieces of " + std::to_string(cut));
      EXPECT_EQ(told(made(c.stream, cut, 3)), told(c.stream));
    }
    const std::string fewer = made(c.stream, 4096, 0);
    EXPECT_EQ(told(fewer), told(c.stream));
    EXPECT_LE(datas(fewer).size(), c.most_events);
  }
}

TEST(EventRuns, ALongAnswerTakenLateComesInEventsOfABoundedSize) {
  // A fast service and a page that reads late: everything arrives before the first take.
  std::string stream, text;
  for (int i = 0; text.size() < (std::size_t{8} << 20); ++i) {
    const std::string words = "word " + std::to_string(i) + std::string(90, 'x') + " ";
    stream += piece("content", words);
    text += words;
  }
  stream += event("[DONE]");
  const std::string fewer = made(stream, 65536, 0);
  EXPECT_EQ(told(fewer), told(stream));
  const auto events = datas(fewer);
  EXPECT_LT(events.size(), 100u);
  // No event is longer than one the page is sent whole: the page gives up on a line that never ends.
  for (const auto& data : events) EXPECT_LE(data.size(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace tovrin::ai_pilot
