#pragma once
// onenote-dump for packaged (FSSHTTPB) stores and .onepkg packages.

#include <cstdint>
#include <vector>

#include "parser/onestore/one_store.h"

namespace tovrin::tools {

// Prints the object spaces of a packaged store: roots and object counts by kind.
void print_packaged_store(const parser::OneStore& store);
// Lists the files of a .onepkg package with the kind of each OneNote file; 1 on failure.
int dump_package(const std::vector<std::uint8_t>& bytes);

}  // namespace tovrin::tools
