// libFuzzer target: any bytes as a section (or, when the first byte is odd, a package) through the
// converter into a fresh folder, then read back as the import command reads it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "html/convert.h"
#include "html/onenote_html.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path work = fs::temp_directory_path() / ("tovrin-fuzz-html-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "out");
  fs::path input = work / (size > 0 && (data[0] & 1) ? "fuzz.onepkg" : "fuzz.one");
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!tovrin::html::convert_to_html(input.string(), (work / "out").string())) {
    auto sections = tovrin::html::read_converted_output((work / "out").string());
    if (sections)
      for (const auto& s : *sections)
        for (const auto& p : s.pages) (void)p.html.size();
  }
  fs::remove_all(work);
  return 0;
}
