// Stand-in for the generated front-end table until the front-end build produces one. The shell's
// build replaces this file's role with the generated table (config/assets.cmake).
#include "config/front_end_assets.h"

#ifndef TOVRIN_HAVE_GENERATED_ASSETS
namespace tovrin::config {
FrontEndAssets embedded_front_end() { return {}; }
}  // namespace tovrin::config
#endif
