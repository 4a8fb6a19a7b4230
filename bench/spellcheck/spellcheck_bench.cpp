// Checks every line of a text file against en-US through the spellcheck_check command, as the
// editor sends it: one request holding all lines. Prints one JSON object:
//   {"load_s":…, "check_s":…, "raw_spell_s":…, "misspelt":…, "lines":…, "peak_rss_kb":…}
// check_s is the best of --runs runs (default 3); raw_spell_s is the best time of bare
// Hunspell_spell calls on the same words, with nothing around them: the floor for check_s.
//
//   spellcheck_bench DICTIONARIES_DIR TEXT_FILE [--runs N]
#include <hunspell/hunspell.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/app_state.h"
#include "core/args.h"
#include "core/host.h"
#include "spellcheck/line_check.h"
#include "spellcheck/spellcheck_commands.h"
#include "spellcheck/spellcheck_state.h"

namespace {

class NoHost : public tovrin::Host {
 public:
  void emit(std::string_view, const tovrin::json&) override {}
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::string>&) override { return {}; }
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> show_notification(tovrin::Notification) override {
    return std::unexpected("no notifications here");
  }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

tovrin::CommandResult run(tovrin::AppState& state, tovrin::Host& host, const std::string& name, tovrin::json args,
                          tovrin::CommandResult (*fn)(const tovrin::Args&, tovrin::CommandContext&)) {
  tovrin::Request request;
  request.name = name;
  request.args = std::move(args);
  tovrin::Args reader(request);
  tovrin::CommandContext ctx{request, state, host};
  return fn(reader, ctx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--runs")) {
    std::fprintf(stderr, "usage: spellcheck_bench DICTIONARIES_DIR TEXT_FILE [--runs N]\n");
    return 2;
  }
  const int runs = argc == 5 ? std::max(1, std::atoi(argv[4])) : 3;
  tovrin::AppState state;
  state.get<tovrin::spellcheck::DictionariesFolder>().set(argv[1]);
  NoHost host;

  tovrin::json lines = tovrin::json::array();
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  auto start = std::chrono::steady_clock::now();
  auto loaded = run(state, host, "spellcheck_ensure", {{"lang", "en-US"}}, tovrin::spellcheck::spellcheck_ensure);
  const double load_s = seconds_since(start);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    return 1;
  }

  double best = 1e9;
  std::size_t misspelt = 0;
  const tovrin::json args = {{"langs", {"en-US"}}, {"lines", lines}};
  for (int i = 0; i < runs; ++i) {
    start = std::chrono::steady_clock::now();
    auto result = run(state, host, "spellcheck_check", args, tovrin::spellcheck::spellcheck_check);
    const std::string answer = result->dump();  // the answer as it leaves for the page
    best = std::min(best, seconds_since(start));
    misspelt = 0;
    for (const auto& line : *result) misspelt += line.size();
    if (answer.empty()) return 1;
  }

  // Peak memory of the command path, before the comparison below loads a second checker.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  // The floor: the same candidate words handed straight to a Hunspell checker of the same files.
  std::vector<std::string> words;
  for (const auto& line : lines) {
    for (auto& w : tovrin::spellcheck::word_candidates(line.get<std::string>())) words.push_back(std::move(w.text));
  }
  const std::string base = std::string(argv[1]) + "/en-US";
  Hunhandle* raw = Hunspell_create((base + ".aff").c_str(), (base + ".dic").c_str());
  double raw_best = 1e9;
  std::size_t raw_misspelt = 0;
  for (int i = 0; i < runs; ++i) {
    start = std::chrono::steady_clock::now();
    raw_misspelt = 0;
    for (const auto& w : words) raw_misspelt += Hunspell_spell(raw, w.c_str()) == 0;
    raw_best = std::min(raw_best, seconds_since(start));
  }
  Hunspell_destroy(raw);
  if (raw_misspelt != misspelt) std::fprintf(stderr, "note: %zu misspelt by bare Hunspell\n", raw_misspelt);

  std::printf(R"({"load_s":%.4f,"check_s":%.4f,"raw_spell_s":%.4f,"misspelt":%zu,"lines":%zu,"peak_rss_kb":%ld})"
              "\n",
              load_s, best, raw_best, misspelt, lines.size(), usage.ru_maxrss);
  return 0;
}
