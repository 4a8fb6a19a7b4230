/*
 * Runs the typed JSON readers over small JSON texts and checks either the value read or the exact
 * refusal. The readers return different types, so wrap first gives them one signature and a single
 * table can hold them all. The test then parses each input, calls the row's reader and compares
 * the outcome as JSON or as error text.
 */
#include "core/json_values.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovrin {
namespace {

using Reader = std::function<std::expected<json, std::string>(const json&)>;

// Turns a successful result back into json and passes an error text through unchanged. The reader
// is captured by copy, so the returned function does not depend on the argument's lifetime.
template <class F>
Reader wrap(F read) {
  return [read](const json& v) -> std::expected<json, std::string> {
    auto r = read(v);
    if (!r) return std::unexpected(r.error());
    return json(*r);
  };
}

struct Case {
  const char* name;
  Reader read;
  const char* input;
  // Either the value read, or the exact reader message.
  const char* value;
  // Exactly one of value and error is set in a row. The test branches on this one, so a row that
  // leaves it null must supply value.
  const char* error;
};

TEST(JsonValues, TypedReadingAcceptsAndRefusesWithReaderMessages) {
  // Number rows sit on the edges of each type. 9223372036854775808 is 2^63, one past i64 but still
  // an integer, hence "invalid value"; 18446744073709551616 is 2^64, fits no 64-bit integer and is
  // reported as floating point, hence "invalid type". A whole 1.0 is refused too, since its form
  // counts and not its value.
  const Case cases[] = {
      {"string", wrap(json_values::read_string), R"("a\"b")", R"("a\"b")", nullptr},
      {"string from null", wrap(json_values::read_string), "null", nullptr, "invalid type: null, expected a string"},
      {"string from integer", wrap(json_values::read_string), "5", nullptr,
       "invalid type: integer `5`, expected a string"},
      {"string from map", wrap(json_values::read_string), "{}", nullptr, "invalid type: map, expected a string"},
      {"bool from string", wrap(json_values::read_bool), R"("true")", nullptr,
       R"(invalid type: string "true", expected a boolean)"},
      {"i64 negative", wrap(json_values::read_i64), "-42", "-42", nullptr},
      {"i64 with fraction of whole value", wrap(json_values::read_i64), "1.0", nullptr,
       "invalid type: floating point `1.0`, expected i64"},
      {"i64 with exponent", wrap(json_values::read_i64), "1.7e12", nullptr,
       "invalid type: floating point `1700000000000.0`, expected i64"},
      {"i64 above range", wrap(json_values::read_i64), "9223372036854775808", nullptr,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"u64 max", wrap(json_values::read_u64), "18446744073709551615", "18446744073709551615", nullptr},
      {"u64 negative", wrap(json_values::read_u64), "-1", nullptr, "invalid value: integer `-1`, expected u64"},
      {"u64 beyond 64 bits", wrap(json_values::read_u64), "18446744073709551616", nullptr,
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"u32 above range", wrap(json_values::read_u32), "4294967296", nullptr,
       "invalid value: integer `4294967296`, expected u32"},
      {"u32 max", wrap(json_values::read_u32), "4294967295", "4294967295", nullptr},
      {"list of strings", wrap(json_values::read_string_list), R"(["a","b"])", R"(["a","b"])", nullptr},
      {"list with a number", wrap(json_values::read_string_list), R"(["a",1])", nullptr,
       "invalid type: integer `1`, expected a string"},
      {"list from string", wrap(json_values::read_string_list), R"("a")", nullptr,
       R"(invalid type: string "a", expected a sequence)"},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, as the rows share the same assertions.
    SCOPED_TRACE(c.name);
    auto result = c.read(json::parse(c.input));
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      // Both sides are compared as parsed JSON, so spacing and escaping in the table do not
      // matter.
      EXPECT_EQ(*result, json::parse(c.value));
    }
  }
}

}  // namespace
}  // namespace tovrin
