#pragma once
// `onenote-dump --model FILE`: the document model of a section, notebook or package as readable text.
#include <string>

namespace tovrin::tools {

// Prints the model of the file (chosen by its extension) and returns the exit status.
int dump_model(const std::string& path);

}  // namespace tovrin::tools
