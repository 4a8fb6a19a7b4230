// Converts every OneNote fixture and a 20 MB section built in memory (pages of text, each with a
// picture) into HTML and reads the output back as the import command does: MB/s end to end, and
// the peak heap against the budget of six times the input plus 16 MiB (pictures come back as
// Base64 in the answer).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "bench/support/onenote_fixtures.h"
#include "bench/support/peak_heap.h"

#include "html/convert.h"
#include "html/onenote_html.h"

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using Clock = std::chrono::steady_clock;

struct Outcome {
  double seconds;
  std::size_t peak;
  bool ok;
};

fs::path fresh_folder() {
  static int n = 0;
  fs::path p = fs::temp_directory_path() / fmt::format("tovrin-bench-convert-{}-{}", ::getpid(), n++);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

template <class Step>
Outcome measure(Step step) {
  fs::path out = fresh_folder();
  std::size_t base = tovrin::bench::heap_mark();
  auto start = Clock::now();
  bool ok = step(out.string());
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t peak = tovrin::bench::heap_peak() - base;
  fs::remove_all(out);
  return {seconds, peak, ok};
}

bool read_back(const std::string& out) {
  auto sections = html::read_converted_output(out);
  return static_cast<bool>(sections);
}

// A section of `pages` pages, each with twenty paragraphs and one picture, the pictures' bytes in
// one shared buffer as a parsed file holds them.
onenote::Section big_section(std::size_t target_bytes, std::size_t& input_bytes) {
  constexpr std::size_t kPages = 200;
  const std::size_t picture = target_bytes / kPages;
  std::vector<std::uint8_t> bytes(picture * kPages);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  input_bytes = bytes.size();
  auto source = parser::make_memory_source(std::move(bytes));
  onenote::Section section;
  section.display_name = "Benchmark";
  onenote::PageSeries series;
  for (std::size_t p = 0; p < kPages; ++p) {
    onenote::Page page;
    page.identifier = fmt::format("{{page-{}}}", p);
    page.title_text = fmt::format("Page {}", p);
    onenote::Outline outline;
    for (int k = 0; k < 20; ++k) {
      onenote::RichText text;
      text.text = fmt::format("Paragraph {} of page {}: some text & <markup> that needs escaping.", k, p);
      onenote::OutlineElement element;
      element.contents.push_back(text);
      outline.items.push_back({element});
    }
    onenote::Image image;
    image.data = parser::FileBlob{source, p * picture, picture};
    image.extension = ".png";
    page.contents.push_back(outline);
    page.contents.push_back(image);
    series.pages.push_back(std::move(page));
  }
  section.page_series.push_back(std::move(series));
  return section;
}

void report(const std::string& name, std::size_t input, const Outcome& o) {
  double mb = static_cast<double>(input) / (1024.0 * 1024.0);
  std::size_t budget = 6 * input + (16u << 20);
  fmt::print("{:<58} {:>8.2f} MB {:>9.1f} MB/s  peak {:>7.1f} MiB / budget {:>7.1f} MiB{}{}\n", name, mb,
             o.seconds > 0 ? mb / o.seconds : 0.0, o.peak / 1048576.0, budget / 1048576.0,
             o.peak <= budget ? "" : "  OVER BUDGET", o.ok ? "" : "  (no pages)");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path fixtures = tovrin::bench::onenote_fixtures_folder(argc, argv);
  if (fs::exists(fixtures)) {
    for (const auto& input : tovrin::bench::fixture_files(fixtures, {".one"})) {
      auto outcome = measure(
          [&](const std::string& out) { return !html::convert_to_html(input.string(), out) && read_back(out); });
      report(fs::relative(input, fixtures).string(), fs::file_size(input), outcome);
    }
  } else {
    fmt::print("fixtures folder absent ({}): only the built section is measured\n", fixtures.string());
  }
  std::size_t input = 0;
  auto section = big_section(20u << 20, input);
  auto outcome = measure([&](const std::string& out) {
    html::SectionContext context;
    std::set<std::string> used;
    return html::render_section(section, context, out, used) && read_back(out);
  });
  report("built section (200 pages, 20 MB of pictures)", input, outcome);
  return 0;
}
