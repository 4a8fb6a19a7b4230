// Equation conversion throughput for inputs of growing size. Each shape is timed at 1, 4 and 16
// times a base size; the MB/s must stay about the same, since every step is meant to be linear.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "html/page/math/lexer.h"
#include "html/page/math/math.h"

namespace {

using namespace tovrin::html::math;

MathInlineObject object_of(MathObjectType type, std::uint32_t args) {
  MathInlineObject object;
  object.object_type = type;
  object.arg_count = args;
  object.column = 1;
  object.char_ = U'\u25A0';
  return object;
}

// One run made of `n` start markers of empty matrices: the lexer splits the run n times.
std::vector<MathItem> starts_in_one_run(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += kObjectStart;
  return {MathItem{std::move(text), object_of(MathObjectType::Matrix, 0)}};
}

// `n` fractions side by side, each of four runs.
std::vector<MathItem> fractions(std::size_t n) {
  const MathInlineObject fraction = object_of(MathObjectType::Fraction, 2);
  std::vector<MathItem> items;
  for (std::size_t i = 0; i < n; ++i) {
    items.push_back({std::string(kObjectStart) + "x+1", fraction});
    items.push_back({std::string(kArgumentSeparator), fraction});
    items.push_back({"y&<2", fraction});
    items.push_back({std::string(kObjectEnd), fraction});
  }
  return items;
}

void measure(const char* name, std::vector<MathItem> (*make)(std::size_t), std::size_t base) {
  for (std::size_t scale : {1, 4, 16}) {
    std::vector<MathItem> items = make(base * scale);
    std::size_t bytes = 0;
    for (const MathItem& item : items) bytes += item.text.size();
    const auto start = std::chrono::steady_clock::now();
    auto nodes = parse_math(tokenize_math(std::move(items)));
    if (!nodes) {
      std::fprintf(stderr, "%s: %s\n", name, nodes.error().message.c_str());
      return;
    }
    auto markup = render_math(std::move(*nodes), false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-18s %9zu input bytes %10zu output bytes %8.3f s %8.1f MB/s\n", name, bytes,
                markup ? markup->size() : 0, seconds, bytes / seconds / 1e6);
  }
}

}  // namespace

int main() {
  measure("starts-in-one-run", starts_in_one_run, 100000);
  measure("fractions", fractions, 20000);
  return 0;
}
