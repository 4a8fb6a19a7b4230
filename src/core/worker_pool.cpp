/*
 * Runs submitted tasks on a fixed set of threads that share one queue under a mutex, taking them
 * in the order they were submitted.
 */
#include "core/worker_pool.h"

namespace tovrin {

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tests the queue and not stopping_, so tasks still queued at shutdown are run before the
      // thread ends.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Called without the lock, so other workers go on and the task itself may call submit.
    task();
  }
}

}  // namespace tovrin
