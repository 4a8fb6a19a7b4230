/*
 * Answers with a default HttpTransport: no connection overrides, no separate CA bundle.
 */
#include "platform/http_transport.h"

namespace tovrin::platform {

HttpTransport http_transport() { return {}; }

}  // namespace tovrin::platform
