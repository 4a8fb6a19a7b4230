/*
 * Carries a run description from text form through items, tokens and nodes to markup, so that a
 * test can give its input as one string. Run text that does not parse marks the test as failed and
 * goes on as an empty item list, while a parse error is handed back to the caller. Warnings are
 * gathered separately, by swapping the sink for a while.
 */
#pragma once
// Runs equations written in the mathml-render text form through the whole pipeline.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "html/page/math/lexer.h"
#include "html/page/math/math.h"
#include "html/page/math/mathml.h"
#include "html/page/math/warnings.h"
#include "tools/mathml-render/math_items_text.h"

namespace tovrin::html::math::test {

inline std::vector<MathItem> items_of(std::string_view runs) {
  auto items = parse_math_items_text(runs);
  if (!items) ADD_FAILURE() << "bad test input: " << items.error().message;
  return items ? std::move(*items) : std::vector<MathItem>{};
}

inline ErrorOr<std::string> render(std::string_view runs, bool display = false) {
  auto nodes = parse_math(tokenize_math(items_of(runs)));
  if (!nodes) return nodes.error();
  return render_math(std::move(*nodes), display);
}

inline ErrorOr<NodeList> parse(std::string_view runs) { return parse_math(tokenize_math(items_of(runs))); }

// Collects the warnings emitted while it lives.
class WarningCapture {
 public:
  WarningCapture() {
    previous_ = set_warning_sink(&record);
    // The list is static because record has no object to write to, so messages of an earlier
    // capture must be dropped here.
    captured().clear();
  }
  ~WarningCapture() { set_warning_sink(previous_); }
  const std::vector<std::string>& messages() const { return captured(); }

 private:
  static std::vector<std::string>& captured() {
    static std::vector<std::string> messages;
    return messages;
  }
  static void record(std::string_view source, std::string_view message) {
    captured().push_back(std::string(source) + ": " + std::string(message));
  }
  WarningSink previous_;
};

}  // namespace tovrin::html::math::test
