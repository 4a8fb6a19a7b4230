#pragma once
// Test-only hooks of the automation mode, for the WebDriver tests: answering the next file dialogs
// without showing them, making the next calls of a command fail, and clicking a notification the
// app has shown. Release builds (TOVRIN_AUTOMATION off) have none of this.
#ifdef TOVRIN_AUTOMATION
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "core/json.h"

namespace tovrin::shell {

struct Shell;

class AutomationHooks {
 public:
  // `answer` is what the next dialog answers: null (cancelled), a path, or a list of paths.
  void queue_dialog_answer(json answer);
  // Records the dialog the page asked for ({kind, options}); the queued answer, if any.
  std::optional<json> take_dialog_answer(json asked);
  json dialogs_asked() const;

  void fail_next(std::string command, std::string error, unsigned times);
  std::optional<std::string> take_failure(const std::string& command);

  void record_notification(std::string title, std::function<void()> on_click);
  // Takes the newest notification shown with that title (any title when empty); its click action,
  // or nothing when there is none.
  std::optional<std::function<void()>> take_notification(const std::string& title);

 private:
  mutable std::mutex mutex_;
  std::deque<json> dialog_answers_;
  json dialogs_asked_ = json::array();
  std::map<std::string, std::deque<std::string>> failures_;
  std::vector<std::pair<std::string, std::function<void()>>> notifications_;
};

// Runs the hook command that `request` names ("automation_answer_dialog", "automation_dialogs",
// "automation_fail_next", "automation_click_notification", "automation_answers_held": how many
// large answers still wait for the page to fetch their parts); false when it names none.
bool run_automation_hook(const Request& request, Shell& shell, const Responder& respond);

}  // namespace tovrin::shell
#endif
