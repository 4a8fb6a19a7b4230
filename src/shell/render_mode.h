#pragma once
// Whether the page is drawn with the GPU. Without a GPU, WebKit's compositing runs on a software
// GL whose shader compiles keep the first frame off the screen for seconds; drawing without
// compositing shows it at once.
#include <filesystem>

namespace tovrin::shell {

// True when `dri` (the kernel's device folder) holds a render node, the device a GPU draws through.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace tovrin::shell
