/*
 * Builds the JavaScript the shell runs in its page: one fixed script compiled in as bytes, and
 * short scripts made per call. Values enter those as JSON text, so a quote or backslash in one
 * cannot end the expression early.
 */
#include "shell/page_bridge.h"

namespace tovrin::shell {

// The script, compiled in from page_bridge.js.
extern const char kPageBridgeBytes[];
extern const unsigned long kPageBridgeSize;

// The length comes from its own symbol, so the bytes need no closing zero.
std::string_view page_bridge_script() { return {kPageBridgeBytes, kPageBridgeSize}; }

std::string page_services_script(std::string_view ai_service_url, const config::ProductPages& pages) {
  const json services{{"ai", std::string(ai_service_url)},
                      {"website", pages.website},
                      {"privacy", pages.privacy_policy},
                      {"terms", pages.terms},
                      {"feedback", pages.feedback_email}};
  // Freezing guards the fields, the property flags guard the name itself. Invalid UTF-8 becomes
  // U+FFFD here, where dump would throw by default.
  return "Object.defineProperty(window,\"__TOVRIN_SERVICES__\",{value:Object.freeze(" +
         services.dump(-1, ' ', true, json::error_handler_t::replace) +
         "),writable:false,configurable:false,enumerable:false});";
}

std::string dropped_uris_script(std::string_view uri_list) {
  const std::string value = json(std::string(uri_list)).dump(-1, ' ', true, json::error_handler_t::replace);
  // Does nothing while the page has not defined the function.
  return "window.__TOVRIN_DROP__&&window.__TOVRIN_DROP__(" + value + ")";
}

std::string event_script(std::string_view event, const json& payload) {
  // JSON with every non-ASCII character escaped is a valid script expression.
  const std::string name = json(std::string(event)).dump(-1, ' ', true, json::error_handler_t::replace);
  const std::string value = payload.dump(-1, ' ', true, json::error_handler_t::replace);
  return "window.__TOVRIN_DELIVER__&&window.__TOVRIN_DELIVER__(" + name + "," + value + ")";
}

}  // namespace tovrin::shell
