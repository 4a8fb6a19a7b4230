#include "ai_pilot/event_runs.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <utility>

#include "base/utf8.h"

namespace tovrin::ai_pilot {

namespace {

// An event held whole past this is no piece of text: it goes on as it comes, and the page's own
// limit on what it holds applies.
constexpr std::size_t kHeldLimit = std::size_t{1} << 20;
// A run's joined text is ended at this size, and the next piece begins another event: a page that
// reads late (a busy page, a fast service) gets a long answer in events of a bounded size, never as
// one line longer than what it holds of an unfinished line.
constexpr std::size_t kRunLimit = std::size_t{256} << 10;
constexpr int kMostDepth = 64;

// A strict JSON reader of one event's data that finds the one piece of text an event carries, as
// the page would read it: `choices` holding one choice, whose `delta` has a text in `content`, or in
// `reasoning_content` or `reasoning`, and no other of the three, and whose `finish_reason` is
// absent or null; no `error`. Whatever else is in the event is checked as JSON and passed over.
// Anything it is unsure of (an escaped key, a repeated key, broken UTF-8 in the text) is no piece.
class PieceReader {
 public:
  enum class Field { content, reasoning_content, reasoning };
  struct Piece {
    bool thinking;
    std::string_view raw;  // the string as written, between its quotes
  };

  explicit PieceReader(std::string_view data) : s_(data) {}

  std::optional<Piece> read() {
    space();
    if (!top() || (space(), at_ != s_.size()) || !found_) return std::nullopt;
    return found_;
  }

 private:
  bool more() const { return at_ < s_.size(); }
  char peek() const { return s_[at_]; }
  void space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  bool take(char c) {
    space();
    if (!more() || peek() != c) return false;
    ++at_;
    return true;
  }
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  // A string; its raw text between the quotes in `raw`.
  bool string(std::string_view* raw = nullptr) {
    if (!take('"')) return false;
    const std::size_t start = at_;
    while (more()) {
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        if (raw) *raw = s_.substr(start, at_ - start);
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      ++at_;
      if (c != '\\') continue;
      if (!more()) return false;
      const char e = peek();
      ++at_;
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++at_) {
          if (!more() || !std::isxdigit(static_cast<unsigned char>(peek()))) return false;
        }
      } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
        return false;
      }
    }
    return false;
  }

  // A key without escapes, as the page's JSON reader reads it.
  bool key(std::string_view& name) {
    if (!string(&name) || name.find('\\') != std::string_view::npos) return false;
    return take(':');
  }

  bool digits() {
    const std::size_t start = at_;
    while (more() && peek() >= '0' && peek() <= '9') ++at_;
    return at_ > start;
  }
  bool number() {
    if (more() && peek() == '-') ++at_;
    if (more() && peek() == '0') ++at_;
    else if (!digits()) return false;
    if (more() && peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  // Any value, checked and passed over.
  bool value(int depth) {
    space();
    if (!more() || depth > kMostDepth) return false;
    switch (peek()) {
      case '"': return string();
      case '{': return members(depth, [this](std::string_view, int d) { return value(d); });
      case '[': return elements(depth, [this](int d) { return value(d); });
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  template <typename Member>
  bool members(int depth, Member member) {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      std::string_view name;
      if (!key(name) || !member(name, depth + 1)) return false;
    } while (take(','));
    return take('}');
  }

  template <typename Element>
  bool elements(int depth, Element element) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!element(depth + 1)) return false;
    } while (take(','));
    return take(']');
  }

  bool top() {
    bool choices = false;
    return members(0, [&](std::string_view name, int depth) {
      if (name == "error") return false;
      if (name != "choices") return value(depth);
      if (choices) return false;
      choices = true;
      int count = 0;
      return elements(depth, [&](int d) { return ++count == 1 && choice(d); });
    });
  }

  bool choice(int depth) {
    bool delta = false, finish = false;
    return members(depth, [&](std::string_view name, int d) {
      if (name == "finish_reason") {
        if (finish) return false;
        finish = true;
        space();
        return word("null");
      }
      if (name != "delta") return value(d);
      if (delta) return false;
      delta = true;
      return this->delta(d);
    });
  }

  bool delta(int depth) {
    bool seen[3] = {false, false, false};
    std::optional<Piece> piece;
    const bool read = members(depth, [&](std::string_view name, int d) {
      const int field = name == "content" ? 0 : name == "reasoning_content" ? 1 : name == "reasoning" ? 2 : -1;
      if (field < 0) return value(d);
      if (seen[field]) return false;
      seen[field] = true;
      space();
      if (word("null")) return true;
      std::string_view raw;
      if (!string(&raw) || piece || !base::is_valid_utf8(raw)) return false;
      piece = Piece{field != 0, raw};
      return true;
    });
    if (!read || !piece) return false;
    found_ = piece;
    return true;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::optional<Piece> found_;
};

}  // namespace

void EventRuns::push(std::string_view bytes) {
  if (!started_) {
    // The page's decoder drops a byte order mark at the start.
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    lead_.append(bytes);
    if (lead_.size() < kMark.size() && kMark.starts_with(lead_)) return;
    started_ = true;
    const std::string lead = std::exchange(lead_, std::string());
    const std::string_view all(lead);
    return push(all.starts_with(kMark) ? all.substr(kMark.size()) : all);
  }
  if (after_cr_ && !bytes.empty() && bytes.front() == '\n') bytes.remove_prefix(1);
  after_cr_ = false;
  if (as_they_come_) {
    out_.append(bytes);
    return;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t stop = at;
    while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r') ++stop;
    if (stop == bytes.size()) {
      line_.append(bytes.substr(at));
      break;
    }
    if (line_.empty()) {
      take_line(bytes.substr(at, stop - at));
    } else {
      line_.append(bytes.substr(at, stop - at));
      take_line(line_);
      line_.clear();
    }
    at = stop + 1;
    if (bytes[stop] == '\r') {
      if (at == bytes.size()) after_cr_ = true;
      else if (bytes[at] == '\n') ++at;
    }
  }
  if (held() > kHeldLimit) {
    // What is held goes on as it came (less the lines the page passes over), and so does the rest.
    close_run();
    for (const auto& data : data_) out_.append("data: ").append(data).append("\n");
    data_.clear();
    out_.append(std::exchange(line_, std::string()));
    as_they_come_ = true;
  }
}

void EventRuns::end() {
  if (!started_) {
    started_ = true;
    const std::string lead = std::exchange(lead_, std::string());
    push(lead);
  }
  if (!as_they_come_) {
    if (!line_.empty()) take_line(std::exchange(line_, std::string()));
    take_event();
  }
  close_run();
}

std::string EventRuns::take() {
  close_run();
  return std::exchange(out_, std::string());
}

std::size_t EventRuns::held() const {
  std::size_t size = line_.size();
  for (const auto& data : data_) size += data.size();
  return size;
}

void EventRuns::take_line(std::string_view line) {
  if (line.empty()) return take_event();
  if (!line.starts_with("data:")) return;  // comments, "event:", "id:" and "retry:" say nothing the page reads
  line.remove_prefix(line.starts_with("data: ") ? 6 : 5);
  data_.emplace_back(line);
}

void EventRuns::take_event() {
  if (data_.empty()) return;
  std::string data;
  if (data_.size() == 1) {
    data = std::move(data_.front());
  } else {
    for (std::size_t i = 0; i < data_.size(); ++i) (i ? data.append("\n") : data).append(data_[i]);
  }
  data_.clear();
  if (auto piece = PieceReader(data).read()) {
    const Kind kind = piece->thinking ? Kind::thinking : Kind::text;
    if (run_ != kind) close_run();
    run_ = kind;
    run_pieces_.append(piece->raw);
    if (run_pieces_.size() >= kRunLimit) close_run();
    return;
  }
  close_run();
  // Each line of the data as a line of its own, as it came.
  std::size_t at = 0;
  for (;;) {
    const std::size_t stop = data.find('\n', at);
    out_.append("data: ").append(std::string_view(data).substr(at, stop - at)).append("\n");
    if (stop == std::string::npos) break;
    at = stop + 1;
  }
  out_.append("\n");
}

void EventRuns::close_run() {
  if (run_ == Kind::none) return;
  out_.append(run_ == Kind::text ? R"(data: {"choices":[{"delta":{"content":")"
                                 : R"(data: {"choices":[{"delta":{"reasoning_content":")");
  out_.append(run_pieces_).append("\"}}]}\n\n");
  run_pieces_.clear();
  run_ = Kind::none;
}

}  // namespace tovrin::ai_pilot
