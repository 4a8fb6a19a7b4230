// Writes a notes library for the backup benchmark: NOTEBOOKS x SECTIONS section folders, each with
// date folders holding 10 KB notes, plus settings.json and library.json.
//   notes_backup_bench_library NOTES_FOLDER [NOTES] [SECTIONS] [BYTES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s NOTES_FOLDER [NOTES] [SECTIONS] [BYTES]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  const long notes = argc > 2 ? std::atol(argv[2]) : 10000;
  const long sections = argc > 3 ? std::atol(argv[3]) : 200;
  const long bytes = argc > 4 ? std::atol(argv[4]) : 10240;

  std::mt19937 random(7);
  std::string text(static_cast<std::size_t>(bytes), ' ');
  for (auto& c : text) c = static_cast<char>('a' + random() % 26);

  for (long i = 0; i < notes; ++i) {
    const long section = i % sections;
    const fs::path folder = root / ("Notebook " + std::to_string(section / 10)) /
                            ("Section " + std::to_string(section % 10)) /
                            ("2024-05-" + std::to_string(10 + (i / sections) % 20));
    fs::create_directories(folder);
    std::ofstream out(folder / ("Note " + std::to_string(i) + ".md"), std::ios::binary);
    text[0] = static_cast<char>('a' + i % 26);  // no two neighbours alike
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::ofstream(root / "settings.json") << "{\"theme\":\"dark\"}";
  std::ofstream(root / "library.json") << "{\"notebooks\":[]}";
  return 0;
}
