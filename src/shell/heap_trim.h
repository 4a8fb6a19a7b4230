#pragma once
// Memory the allocator keeps after large page calls. A batch of note texts or library.json passes
// through the command channel in blocks of a megabyte or more; glibc keeps such blocks for reuse
// once freed (and raises the size it hands back to the system as it sees them), so a start on a
// large library would leave the application, and WebKit's processes, that much larger for the rest
// of the run.
#include <cstddef>
#include <functional>
#include <memory>

namespace tovrin::shell {

// Keeps glibc's own starting thresholds (blocks of 128 KiB and more are mapped and handed back
// when freed, and so is free space of that size at the top of a heap) from growing, in this
// process and, through GLIBC_TUNABLES, in the WebKit processes it starts; a GLIBC_TUNABLES the
// user set is left as it is. Called once, at the start of main, before other threads run.
void keep_malloc_thresholds();

// A call that moved this many bytes (request and answer) counts as large.
inline constexpr std::size_t kLargeTransferBytes = std::size_t{256} << 10;

// After large calls, the free pages of every heap go back to the system once the main loop is
// idle: one trim for a burst of such calls. Used on the UI thread.
class HeapTrim {
 public:
  explicit HeapTrim(std::function<void()> trim = {});
  void after_transfer(std::size_t bytes);

 private:
  std::function<void()> trim_;
  // Shared with the queued trim, which may run after this object is gone.
  std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
};

}  // namespace tovrin::shell
