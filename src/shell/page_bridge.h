#pragma once
// The script the shell injects into the app's own top-level page before its scripts run. It gives
// the page `window.__TOVRIN__` with invoke(command, args, options), listen(event, handler) and
// convertFileSrc(path), and sends link clicks meant for a new window to the system's handler.
#include <string>
#include <string_view>

#include "config/net_settings.h"
#include "core/json.h"

namespace tovrin::shell {

std::string_view page_bridge_script();

// The script that gives the page the build's addresses of the services it reaches itself, as
// `window.__TOVRIN_SERVICES__` = {ai, website, privacy, terms, feedback}: the maker's AI service
// (empty when the build names none), the product's pages and the feedback mail address.
std::string page_services_script(std::string_view ai_service_url, const config::ProductPages& pages);

// The script that delivers one event with its payload to the page's listeners.
std::string event_script(std::string_view event, const json& payload);

// The script that gives the page's next drop event this "text/uri-list" (CR LF separated).
std::string dropped_uris_script(std::string_view uri_list);

// The script that hands Ctrl+Shift+A to the page as a key-down event on the focused element.
inline constexpr std::string_view kCtrlShiftAScript =
    "(document.activeElement instanceof HTMLElement?document.activeElement:document.body).dispatchEvent("
    "new KeyboardEvent('keydown',{key:'A',code:'KeyA',ctrlKey:true,shiftKey:true,bubbles:true,cancelable:true}))";

}  // namespace tovrin::shell
