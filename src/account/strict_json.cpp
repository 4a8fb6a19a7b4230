/*
 * Builds a JSON value from text through nlohmann's SAX parser, noting repeated keys on the way.
 * parse_strict runs a Builder over the text, and the Builder keeps a stack of open containers
 * whose last frame says where the next value goes. A callback that returns false stops the parse,
 * and the caller then gets no document at all.
 */
#include "account/strict_json.h"

#include <vector>

namespace tovrin::account {

namespace {

// Replies are a few levels deep; anything deeper is not one of them.
constexpr std::size_t kMaxDepth = 32;

class Builder {
 public:
  using json = nlohmann::json;
  explicit Builder(StrictDocument& doc) : doc_(doc) {}

  bool null() { return put(json(nullptr)); }
  bool boolean(bool v) { return put(json(v)); }
  bool number_integer(json::number_integer_t v) { return put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
  bool number_float(json::number_float_t v, const std::string&) { return put(json(v)); }
  bool string(json::string_t& v) { return put(json(std::move(v))); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    Frame& frame = frames_.back();
    // Inserting fails from the second sighting in the same object, so {"user":{"id":1,"id":2}}
    // records "/user/id" and reading goes on. This must come before k is moved from.
    if (!frame.keys.insert(k).second) doc_.duplicates.insert(frame.path + "/" + k);
    frame.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct Frame {
    // Points into doc_.value, and stays valid because a parent gains no element while a child
    // container is open.
    json* node;
    std::string path;
    std::set<std::string> keys;
    std::string key;
  };

  // Where the next value goes, and its path.
  std::pair<json*, std::string> slot() {
    if (frames_.empty()) return {&doc_.value, ""};
    Frame& frame = frames_.back();
    if (frame.node->is_array()) {
      frame.node->push_back(nullptr);
      return {&frame.node->back(), frame.path + "/" + std::to_string(frame.node->size() - 1)};
    }
    return {&(*frame.node)[frame.key], frame.path + "/" + frame.key};
  }
  bool put(json v) {
    *slot().first = std::move(v);
    return true;
  }
  bool open(json v) {
    // With 32 containers open, a 33rd ends the parse.
    if (frames_.size() >= kMaxDepth) return false;
    // Taken before the new frame is pushed, while the last frame is still the parent.
    auto [target, path] = slot();
    *target = std::move(v);
    frames_.push_back(Frame{target, std::move(path), {}, {}});
    return true;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }

  StrictDocument& doc_;
  std::vector<Frame> frames_;
};

}  // namespace

std::optional<StrictDocument> parse_strict(std::string_view text) {
  StrictDocument doc;
  Builder builder(doc);
  // Strict: the whole text must be one JSON value and whitespace.
  if (!nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true)) return std::nullopt;
  return doc;
}

}  // namespace tovrin::account
