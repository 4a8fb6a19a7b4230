#pragma once
// Starting another program in this process's place, as a restart after an update does.
#include <filesystem>
#include <string>
#include <vector>

namespace tovrin::platform {

// Runs `program` in place of this process with `arguments` (the first replaced by the program's
// path), after flushing every output stream. Returns only when that fails: the errno of the failure.
int replace_process(const std::filesystem::path& program, std::vector<std::string> arguments);

}  // namespace tovrin::platform
