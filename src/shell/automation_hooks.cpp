/*
 * Keeps scripted test input and a record of what the app did, all behind one mutex. Dialog answers
 * and failures are put in by commands and handed out once each through the take methods, oldest
 * first. Dialogs asked and notifications go the other way: they are recorded, then listed or
 * clicked by a command. run_automation_hook turns requests into these calls, and it answers each
 * request it recognises before returning true, bad arguments included.
 */
#ifdef TOVRIN_AUTOMATION
#include "shell/automation_hooks.h"

#include "core/args.h"
#include "shell/shell_parts.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

void AutomationHooks::queue_dialog_answer(json answer) {
  std::lock_guard lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

std::optional<json> AutomationHooks::take_dialog_answer(json asked) {
  std::lock_guard lock(mutex_);
  // The question is recorded even when no answer waits. The empty result then differs from a
  // queued JSON null, which is an answer: cancelled.
  dialogs_asked_.push_back(std::move(asked));
  if (dialog_answers_.empty()) return std::nullopt;
  json answer = std::move(dialog_answers_.front());
  dialog_answers_.pop_front();
  return answer;
}

json AutomationHooks::dialogs_asked() const {
  std::lock_guard lock(mutex_);
  return dialogs_asked_;
}

void AutomationHooks::fail_next(std::string command, std::string error, unsigned times) {
  std::lock_guard lock(mutex_);
  auto& queue = failures_[std::move(command)];
  // Failures add up in call order: "a" twice, then "b" once, gives a, a, b. Zero times leaves an
  // empty queue, which take_failure treats as no failure.
  for (unsigned i = 0; i < times; ++i) queue.push_back(error);
}

std::optional<std::string> AutomationHooks::take_failure(const std::string& command) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(command);
  if (it == failures_.end() || it->second.empty()) return std::nullopt;
  std::string error = std::move(it->second.front());
  it->second.pop_front();
  return error;
}

void AutomationHooks::record_notification(std::string title, std::function<void()> on_click) {
  std::lock_guard lock(mutex_);
  notifications_.emplace_back(std::move(title), std::move(on_click));
}

std::optional<std::function<void()>> AutomationHooks::take_notification(const std::string& title) {
  std::lock_guard lock(mutex_);
  for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it) {
    if (title.empty() || it->first == title) {
      // The action is moved out before the erase destroys its entry, and returned so that it runs
      // without the mutex held.
      auto on_click = std::move(it->second);
      // erase needs a forward iterator, and a reverse iterator's base is one past its element.
      // With three entries and a match at index 1, std::next(it).base() is begin() + 1, the match
      // itself.
      notifications_.erase(std::next(it).base());
      return on_click;
    }
  }
  return std::nullopt;
}

bool run_automation_hook(const Request& request, Shell& shell, const Responder& respond) {
  Args args(request);
  if (request.name == "automation_answer_dialog") {
    auto answer = args.optional<json>("answer", [](const json& v) -> std::expected<json, std::string> {
      if (v.is_string()) return v;
      // An empty list passes too, since all_of holds for no elements.
      if (v.is_array() && std::all_of(v.begin(), v.end(), [](const json& p) { return p.is_string(); })) return v;
      return std::unexpected(std::string("expected null, a path or a list of paths"));
    });
    if (!answer) {
      respond(std::unexpected(answer.error()));
      return true;
    }
    shell.hooks.queue_dialog_answer(answer->value_or(json(nullptr)));
    respond(nullptr);
    return true;
  }
  if (request.name == "automation_answers_held") {
    respond(json(shell.answer_parts.held() + shell.answer_streams.held()));
    return true;
  }
  if (request.name == "automation_dialogs") {
    respond(shell.hooks.dialogs_asked());
    return true;
  }
  if (request.name == "automation_fail_next") {
    auto command = args.string("command");
    auto error = args.optional_string("error");
    auto times = args.optional<std::uint64_t>("times", json_values::read_u64);
    if (!command || !error || !times) {
      respond(std::unexpected(!command ? command.error() : !error ? error.error() : times.error()));
      return true;
    }
    // The cap is applied in 64 bits, before the narrowing cast: 5000000000 becomes 1000 instead of
    // wrapping, and the queue stays short.
    shell.hooks.fail_next(*command, error->value_or("Permission denied (os error 13)"),
                          static_cast<unsigned>(std::min<std::uint64_t>(times->value_or(1), 1000)));
    respond(nullptr);
    return true;
  }
  if (request.name == "automation_click_notification") {
    auto title = args.optional_string("title");
    if (!title) {
      respond(std::unexpected(title.error()));
      return true;
    }
    auto on_click = shell.hooks.take_notification(title->value_or(""));
    if (!on_click) {
      respond(std::unexpected(std::string("no notification to click")));
      return true;
    }
    // As the notification service's click arrives: from the main loop, after this call.
    defer_on_ui(std::move(*on_click));
    respond(nullptr);
    return true;
  }
  return false;
}

}  // namespace tovrin::shell
#endif
