// Builds the document model of every OneNote fixture: pages per second, and the peak heap of each
// build against the budget of three times the file size plus 1 MiB (the file is read once and
// picture and attachment bytes stay in it). A notebook reads one section at a time, so its budget
// follows its largest file.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "bench/support/onenote_fixtures.h"
#include "bench/support/peak_heap.h"

#include "parser/onenote/notebook.h"

namespace {

using namespace tovrin::onenote;
namespace fs = std::filesystem;

// 1 MiB, the fixed part of each budget: a file of 10,000 bytes may use 30,000 + 1,048,576 =
// 1,078,576 bytes.
constexpr std::size_t kConstant = 1 << 20;

std::size_t pages_of(const std::vector<SectionEntry>& entries);

std::size_t pages_of(const Section& section) {
  std::size_t n = 0;
  for (const auto& series : section.page_series) n += series.pages.size();
  return n;
}

// Recurses through nested groups. An entry whose section() is null is taken to be a group, so its
// group() must then be set. A section of 2 pages beside a group holding sections of 3 and 4 pages
// gives 9.
std::size_t pages_of(const std::vector<SectionEntry>& entries) {
  std::size_t n = 0;
  for (const auto& entry : entries)
    n += entry.section() ? pages_of(*entry.section()) : pages_of(entry.group()->entries);
  return n;
}

// The pages built, or the error's message.
tovrin::parser::ErrorOr<std::size_t> build(const fs::path& path) {
  // The match is exact on case and dot. Any other path, which from main is a ".onetoc2" file, goes
  // to the notebook parser.
  if (path.extension() == ".one") {
    auto section = parse_section_file(path.string());
    if (section.is_error()) return section.release_error();
    return pages_of(section.value());
  }
  auto notebook = parse_notebook_dir(path.string());
  if (notebook.is_error()) return notebook.release_error();
  return pages_of(notebook->entries);
}

std::size_t largest_file(const fs::path& path) {
  if (path.extension() == ".one") return fs::file_size(path);
  std::size_t largest = 0;
  // The walk covers the whole folder around the notebook file, and regular files of any extension
  // count towards the largest.
  for (const auto& entry : fs::recursive_directory_iterator(path.parent_path()))
    if (entry.is_regular_file()) largest = std::max<std::size_t>(largest, entry.file_size());
  return largest;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path fixtures = tovrin::bench::onenote_fixtures_folder(argc, argv);
  // Absent fixtures end the run with status 0, so a machine without them does not report a
  // failure.
  if (!fs::is_directory(fixtures)) {
    fmt::print("skipped: no OneNote fixtures at {}\n", fixtures.string());
    return 0;
  }
  const auto files = tovrin::bench::fixture_files(fixtures, {".one", ".onetoc2"});

  bool within_budget = true;
  std::size_t total_pages = 0;
  double total_seconds = 0;
  fmt::print("{:<58} {:>6} {:>9} {:>10} {:>10}  {}\n", "file", "pages", "pages/s", "peak", "budget", "result");
  for (const auto& path : files) {
    // heap_mark() also lowers the peak to this base, so the subtraction below cannot go under zero
    // and leaves out what was held before the build.
    const std::size_t base = tovrin::bench::heap_mark();
    std::size_t pages = 0;
    std::string result;
    {
      auto built = build(path);
      // After an error pages stays 0, which skips the timing loop and keeps the file out of the
      // overall rate; its peak is still held to the budget.
      if (built.is_error()) result = "error: " + built.error().message().substr(0, 50);
      else pages = built.value(), result = "ok";
    }
    // The model is already freed here, but the peak keeps its highest value. It must be read
    // before the timed builds, which raise the same counter.
    const std::size_t peak = tovrin::bench::heap_peak() - base;
    double rate = 0;
    if (pages > 0) {
      int runs = 0;
      auto start = std::chrono::steady_clock::now();
      std::chrono::duration<double> elapsed{};
      // Small files build too fast for one timing, so builds repeat for at least 0.25 s. The body
      // runs at least once, so elapsed is never zero in the division: 12 pages built 50 times in
      // 0.26 s give 2308 pages/s.
      do {
        (void)build(path);
        ++runs;
        elapsed = std::chrono::steady_clock::now() - start;
      } while (elapsed.count() < 0.25);
      rate = static_cast<double>(pages) * runs / elapsed.count();
      // Summing pages and seconds weights the overall rate by time spent; it is not the mean of
      // the rates per file.
      total_pages += pages * runs;
      total_seconds += elapsed.count();
    }
    const std::size_t budget = 3 * largest_file(path) + kConstant;
    if (peak > budget) within_budget = false;
    fmt::print("{:<58} {:>6} {:>9.0f} {:>10} {:>10}  {}{}\n", fs::relative(path, fixtures).string(), pages, rate, peak,
               budget, result, peak > budget ? "  OVER BUDGET" : "");
  }
  fmt::print(
      "overall: {:.0f} pages/s over the files that give pages; peak memory of all {} files {} the budget of 3 x "
      "file size + {} bytes\n",
      total_seconds > 0 ? static_cast<double>(total_pages) / total_seconds : 0.0, files.size(),
      within_budget ? "within" : "OVER", kConstant);
  return within_budget ? 0 : 1;
}
