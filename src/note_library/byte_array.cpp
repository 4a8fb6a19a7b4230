/*
 * Reads image bytes either from a parsed JSON value or straight from request text, applying the
 * same 0 to 255 rule and the same error wording. For text, the parser calls ImageSaveSax event by
 * event; the class tracks nesting depth and the current top-level key to tell the two wanted
 * arguments from members it ignores. A callback that returns false stops the parse, and take()
 * then gives the recorded failure instead of the result.
 */
#include "note_library/byte_array.h"

#include "core/json_values.h"

namespace tovrin::note_library {

namespace {

constexpr std::string_view kByteExpected = "u8";

std::string byte_failure(const json& element) {
  // An integer out of range, such as 300, is a wrong value; 1.5 or "a" is a wrong type.
  if (element.is_number_integer()) return json_values::invalid_value(element, kByteExpected);
  return json_values::invalid_type(element, kByteExpected);
}

// Walks the arguments object: keeps the text of "fileName" and the bytes of "bytes", reads and
// drops every other member. Values inside the bytes array are never built as JSON nodes.
class ImageSaveSax : public nlohmann::json_sax<json> {
 public:
  explicit ImageSaveSax(std::size_t keep) : keep_(keep) {}

  bool null() override { return scalar(json(nullptr)); }
  bool boolean(bool v) override { return scalar(json(v)); }
  bool number_integer(number_integer_t v) override {
    // The parser sends negative numbers here. The cast wraps them, but add_byte drops the number
    // when the range flag is false.
    if (in_bytes_element()) return add_byte(v >= 0 && v <= 255, static_cast<std::uint64_t>(v), json(v));
    return scalar(json(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (in_bytes_element()) return add_byte(v <= 255, v, json(v));
    return scalar(json(v));
  }
  bool number_float(number_float_t v, const string_t&) override { return scalar(json(v)); }
  bool string(string_t& v) override {
    // Depth 1 is the inside of the arguments object, so a fileName in a nested object is not
    // taken. If the key is repeated, the last string wins.
    if (depth_ == 1 && key_ == "fileName") {
      result_.file_name = v;
      return true;
    }
    return scalar(json(v));
  }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    if (depth_ == 1 && key_ == "bytes") {
      bytes_depth_ = 2;
      // A fresh array here means that a repeated "bytes" key starts over instead of appending.
      result_.bytes.emplace();
      ++depth_;
      return true;
    }
    return open(json::array());
  }
  bool end_array() override {
    // Only the end of the bytes array matches, because an ignored array closes while bytes_depth_
    // is 0 and depth_ is at least 1.
    if (depth_ == bytes_depth_) bytes_depth_ = 0;
    return close();
  }
  bool key(string_t& k) override {
    // Nested keys are not stored, so key_ keeps naming the top-level member whose value is being
    // walked.
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (!failure_) failure_ = ArgumentFailure{"", e.what()};
    return false;
  }

  std::expected<ImageSaveText, ArgumentFailure> take() {
    if (failure_) return std::unexpected(std::move(*failure_));
    return std::move(result_);
  }

 private:
  bool in_bytes_element() const { return bytes_depth_ != 0 && depth_ == bytes_depth_; }

  bool add_byte(bool in_range, std::uint64_t v, const json& found) {
    if (!in_range) return fail("bytes", json_values::invalid_value(found, kByteExpected));
    auto& array = *result_.bytes;
    // The count rises for elements past the limit too: with keep 2, [7,8,9] stores 7 and 8 and
    // counts 3.
    if (array.count++ < keep_) array.bytes.push_back(static_cast<std::uint8_t>(v));
    return true;
  }

  // Judges a value no callback has consumed. A null fileName or bytes therefore fails as a wrong
  // type and is not treated as missing, while unknown members pass.
  bool scalar(const json& found) {
    if (depth_ == 0) return fail("", "the arguments are not a JSON object");
    if (in_bytes_element()) return fail("bytes", byte_failure(found));
    if (depth_ == 1 && key_ == "fileName") return fail("fileName", json_values::invalid_type(found, "a string"));
    if (depth_ == 1 && key_ == "bytes") return fail("bytes", json_values::invalid_type(found, "a sequence"));
    return true;
  }

  bool open(const json& found) {
    if (depth_ != 0) {
      // A nested value: in the bytes array or in place of fileName it is the wrong type.
      if (!scalar(found)) return false;
    } else if (!found.is_object()) {
      return fail("", "the arguments are not a JSON object");
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  bool fail(std::string key, std::string reason) {
    // The first failure is kept, since it names the argument that stopped the parse.
    if (!failure_) failure_ = ArgumentFailure{std::move(key), std::move(reason)};
    return false;
  }

  // Bytes to store at most; counting and checking go on beyond it.
  std::size_t keep_;
  std::size_t depth_ = 0;
  // 2 while the parser is inside the bytes array, otherwise 0.
  std::size_t bytes_depth_ = 0;
  std::string key_;
  ImageSaveText result_;
  std::optional<ArgumentFailure> failure_;
};

}  // namespace

std::expected<ByteArray, std::string> read_byte_array(const json& value, std::size_t keep) {
  if (!value.is_array()) return std::unexpected(json_values::invalid_type(value, "a sequence"));
  ByteArray out;
  out.count = value.size();
  out.bytes.reserve(std::min(keep, value.size()));
  for (const auto& element : value) {
    // 256 marks "not a byte": strings, fractions and negative numbers leave it in place and fail
    // the check below.
    std::uint64_t v = 256;
    if (element.is_number_unsigned()) v = element.get<std::uint64_t>();
    else if (element.is_number_integer() && element.get<std::int64_t>() >= 0) v = element.get<std::uint64_t>();
    if (v > 255) return std::unexpected(byte_failure(element));
    if (out.bytes.size() < keep) out.bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

std::expected<ImageSaveText, ArgumentFailure> read_image_save_text(std::string_view request_text, std::size_t keep) {
  ImageSaveSax sax(keep);
  // The returned flag is not needed, because each refusal leaves a failure for take(). The true
  // makes text after the object an error, and the false refuses comments.
  json::sax_parse(request_text.begin(), request_text.end(), &sax, nlohmann::detail::input_format_t::json, true, false);
  return sax.take();
}

}  // namespace tovrin::note_library
