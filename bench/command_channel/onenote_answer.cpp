// Times the OneNote converter as `convert_onenote` runs it (convert and read back; the answer's
// JSON is the channel's part) on a section, or first writes a package of copies of one section,
// large enough that the command answers with about the asked size. Prints one line: "<path>
// <answer bytes> <converter seconds> <first run seconds>": the best of three runs, and the first of
// them, the one that meets the converter's code and memory fresh, as an import in a newly started
// application does.
// Usage: bench-onenote-answer SECTION.one | NOTEBOOK.onetoc2 SECTION.one OUT.onepkg ANSWER_MB
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "onenote_import/onenote_import.h"
#include "tests/parser/support/cab_writer.h"

namespace {

using namespace tovrin;
using Clock = std::chrono::steady_clock;

struct Timed {
  std::size_t answer_bytes = 0;
  double seconds = 0;
};

std::optional<Timed> convert(const std::string& path) {
  const auto start = Clock::now();
  auto sections = onenote_import::convert_file(path);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!sections) {
    fmt::print(stderr, "{}\n", sections.error());
    return std::nullopt;
  }
  return Timed{onenote_import::sections_json(*sections).dump().size(), seconds};
}

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool write_package(const std::vector<std::uint8_t>& toc, const std::vector<std::uint8_t>& section, std::size_t copies,
                   const std::string& out) {
  std::vector<parser::packaged_test::CabEntry> entries{{"Open Notebook.onetoc2", toc}};
  for (std::size_t i = 0; i < copies; ++i) entries.push_back({fmt::format("Section {}.one", i + 1), section});
  const auto cabinet = parser::packaged_test::write_cabinet(entries);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(cabinet.data()), static_cast<std::streamsize>(cabinet.size()));
  return static_cast<bool>(file.flush());
}

struct Runs {
  Timed best;
  double first_seconds = 0;
};

// The best of three, the figure the page is held against (the converter's, not the machine's load),
// and the first of them.
std::optional<Runs> three_runs(const std::string& path) {
  std::optional<Runs> runs;
  for (int run = 0; run < 3; ++run) {
    const auto timed = convert(path);
    if (!timed) {
      fmt::print(stderr, "{} does not convert\n", path);
      return std::nullopt;
    }
    if (!runs) runs = Runs{*timed, timed->seconds};
    else if (timed->seconds < runs->best.seconds) runs->best = *timed;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    fmt::print(stderr, "usage: {} SECTION.one | NOTEBOOK.onetoc2 SECTION.one OUT.onepkg ANSWER_MB\n", argv[0]);
    return 2;
  }
  std::string timed_path = argv[1];
  if (argc == 5) {
    const char* section_path = argv[2];
    const auto one = convert(section_path);
    if (!one || one->answer_bytes == 0) return 1;
    const std::size_t goal = static_cast<std::size_t>(std::atof(argv[4]) * 1024 * 1024);
    const std::size_t copies = std::max<std::size_t>(1, (goal + one->answer_bytes - 1) / one->answer_bytes);
    timed_path = argv[3];
    if (!write_package(read_file(argv[1]), read_file(section_path), copies, timed_path)) {
      fmt::print(stderr, "could not write {}\n", timed_path);
      return 1;
    }
  }
  const auto runs = three_runs(timed_path);
  if (!runs) return 1;
  fmt::print("{} {} {:.4f} {:.4f}\n", timed_path, runs->best.answer_bytes, runs->best.seconds, runs->first_seconds);
  return 0;
}
