#pragma once
// For tests that a named pipe is read without waiting for a writer: while the watchdog lives, it
// waits; if it is not dismissed within the grace time, it frees a reader stuck on the pipe by
// writing "late" into it, so a faulty read ends with that text instead of hanging the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tovrin::test {

class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::filesystem::path pipe, std::chrono::seconds grace = std::chrono::seconds(20))
      : pipe_(std::move(pipe)), thread_([this, grace] {
          std::unique_lock lock(mutex_);
          if (cv_.wait_for(lock, grace, [this] { return dismissed_; })) return;
          int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) {
            (void)!::write(fd, "late", 4);
            ::close(fd);
          }
        }) {}
  ~PipeWatchdog() {
    {
      std::lock_guard lock(mutex_);
      dismissed_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::filesystem::path pipe_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool dismissed_ = false;
  std::thread thread_;
};

}  // namespace tovrin::test
