/*
 * Checks that a GPU counts as present only when the device folder holds a render node.
 */
#include "shell/render_mode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace tovrin::shell {
namespace {

struct Case {
  const char* name;
  std::vector<const char*> entries;
  // Tells a missing folder from an empty one.
  bool create_folder;
  bool gpu;
};

TEST(HasGpuRenderNode, LooksForARenderNode) {
  const Case cases[] = {
      {"no device folder", {}, false, false},
      {"empty device folder", {}, true, false},
      {"display card only", {"card0", "by-path"}, true, false},
      {"render node", {"card0", "renderD128"}, true, true},
      {"second render node", {"renderD129"}, true, true},
  };
  for (const auto& c : cases) {
    const auto dri = std::filesystem::path(::testing::TempDir()) / "render_mode_dri";
    // The path is the same for every case and run, so a leftover renderD128 would spoil the next
    // result.
    std::filesystem::remove_all(dri);
    if (c.create_folder) std::filesystem::create_directories(dri);
    // Plain files suffice, as the entry's name decides.
    for (const char* entry : c.entries) std::ofstream(dri / entry).put('\n');
    EXPECT_EQ(has_gpu_render_node(dri), c.gpu) << c.name;
    std::filesystem::remove_all(dri);
  }
}

}  // namespace
}  // namespace tovrin::shell
