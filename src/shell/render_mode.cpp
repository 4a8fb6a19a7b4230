/*
 * Looks through a device folder for an entry whose name starts with "renderD"; a folder that
 * cannot be opened or read to its end without finding one gives false.
 */
#include "shell/render_mode.h"

#include <system_error>

namespace tovrin::shell {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace tovrin::shell
