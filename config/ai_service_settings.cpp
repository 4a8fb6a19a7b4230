/*
 * Returns the AI service URL from a macro.
 */
#include "config/net_settings.h"

namespace tovrin::config {

std::string ai_service_url() { return TOVRIN_AI_SERVICE_URL; }

}  // namespace tovrin::config
