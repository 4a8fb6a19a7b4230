// Opens every OneNote fixture and walks all objects: throughput in MB/s and the peak heap used
// per file against the budget of three times the file size plus a small constant (the file is
// held once and file data shares it).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "bench/support/onenote_fixtures.h"
#include "bench/support/peak_heap.h"

#include "parser/onenote/store_entry.h"
#include "parser/onestore/desktop/one_store_file.h"

namespace {

using namespace tovrin::parser;
namespace fs = std::filesystem;

constexpr std::size_t kConstant = 1 << 20;  // the "small constant" of the memory budget

std::size_t walk(const ParsedStore& store) {
  std::size_t seen = 0;
  if (const auto* file = store.desktop()) {
    for (const auto& space : file->root_file_node_list.object_spaces)
      for (const auto& [id, object] : space.objects) {
        seen += object.props.properties.values.size() + 1;
        for (const auto& ref : object.props.object_ids) seen += object.mapping->get_object_id(0, ref).has_value();
        if (object.file_data) seen += object.file_data->open_reader()->read_to_end()->empty() ? 0 : 1;
      }
  }
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path fixtures = tovrin::bench::onenote_fixtures_folder(argc, argv);
  if (!fs::is_directory(fixtures)) {
    fmt::print("skipped: no OneNote fixtures at {}\n", fixtures.string());
    return 0;
  }
  const auto files = tovrin::bench::fixture_files(fixtures, {".one", ".onetoc2"});

  bool within_budget = true;
  std::size_t total_bytes = 0;
  double total_seconds = 0;
  fmt::print("{:<58} {:>9} {:>8} {:>10} {:>10}  {}\n", "file", "bytes", "MB/s", "peak", "budget", "result");
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t size = bytes.size();

    // Peak: from before the bytes are loaded to the end of the walk.
    const std::size_t base = tovrin::bench::heap_mark();
    std::size_t peak = 0;
    std::string result;
    bool opened = false;
    {
      auto copy = bytes;
      auto parsed = parse_store(make_memory_source(std::move(copy)));
      if (parsed.is_error()) result = "error: " + parsed.error().message().substr(0, 60);
      else result = fmt::format("ok, {} walked", walk(parsed.value())), opened = true;
      peak = tovrin::bench::heap_peak() - base;
    }
    // Throughput: repeat until a quarter of a second has passed.
    int runs = 0;
    auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed{};
    do {
      auto parsed = parse_store(make_memory_source(bytes));
      if (!parsed.is_error()) walk(parsed.value());
      ++runs;
      elapsed = std::chrono::steady_clock::now() - start;
    } while (elapsed.count() < 0.25);
    const double mbps = static_cast<double>(size) * runs / elapsed.count() / 1e6;
    if (opened) {  // files that end early in an error would flatter the figure
      total_bytes += size * runs;
      total_seconds += elapsed.count();
    }
    const std::size_t budget = 3 * size + kConstant;
    if (peak > budget) within_budget = false;
    fmt::print("{:<58} {:>9} {:>8.1f} {:>10} {:>10}  {}{}\n", fs::relative(path, fixtures).string(), size, mbps, peak,
               budget, result, peak > budget ? "  OVER BUDGET" : "");
  }
  fmt::print(
      "overall: {:.1f} MB/s over the files that open; peak memory of all {} files {} the budget of 3 x file "
      "size + {} bytes\n",
      total_seconds > 0 ? static_cast<double>(total_bytes) / total_seconds / 1e6 : 0.0, files.size(),
      within_budget ? "within" : "OVER", kConstant);
  return within_budget ? 0 : 1;
}
