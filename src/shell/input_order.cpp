#include "shell/input_order.h"

#include <gdk/gdkkeysyms.h>

#include <utility>

namespace tovrin::shell {

namespace {

// The key the mark travels as: one no keyboard in use has, which the page bridge takes out of
// the page's key events.
constexpr guint kMarkKey = GDK_KEY_F24;
// How often a page whose mark is still on its way is asked how many keys it has taken: one that
// took none since it was last asked, or did not answer (it hangs, or the mark went astray), holds
// the input no longer; one still taking its keys, however slowly a loaded machine lets it, does.
constexpr guint kMarkLimitMs = 10'000;

bool is_press(const GdkEvent* event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

bool is_input(const GdkEvent* event) {
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL: return true;
    default: return false;
  }
}

// GTK's own handling, which the process's events go back to when the window goes.
void to_gtk(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

// Asks the page to answer once it has seen mark `n`; the answer carries `n` back.
constexpr const char* kMarkScript = "return await window.__TOVRIN__.keyMark(n);";
// The keys the page has taken since it loaded.
constexpr const char* kKeysTakenScript = "return window.__TOVRIN__.typing.taken();";

}  // namespace

InputOrder::InputOrder(WebKitWebView* view) : view_(view), cancel_(g_cancellable_new()) {
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  gdk_event_handler_set(on_event, this, nullptr);
}

InputOrder::~InputOrder() {
  gdk_event_handler_set(to_gtk, nullptr, nullptr);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
  if (limit_timer_) g_source_remove(limit_timer_);
  for (GdkEvent* event : held_) gdk_event_free(event);
}

void InputOrder::after_keys_seen(std::function<void()> then) {
  if (!keys_unseen_ && !marking_ && held_.empty()) return then();
  // A mark already on its way does not cover keys given after it.
  if (!marking_ || keys_unseen_) send_mark();
  waiting_.push_back({marks_sent_, std::move(then)});
}

bool InputOrder::is_mark(const GdkEventKey* event) { return event->keyval == kMarkKey && event->send_event; }

void InputOrder::on_event(GdkEvent* event, gpointer data) {
  auto* self = static_cast<InputOrder*>(data);
  if (self->take_first_ && self->take_first_(event)) return;
  if (self->held(event)) return;
  gtk_main_do_event(event);
}

// A click after keys the page has not confirmed waits, and so does any input behind a held one.
bool InputOrder::held(GdkEvent* event) {
  if (replaying_ || !is_input(event)) return false;
  if (held_.empty() && !(is_press(event) && keys_unseen_)) return false;
  held_.push_back(gdk_event_copy(event));
  if (!marking_) send_mark();
  return true;
}

gboolean InputOrder::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (!is_mark(event)) static_cast<InputOrder*>(data)->keys_unseen_ = true;
  return FALSE;
}

void InputOrder::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new page: the old one's keys and marks went with it.
  auto* self = static_cast<InputOrder*>(data);
  self->marks_sent_ = 0;
  self->keys_unseen_ = false;
  if (self->marking_) self->marks_seen();
  self->run_waiters(0);
}

// The mark goes into the view as a key press and release, so WebKit queues it behind every key
// given before it; the page answers once its key-down has arrived.
void InputOrder::send_mark() {
  marking_ = true;
  keys_unseen_ = false;
  ++marks_sent_;
  GtkWidget* widget = GTK_WIDGET(view_);
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  // With the keymap's own key code WebKit names the key "F24" as it does a real one.
  guint16 keycode = 0;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), kMarkKey, &keys,
                                        &count) &&
      count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* key = gdk_event_new(type);
    key->key.window = window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
    key->key.send_event = TRUE;
    key->key.time = GDK_CURRENT_TIME;
    key->key.keyval = kMarkKey;
    key->key.hardware_keycode = keycode;
    if (keyboard) gdk_event_set_device(key, keyboard);
    gtk_widget_event(widget, key);
    gdk_event_free(key);
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "n", "u", marks_sent_);
  webkit_web_view_call_async_javascript_function(view_, kMarkScript, -1, g_variant_dict_end(&arguments), nullptr,
                                                 nullptr, cancel_, on_mark_answered, this);
  if (limit_timer_) g_source_remove(limit_timer_);
  limit_timer_ = g_timeout_add(kMarkLimitMs, on_mark_limit, this);
  // A question still on its way is answered behind the same keys as a new one would be: two
  // answers with no key between them would read as a page that stopped taking keys.
  keys_taken_ = -1;
  if (!asking_keys_taken_) ask_keys_taken();
}

void InputOrder::ask_keys_taken() {
  asking_keys_taken_ = true;
  webkit_web_view_call_async_javascript_function(view_, kKeysTakenScript, -1, nullptr, nullptr, nullptr, cancel_,
                                                 on_keys_taken, this);
}

void InputOrder::on_mark_answered(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  // An answer to an earlier mark, whose limit passed, says nothing about the current one.
  const unsigned answered = value && jsc_value_is_number(value) ? static_cast<unsigned>(jsc_value_to_int32(value)) : 0;
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (cancelled) return;
  auto* self = static_cast<InputOrder*>(data);
  if (self->marking_ && (answered == self->marks_sent_ || answered == 0)) self->marks_seen();
  // No answer at all: the page went, and with it every key still waiting for it.
  self->run_waiters(answered);
}

// Held input goes on once the page left a question about its keys unanswered for a whole period
// (it hangs); a page that answers is asked again (a close keeps waiting for the keys before it).
gboolean InputOrder::on_mark_limit(gpointer data) {
  auto* self = static_cast<InputOrder*>(data);
  if (self->marking_ && !self->asking_keys_taken_) {
    self->ask_keys_taken();
    return G_SOURCE_CONTINUE;
  }
  self->limit_timer_ = 0;
  if (self->marking_) self->marks_seen();
  return G_SOURCE_REMOVE;
}

// A page working through the keys before the mark has taken more of them since it was last asked;
// one that took none will not see the mark (it went astray), and the held input goes on.
void InputOrder::on_keys_taken(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const double taken = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : -1;
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (cancelled) return;
  auto* self = static_cast<InputOrder*>(data);
  self->asking_keys_taken_ = false;
  if (!self->marking_) return;
  // A page that cannot say (its bridge is gone) will not see the mark either.
  if (taken < 0) return self->marks_seen();
  const bool first = self->keys_taken_ < 0;
  if (!first && taken <= self->keys_taken_) return self->marks_seen();
  self->keys_taken_ = taken;
}

void InputOrder::marks_seen() {
  marking_ = false;
  if (limit_timer_) g_source_remove(limit_timer_);
  limit_timer_ = 0;
  replay();
}

void InputOrder::run_waiters(unsigned answered) {
  std::vector<Waiter> ready;
  std::erase_if(waiting_, [&](Waiter& waiter) {
    if (answered != 0 && waiter.mark > answered) return false;
    ready.push_back(std::move(waiter));
    return true;
  });
  for (auto& waiter : ready) waiter.then();
}

// Gives the held input to GTK in the order it came, until a click that keys replayed just now
// must wait for.
void InputOrder::replay() {
  replaying_ = true;
  while (!held_.empty()) {
    GdkEvent* event = held_.front();
    if (is_press(event) && keys_unseen_) break;
    held_.pop_front();
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  replaying_ = false;
  if (!held_.empty()) send_mark();
}

}  // namespace tovrin::shell
