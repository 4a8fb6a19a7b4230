// Times save_note and read_notes against the bare system calls they are built on, in the same
// run, and measures the peak memory of reading an image byte array from request text and from a
// parsed JSON value. HOME must point at a scratch folder holding Documents/Tovrin.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/args.h"
#include "core/host.h"
#include "note_library/byte_array.h"
#include "note_library/note_files.h"
#include "notes_folder/notes_folder.h"

namespace fs = std::filesystem;
using tovrin::json;

namespace {

// Stands in for the application around a command: events are dropped, folder picking answers
// nothing chosen, opening succeeds without doing anything, and notifications fail with a message.
// No window or desktop takes part in the timings.
class NoHost : public tovrin::Host {
 public:
  void emit(std::string_view, const json&) override {}
  std::optional<fs::path> pick_folder(const std::optional<std::string>&) override { return std::nullopt; }
  std::expected<void, std::string> open_with_system(const std::string&) override { return {}; }
  std::expected<void, std::string> show_notification(tovrin::Notification) override {
    return std::unexpected("no notifications here");
  }
};

// Runs one command function directly on a request built here. `args` is taken by value, so when a
// caller passes a const JSON, its copy is made inside the time measured around the call.
tovrin::CommandResult call(tovrin::CommandFn fn, const char* name, json args) {
  // Static, so the state and host are built by the first call and shared by the later ones; only
  // that first call pays for them.
  static tovrin::AppState state;
  static NoHost host;
  tovrin::Request request;
  request.name = name;
  request.args = std::move(args);
  tovrin::CommandContext ctx{request, state, host, nullptr};
  tovrin::Args reader(request);
  return fn(reader, ctx);
}

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy because sorting reorders it. `v` must not be empty. For an even count this is the
// upper of the two middle values: with 60 samples it is v[30], the 31st smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// Flushing a file does not flush the directory entry that names it. Syncing the folder after a
// rename makes the new name durable too.
void flush_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) die("folder fsync");
  ::close(fd);
}

// The temporary file sits in the target's own folder, so the rename stays within one file system
// and replaces the target in one step. The data is synced before the rename, so the final name
// does not come to stand for bytes not yet on disk. A short write counts as a failure.
void bare_save(const fs::path& target, const std::string& bytes) {
  auto temporary = target.parent_path() / ".bare.tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) die("open");
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) die("write");
  if (::fsync(fd) != 0) die("fsync");
  if (::rename(temporary.c_str(), target.c_str()) != 0) die("rename");
  ::close(fd);
}

void bare_read(const std::vector<std::string>& paths) {
  // Kept between calls, so the baseline does not pay for an allocation each round. A 10 KB file
  // fits whole, and one more read answers 0 at its end.
  static std::vector<char> buffer(1 << 16);
  for (const auto& p : paths) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("open");
    while (::read(fd, buffer.data(), buffer.size()) > 0) {}
    ::close(fd);
  }
}

// The same reads, keeping each file's bytes in a string of its own, as any answer must.
std::size_t bare_read_kept(const std::vector<std::string>& paths) {
  static std::vector<char> buffer(1 << 16);
  std::vector<std::string> kept;
  kept.reserve(paths.size());
  for (const auto& p : paths) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("open");
    std::string bytes;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes.append(buffer.data(), static_cast<std::size_t>(n));
    ::close(fd);
    kept.push_back(std::move(bytes));
  }
  return kept.size();
}

void save_note_bench(const fs::path& notes, int rounds) {
  const std::string content(100 * 1024, 'n');
  const auto note = notes / "Bench" / "Save" / "2024-05-01" / "note.md";
  const auto bare = notes / "Bench" / "Save" / "2024-05-01" / "bare.md";
  const json args = {{"path", note.string()}, {"content", content}};
  // bare_save creates no folders, and it writes beside the note, so the folder must exist before
  // the first round.
  fs::create_directories(note.parent_path());
  std::vector<double> command, baseline, durable;
  for (int i = 0; i < rounds; ++i) {
    // Alternate, so all see the same state of the disk.
    command.push_back(seconds([&] {
      if (!call(tovrin::note_library::save_note, "save_note", args)) die("save_note");
    }));
    baseline.push_back(seconds([&] { bare_save(bare, content); }));
    durable.push_back(seconds([&] {
      bare_save(bare, content);
      flush_folder(bare.parent_path());
    }));
  }
  // Each ratio divides the command's median by a baseline's: 3.0 ms against 2.5 ms prints 1.20,
  // within the goal. The goal is only printed; missing it does not change the exit code.
  double c = median(command), b = median(baseline), d = median(durable);
  std::printf(
      "save_note 100 KB: median %.3f ms; write+fsync+rename %.3f ms, ratio %.2f (goal <= 1.30); "
      "write+fsync+rename+folder fsync %.3f ms, ratio %.2f\n",
      c * 1e3, b * 1e3, c / b, d * 1e3, c / d);
}

void read_notes_bench(const fs::path& notes, int rounds) {
  std::vector<std::string> paths;
  const std::string content(10 * 1024, 'r');
  for (int i = 0; i < 500; ++i) {
    // Spreads the notes over ten section folders, 50 in each: i = 123 gives S3/2024-05-01/n123.md.
    auto p = notes / "Bench" / ("S" + std::to_string(i % 10)) / "2024-05-01" / ("n" + std::to_string(i) + ".md");
    fs::create_directories(p.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(p, std::ios::binary) << content;
    paths.push_back(p.string());
  }
  const json args = {{"paths", paths}};
  std::vector<double> command, baseline, kept;
  for (int i = 0; i < rounds; ++i) {
    command.push_back(seconds([&] {
      auto r = call(tovrin::note_library::read_notes, "read_notes", args);
      if (!r || r->size() != 500 || (*r)[499]["status"] != "ok") die("read_notes");
    }));
    baseline.push_back(seconds([&] { bare_read(paths); }));
    kept.push_back(seconds([&] { bare_read_kept(paths); }));
  }
  double c = median(command), b = median(baseline), k = median(kept);
  std::printf(
      "read_notes 500 x 10 KB: median %.3f ms; open+read(2)+close into one buffer %.3f ms, ratio %.2f "
      "(goal <= 1.50); keeping each file's bytes %.3f ms, ratio %.2f\n",
      c * 1e3, b * 1e3, c / b, k * 1e3, c / k);
}

// On Linux ru_maxrss is in KiB and is a high-water mark that does not fall when memory is freed,
// so two measurements in one process would blur together.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long current_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the six characters of the label; atol then passes over the blanks and stops at the
    // unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Runs `work` in a child process and answers the growth of its peak memory over the memory it
// started with, in KiB.
long peak_growth(const std::function<void()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) die("pipe");
  // A process for each measurement, so an earlier one's peak cannot hide a later one's. The child
  // sees the parent's memory as it was at the fork, including the request text that `work` reads.
  pid_t pid = ::fork();
  if (pid == 0) {
    long before = current_kib();
    work();
    long growth = peak_kib() - before;
    if (::write(pipe_fds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    // _exit skips the exit handlers and the flushing of stdio, so output the parent had buffered
    // before the fork is not printed a second time.
    _exit(0);
  }
  long growth = -1;
  if (::read(pipe_fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::waitpid(pid, nullptr, 0);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  return growth;
}

void image_memory_bench(std::size_t mib) {
  const std::size_t size = mib * 1024 * 1024;
  std::string text = "{\"fileName\":\"0123456789abcdef.png\",\"bytes\":[";
  // A byte takes at most three digits and a comma, and 64 covers the fixed text around the array,
  // so the string does not grow while it is filled.
  text.reserve(size * 4 + 64);
  for (std::size_t i = 0; i < size; ++i) {
    if (i) text += ',';
    // 131 is odd, so the values run through all 256 bytes before repeating (0, 131, 6, 137, ...),
    // mixing numbers of one, two and three digits.
    text += std::to_string((i * 131) & 0xFF);
  }
  text += "]}";
  // The text exists before each measurement starts (it is what arrives); the growth is the
  // reading's own cost.
  const double image_kib = static_cast<double>(size) / 1024.0;
  long sax = peak_growth([&] {
    auto r = tovrin::note_library::read_image_save_text(text, 52'428'801);
    if (!r || r->bytes->count != size) _exit(2);
  });
  long parsed = peak_growth([&] {
    // Parsing happens inside the child, so the JSON tree counts towards the growth together with
    // the byte array read from it.
    auto value = json::parse(text);
    auto r = tovrin::note_library::read_byte_array(value["bytes"], 52'428'801);
    if (!r || r->count != size) _exit(2);
  });
  // Growth and image size are both in KiB: for 8 MiB (8192 KiB), a growth of 12288 KiB prints
  // 1.50x.
  std::printf(
      "save_image_asset bytes of %zu MiB (request text %.1f MiB): SAX reader from the text %.2fx the image; "
      "parsed JSON value + reader %.2fx the image (goal < 3x)\n",
      mib, static_cast<double>(text.size()) / 1048576.0, sax / image_kib, parsed / image_kib);
}

}  // namespace

// Optional arguments: the number of rounds, which must be at least 1 for the medians, and the
// image size in MiB. The notes are written under Bench in the notes folder and stay there
// afterwards.
int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
  std::size_t mib = argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) : 8;
  auto notes = tovrin::notes_folder::notes_folder();
  if (!notes) {
    std::fprintf(stderr, "%s\n", notes.error().c_str());
    return 1;
  }
  save_note_bench(*notes, rounds);
  read_notes_bench(*notes, rounds);
  image_memory_bench(mib);
  return 0;
}
