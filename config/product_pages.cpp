/*
 * Returns the build's four page macros, matched to ProductPages fields by position.
 */
#include "config/net_settings.h"

namespace tovrin::config {

ProductPages product_pages() {
  return {TOVRIN_WEBSITE_URL, TOVRIN_PRIVACY_URL, TOVRIN_TERMS_URL, TOVRIN_FEEDBACK_EMAIL};
}

}  // namespace tovrin::config
