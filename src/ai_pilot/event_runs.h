#pragma once
// A chat-completions answer streamed as server-sent events, made into fewer events that the page
// reads the same way. A service may send each character as an event of its own, some 170 bytes of
// JSON around it; the page would parse every one. Here a run of events that each carry only a
// piece of answer text (or of thinking) becomes one event carrying the run's pieces joined (a long
// run, a few such events); every other event ("[DONE]", an error, a finish reason, anything not
// understood) goes on as it came, in its place. The page splits lines, joins data lines and reads
// the JSON exactly as before; the pieces are joined as the service wrote them, escapes and all, so
// the text it reads is the same.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::ai_pilot {

class EventRuns {
 public:
  // Bytes of the service's stream, as they come.
  void push(std::string_view bytes);
  // The stream has ended: a last event not ended by a blank line counts too.
  void end();
  // The events made so far, the open run ended here; empties them.
  std::string take();

 private:
  enum class Kind { none, text, thinking };
  void take_line(std::string_view line);
  void take_event();
  void close_run();
  std::size_t held() const;

  std::string out_;
  Kind run_ = Kind::none;
  std::string run_pieces_;
  // The first bytes, until it is clear whether they begin with a byte order mark.
  std::string lead_;
  std::string line_;
  std::vector<std::string> data_;
  bool after_cr_ = false;
  bool started_ = false;
  // An event past the held limit: from there on the bytes go on as they come.
  bool as_they_come_ = false;
};

}  // namespace tovrin::ai_pilot
