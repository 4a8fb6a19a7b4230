// onenote-convert FILE OUT_DIR: converts a section (.one), notebook (.onetoc2) or package (.onepkg)
// into OUT_DIR as section, notebook and page files with their pictures and attachments.
#include <cstdio>
#include <string>

#include "html/convert.h"
#include "parser/onenote/onenote_fs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: onenote-convert FILE OUT_DIR\n");
    return 2;
  }
  if (auto made = tovrin::onenote::fs::long_create_dir_all(argv[2]); made.is_error()) {
    std::fprintf(stderr, "%s\n", made.error().message().c_str());
    return 1;
  }
  if (auto failed = tovrin::html::convert_to_html(argv[1], argv[2])) {
    std::fprintf(stderr, "Failed to convert OneNote file: %s\n", failed->message.c_str());
    return 1;
  }
  return 0;
}
