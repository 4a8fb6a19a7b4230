// Times the reminder file reader against nlohmann's DOM parse of the same bytes, the validator and
// the file form, and a save through the store against write+fsync+rename of the same bytes.
// HOME must point at a scratch folder holding Documents/Tovrin.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "notes_folder/notes_folder.h"
#include "reminders/reminder_json.h"
#include "reminders/reminder_store.h"
#include "reminders/reminder_validation.h"

namespace fs = std::filesystem;
using namespace tovrin::reminders;

namespace {

double seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median_of(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) times.push_back(seconds(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

ReminderCollection big_collection() {
  ReminderCollection c;
  for (int i = 0; i < 10'000; ++i) {
    ReminderRecord r;
    r.id = "reminder-" + std::to_string(100000 + i);
    r.title = "Water the plants on the balcony " + std::to_string(i);
    r.description = "Use the green can; the big pot needs twice as much.";
    r.due_date = "2025-06-14";
    r.due_time = "08:30";
    r.status = "pending";
    r.source_type = "note";
    r.source_id = "notes/garden.md";
    r.source_title = "Garden";
    r.source_block_id = 12;
    r.created_at = 1'700'000'000'000 + i;
    r.updated_at = r.created_at + 1;
    for (int e = 0; e < 1; ++e) r.history.push_back({"snoozed", r.created_at + e, std::nullopt});
    c.reminders.push_back(std::move(r));
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  auto collection = big_collection();
  std::string bytes = encode_reminders_file(collection).value();
  std::printf("file: %zu bytes, %zu reminders\n", bytes.size(), collection.reminders.size());
  if (bytes.size() > kMaxReminderFileBytes) {
    std::fprintf(stderr, "the bench file is over the store's cap\n");
    return 1;
  }

  double read = median_of(rounds, [&] {
    if (!json_from_slice_reminder_collection(bytes)) std::abort();
  });
  double dom = median_of(rounds, [&] {
    auto value = tovrin::json::parse(bytes);
    if (value.is_null()) std::abort();
  });
  double validate = median_of(rounds, [&] {
    if (!validate_reminder_collection(collection)) std::abort();
  });
  double encode = median_of(rounds, [&] { (void)encode_reminders_file(collection); });
  std::printf("read %.1f ms (nlohmann parse %.1f ms, ratio %.2f), validate %.1f ms, encode %.1f ms\n", read * 1e3,
              dom * 1e3, read / dom, validate * 1e3, encode * 1e3);

  ReminderFileLock lock;
  std::uint64_t revision = 0;
  // The command hands over the records it parsed; the copies for each round are made beforehand.
  std::vector<std::vector<ReminderRecord>> lists(static_cast<std::size_t>(rounds), collection.reminders);
  std::size_t round = 0;
  double save = median_of(rounds, [&] {
    auto saved = save_reminders(lock, revision, std::move(lists[round++]), collection.settings);
    if (!saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      std::abort();
    }
    revision = saved->revision;
  });
  fs::path raw_dir = tovrin::notes_folder::known_documents_notes_folder().value() / "raw";
  fs::create_directories(raw_dir);
  double raw = median_of(rounds, [&] {
    fs::path temp = raw_dir / "r.tmp", target = raw_dir / "r.json";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
      std::abort();
    }
    ::close(fd);
    ::rename(temp.c_str(), target.c_str());
  });
  // Saves after the first find the file as this process left it; the bytes still go to the disk
  // whole, flushed, with the backup copy rotated.
  const double ratio = save / raw;
  std::printf("save / write+fsync+rename of the same bytes: %.2f (%.1f against %.1f ms; goal at most 3) %s\n", ratio,
              save * 1e3, raw * 1e3, ratio <= 3 ? "ok" : "MISSED");
  return ratio <= 3 ? 0 : 1;
}
