// The command channel. The page's bridge posts to "ipc://localhost/<command>" with a JSON body, or
// with raw bytes and its own headers (core/dispatcher.h: a picture's bytes with the other arguments
// beside them); the answer is the JSON value (status 200) or the error text (status 400). Only the main window's view,
// on the app's own origin, reaches the commands: WebKit runs this handler even for requests whose answer CORS would
// later hide, so the check is here.
#include <charconv>
#include <cstring>
#include <memory>

#include "core/args.h"
#include "core/dispatcher.h"
#include "shell/ai_relay_channel.h"
#include "shell/answer_parts.h"
#include "shell/answer_stream.h"
#include "shell/answer_text.h"
#include "shell/automation_probe.h"
#include "shell/front_end_server.h"
#include "shell/permission_check.h"
#include "shell/plugins.h"
#include "shell/request_body.h"
#include "shell/scheme_reply.h"
#include "shell/shell_parts.h"
#include "shell/ui_thread.h"

namespace tovrin::shell {

namespace {

constexpr gsize kReadChunk = 1 << 20;

struct PendingCall {
  Shell& shell;
  WebKitURISchemeRequest* request;  // one reference, released when answered
  std::string name;
  std::string content_type;
  std::map<std::string, std::string> headers;  // names in lower case
  GInputStream* body = nullptr;
  RequestBody collected;
  std::string bytes;
  // Held until the call is answered; closing the window waits for the calls in flight.
  std::shared_ptr<void> in_flight;

  ~PendingCall() {
    if (body) g_object_unref(body);
    g_object_unref(request);
  }
};

// A command's reply, written where the command answered: a large answer's text is not built on
// the UI thread for a command that ran on a worker.
struct Reply {
  int status;
  const char* content_type;
  std::string body;
};

Reply reply_of(const CommandResult& result) {
  if (!result) return {400, "text/plain; charset=utf-8", result.error()};
  if (result->is_binary()) {
    const auto& bytes = result->get_binary();
    return {200, "application/octet-stream", std::string(bytes.begin(), bytes.end())};
  }
  return {200, "application/json", answer_text(*result)};
}

// A command that gave its answer's elements one by one answers their order (core/command.h).
Reply whole_reply(AnswerStream& stream, const CommandResult& result) {
  if (!result) return reply_of(result);
  const auto order = answer_order(*result);
  auto whole = order ? stream.take_whole(*order) : std::nullopt;
  if (!whole) return {400, "text/plain; charset=utf-8", std::string(kIncompleteAnswer)};
  return {200, "application/json", std::move(*whole)};
}

void answer(WebKitURISchemeRequest* request, const CommandResult& result) {
  Reply reply = reply_of(result);
  finish_request(request, reply.status, reply.content_type, std::move(reply.body));
}

constexpr guint kPartsHeldSeconds = 60;

void on_page_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* shell = static_cast<Shell*>(data);
  shell->answer_parts.drop_owner(view);
  shell->answer_streams.drop_owner(view);
}

// What is held for a page goes when the page does (reloaded or left).
WebKitWebView* watched_view(Shell& shell, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!g_object_get_data(G_OBJECT(view), "tovrin-answer-parts")) {
    g_object_set_data(G_OBJECT(view), "tovrin-answer-parts", GINT_TO_POINTER(1));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_page_load), &shell);
  }
  return view;
}

// Runs `forget` a minute from now: what the page left unasked is held no longer.
void forget_later(Shell& shell, std::string token, void (*forget)(Shell&, const std::string&)) {
  struct Held {
    Shell* shell;
    std::string token;
    void (*forget)(Shell&, const std::string&);
  };
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kPartsHeldSeconds,
      [](gpointer data) {
        auto* held = static_cast<Held*>(data);
        held->forget(*held->shell, held->token);
        return G_SOURCE_REMOVE;
      },
      new Held{&shell, std::move(token), forget}, [](gpointer data) { delete static_cast<Held*>(data); });
}

// A large answer's parts are held for the page that asked until it has fetched them all; a page
// that goes first (reloaded, or left a part unasked) leaves them held no longer than a minute.
std::string hold_parts(Shell& shell, WebKitURISchemeRequest* request, GBytes* body) {
  std::string token = shell.answer_parts.hold(body, watched_view(shell, request));
  forget_later(shell, token, [](Shell& shell, const std::string& token) { shell.answer_parts.drop(token); });
  return token;
}

// Sends a command's reply, a large one in parts (answer_parts.h); `request_bytes` is the size of
// the call's own body.
void send(Shell& shell, WebKitURISchemeRequest* request, Reply reply, std::size_t request_bytes) {
  const std::size_t size = reply.body.size();
  const std::size_t parts = reply.status == 200 ? answer_part_count(size) : 1;
  if (parts == 1) {
    finish_request(request, reply.status, reply.content_type, std::move(reply.body), {},
                   shell.heap_trim.after_delivery(request_bytes + size));
    return;
  }
  GBytes* body = bytes_of(std::move(reply.body));
  const std::string token = hold_parts(shell, request, body);
  g_bytes_unref(body);
  GBytes* first = shell.answer_parts.take(token, 0);
  finish_request(request, 200, reply.content_type, first,
                 {{kAnswerPartsHeader, token + " " + std::to_string(parts)},
                  {"Access-Control-Expose-Headers", kAnswerPartsHeader}},
                 shell.heap_trim.after_delivery(request_bytes + g_bytes_get_size(first)));
  g_bytes_unref(first);
}

// A call whose answer may come element by element (answer_stream.h): registered for the page's asks
// once its first element is done, and answered with the stream's token once enough waits.
struct StreamedCall {
  StreamedCall(Shell& shell, WebKitURISchemeRequest* call) : shell(shell), request(call) { g_object_ref(request); }
  Shell& shell;
  WebKitURISchemeRequest* request;  // the call: a reference of its own
  std::shared_ptr<AnswerStream> stream = std::make_shared<AnswerStream>();
  std::string token;  // set on the UI thread once registered
  bool registered = false;
  StreamedCall(const StreamedCall&) = delete;
  StreamedCall& operator=(const StreamedCall&) = delete;
  ~StreamedCall() { g_object_unref(request); }
};

// Forgets a stream once all of it is handed over; a page that stops asking leaves it held no
// longer than a minute after the command's end.
void forget_if_delivered(Shell& shell, const std::string& token) {
  auto stream = shell.answer_streams.find(token);
  if (stream && stream->delivered()) shell.answer_streams.forget(token);
}

// UI thread: an element is done.
void on_element(const std::shared_ptr<StreamedCall>& call) {
  Shell& shell = call->shell;
  if (!call->registered) {
    call->registered = true;
    call->token = shell.answer_streams.add(call->stream, watched_view(shell, call->request));
  }
  if (call->stream->waiting_bytes() > kWholeAnswerBytes && call->stream->settle(AnswerStream::Route::streamed)) {
    finish_request(call->request, 200, "application/json", std::string(),
                   {{kAnswerStreamHeader, call->token}, {"Access-Control-Expose-Headers", kAnswerStreamHeader}});
  }
  call->stream->serve();
}

// UI thread: the command of a streamed answer has ended.
void on_streamed_end(const std::shared_ptr<StreamedCall>& call, const CommandResult& result) {
  const auto order = result ? answer_order(*result) : std::nullopt;
  if (order) call->stream->end(*order);
  else call->stream->fail(result ? std::string(kIncompleteAnswer) : result.error());
  Shell& shell = call->shell;
  forget_if_delivered(shell, call->token);
  forget_later(shell, call->token, [](Shell& shell, const std::string& token) { shell.answer_streams.forget(token); });
}

// A later part of a large answer, named "<token>/<index>": a part of a whole answer, or an element
// of a streamed one.
void send_part(Shell& shell, WebKitURISchemeRequest* request, std::string_view named) {
  const std::string_view token = named.substr(0, named.find('/'));
  if (auto stream = shell.answer_streams.find(token)) {
    std::size_t index = 0;
    const std::string_view digits = named.substr(std::min(named.size(), token.size() + 1));
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      finish_request(request, 410, "text/plain; charset=utf-8", "The answer is no longer held. Try again.");
      return;
    }
    // A piece lost on its way (a test's fault) is still taken from the stream.
    std::optional<std::string> lost;
#ifdef TOVRIN_AUTOMATION
    if (shell.automation) lost = shell.hooks.take_failure(std::string(kAnswerPartPath));
#endif
    g_object_ref(request);
    stream->ask(index, [&shell, request, held = std::string(token), lost](StreamReply reply) {
      if (lost) reply = {400, *lost, false};
      if (reply.end) {
        finish_request(request, 200, "application/json", std::move(reply.body),
                       {{kAnswerEndHeader, "1"}, {"Access-Control-Expose-Headers", kAnswerEndHeader}});
      } else {
        const std::size_t size = reply.body.size();
        finish_request(request, reply.status, reply.status == 200 ? "application/json" : "text/plain; charset=utf-8",
                       std::move(reply.body), {}, shell.heap_trim.after_delivery(size));
      }
      g_object_unref(request);
      forget_if_delivered(shell, held);
    });
    return;
  }
  GBytes* part = shell.answer_parts.take(named);
#ifdef TOVRIN_AUTOMATION
  if (shell.automation && part) {
    if (auto failure = shell.hooks.take_failure(std::string(kAnswerPartPath))) {
      g_bytes_unref(part);
      finish_request(request, 400, "text/plain; charset=utf-8", *failure);
      return;
    }
  }
#endif
  if (!part) {
    finish_request(request, 410, "text/plain; charset=utf-8", "The answer is no longer held. Try again.");
    return;
  }
  // The page reads it as the first part's type says: as text or as bytes.
  finish_request(request, 200, "application/octet-stream", part, {},
                 shell.heap_trim.after_delivery(g_bytes_get_size(part)));
  g_bytes_unref(part);
}

// A plugin call: the permission list decides before the plugin sees it.
void dispatch_plugin_call(Shell& shell, const Request& request, const Responder& respond) {
  const std::string& label = shell.context.window.label;
  // The channel only admits the main window's own page (checked when the request arrived).
  auto scopes = check_plugin_call(shell.context.permissions, request.name, CallOrigin{label, label, true});
  if (!scopes) return respond(std::unexpected(scopes.error()));
  std::string_view plugin, command;
  split_plugin_command(request.name, plugin, command);
  PluginCall call{shell, request, command, scopes->plugin, respond};
  run_plugin_call(call, plugin);
}

void dispatch(std::unique_ptr<PendingCall> call) {
  Shell& shell = call->shell;
  const std::size_t request_bytes = call->bytes.size();
  if (call->name == kAiRelayPath) return start_ai_relay(call->request, std::move(call->bytes));
  Request request;
  if (call->content_type.starts_with("application/json")) {
    // Parsed by the command layer, which keeps the text for commands that read it themselves.
    auto parsed = request_from_text(shell.dispatcher.commands(), call->name, std::move(call->bytes));
    if (!parsed) {
      answer(call->request, std::unexpected(parsed.error()));
      return;
    }
    request = std::move(*parsed);
  } else {
    auto read = request_from_bytes(call->name, std::vector<std::uint8_t>(call->bytes.begin(), call->bytes.end()),
                                   std::move(call->headers), kMaxCommandBodyBytes);
    if (!read) {
      answer(call->request, std::unexpected(read.error()));
      return;
    }
    request = std::move(*read);
  }
  call->bytes.clear();

  WebKitURISchemeRequest* pending = call->request;
  g_object_ref(pending);
  const std::string name = request.name;
  auto streamed = std::make_shared<StreamedCall>(shell, pending);
  // Written on the command's thread, handed over on the UI thread.
  request.answer_element = [streamed](json element) {
    if (!streamed->stream->add(answer_text(element))) return false;
    post_to_ui([streamed] { on_element(streamed); });
    return true;
  };
  // Pool commands answer from a worker thread; the request is finished on the UI thread.
  Responder respond = [&shell, pending, request_bytes, streamed, in_flight = call->in_flight](CommandResult result) {
    if (!streamed->stream->settle(AnswerStream::Route::whole)) {
      // Handed over element by element already: the end or the failure follows the elements.
      post_to_ui([pending, streamed, result = std::move(result)] {
        on_streamed_end(streamed, result);
        g_object_unref(pending);
      });
      return;
    }
    Reply reply = streamed->stream->given().elements ? whole_reply(*streamed->stream, result) : reply_of(result);
    post_to_ui([&shell, pending, request_bytes, streamed, reply = std::move(reply)]() mutable {
      if (streamed->registered) shell.answer_streams.forget(streamed->token);
      send(shell, pending, std::move(reply), request_bytes);
      g_object_unref(pending);
    });
  };
#ifdef TOVRIN_AUTOMATION
  if (shell.automation && run_automation_probe(request, shell.host, shell.pool, respond)) return;
  if (shell.automation && run_automation_hook(request, shell, respond)) return;
  if (shell.automation) {
    if (auto failure = shell.hooks.take_failure(name)) return respond(std::unexpected(*failure));
  }
#endif
  if (is_plugin_command(name)) return dispatch_plugin_call(shell, request, respond);
  if (!shell.dispatcher.dispatch(std::move(request), respond, shell.window.load())) {
    answer(pending, std::unexpected(command_not_found(name)));
    g_object_unref(pending);
  }
}

void read_more(std::unique_ptr<PendingCall> call);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) {
    finish_request(call->request, 400, "text/plain; charset=utf-8",
                   std::string("could not read the request body: ") + error->message);
    g_error_free(error);
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {
    g_bytes_unref(chunk);
    call->bytes = call->collected.take();
    dispatch(std::move(call));
    return;
  }
  const bool fits = call->collected.append(std::string_view(bytes, size));
  g_bytes_unref(chunk);
  if (!fits) {
    finish_request(call->request, 413, "text/plain; charset=utf-8", kBodyTooLargeMessage);
    return;
  }
  read_more(std::move(call));
}

// Large bodies (dropped files) are read in chunks from the main loop, so the window stays live.
void read_more(std::unique_ptr<PendingCall> call) {
  GInputStream* body = call->body;
  g_input_stream_read_bytes_async(body, kReadChunk, G_PRIORITY_DEFAULT, nullptr, on_read, call.release());
}

}  // namespace

void handle_ipc_request(WebKitURISchemeRequest* request, Shell& shell) {
  GtkMainWindow* window = shell.window.load();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (!window || webkit_uri_scheme_request_get_web_view(request) != window->view() || !origin ||
      std::strcmp(origin, kAppOrigin) != 0) {
    finish_request(request, 403, "text/plain; charset=utf-8", "commands are only accepted from the app's own page");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) {
    finish_request(request, 405, "text/plain; charset=utf-8", "commands are sent with POST");
    return;
  }
  std::string path = request_path(request);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.starts_with(kAnswerPartPath)) {
    send_part(shell, request, std::string_view(path).substr(kAnswerPartPath.size()));
    return;
  }
  if (constexpr std::string_view kKeysPath = ".keys/"; path.starts_with(kKeysPath)) {
    answer_typed_keys(shell, *window, request, std::string_view(path).substr(kKeysPath.size()));
    return;
  }

  g_object_ref(request);
  auto call =
      std::unique_ptr<PendingCall>(new PendingCall{shell, request, percent_decode(path), {}, {}, nullptr, {}, {}, {}});
  ++shell.requests_in_flight;
  shell.last_request_activity = g_get_monotonic_time();
  call->in_flight = std::shared_ptr<void>(nullptr, [&shell](void*) {
    shell.last_request_activity = g_get_monotonic_time();
    --shell.requests_in_flight;
  });
  if (!call->collected.accepts_length(soup_message_headers_get_content_length(headers))) {
    finish_request(request, 413, "text/plain; charset=utf-8", kBodyTooLargeMessage);
    return;
  }
  if (const char* type = soup_message_headers_get_content_type(headers, nullptr)) call->content_type = type;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    std::string lower(name);
    for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
    call->headers[lower] = value;
  }
  call->body = webkit_uri_scheme_request_get_http_body(request);
  if (!call->body) {
    dispatch(std::move(call));
    return;
  }
  read_more(std::move(call));
}

}  // namespace tovrin::shell
