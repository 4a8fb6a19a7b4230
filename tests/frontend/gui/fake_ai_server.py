"""A fake OpenAI-compatible AI service on 127.0.0.1 over plain HTTP, started by the tests.

It lists its models (GET /v1/models), answers chat completions (POST /v1/chat/completions) as a
stream of server-sent events in several chunks, and records every request it was sent (path,
headers, parsed body). What the next answers are is scripted with `answer_next`:

    server.answer_next(text="Hello")              # streamed in pieces, then [DONE]
    server.answer_next(status=401)                # an error answer with an OpenAI-style body
    server.answer_next(text="Half", cut=True)     # the connection closes mid-answer
    server.answer_next(text="Slow", hold=True)    # waits after the first piece until `release()`
    server.answer_next(text="Stuck", stall="midway")   # sends a first piece, then nothing until stopped
    server.answer_next(stall="headers")           # takes the request and never answers it
    server.answer_next(size=20 * 1024 * 1024)     # an answer of that many characters, in 64 KiB pieces
    server.answer_next(text="…", pieces="chars")  # one piece per character, written as fast as it can
    server.answer_next(text="…", pieces="one")    # the whole text in one piece
    server.answer_next(text="…", hold_end=True)   # every piece sent (then `ending` is set), the end held until `finish()`
    server.answer_next(pieces="flood")            # "tiny " one character a piece, 19,000 pieces a second, until
                                                  # `finish()` (at most FLOOD_WORDS words): `flooding` is set once
                                                  # it has begun, `flood_over` once it has stopped, `flood_words` says how many
    server.answer_edit([("old line", "new line", "why")])   # a proposed edit of the note, as the page asks for it
    server.answer_review([("line", "better line", "why")])  # a review of the note: its suggestions
    server.answer_edit_from(fix)                  # an edit of every line, as the request sent it, that fix(line) changes

Requests that the page makes by itself are answered by what they carry rather than by their order:

    server.answer_when("Recap what I did yesterday", text="Yesterday you…")   # any message containing it

Without a script it answers "Echo: " and the last user message. A request for a model that is
not listed answers 404, and with `key` set a request without "Bearer <key>" answers 401 (or,
with `accept`, one whose Authorization header `accept` refuses). As the maker's service it also
answers GET /v1/allowance with `allowance` (used and limit).

Run as a program it serves until killed and prints its port, for trying the chat by hand."""
import functools
import json
import re
import select
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ERRORS = {
    401: {"message": "Incorrect API key provided.", "type": "invalid_request_error", "code": "invalid_api_key"},
    # A server that refuses the page's origin, and says so.
    403: {"message": "Origin tovrin://localhost is not allowed.", "type": "forbidden", "code": None},
    404: {"message": "The model does not exist.", "type": "invalid_request_error", "code": "model_not_found"},
    429: {"message": "Rate limit reached.", "type": "requests", "code": "rate_limit_exceeded"},
    500: {"message": "The server had an error.", "type": "server_error", "code": None},
}
QUOTA = {"message": "You exceeded your current quota.", "type": "insufficient_quota", "code": "insufficient_quota"}


def chunk_data(model, delta, finish=None):
    return json.dumps({"id": "chatcmpl-test", "object": "chat.completion.chunk", "model": model,
                       "choices": [{"index": 0, "delta": delta, "finish_reason": finish}]})


def event_bytes(data):
    """One server-sent event as one piece of a chunked body."""
    payload = f"data: {data}\n\n".encode()
    return f"{len(payload):x}\r\n".encode() + payload + b"\r\n"


# A flood's words, sent a block of them every FLOOD_PAUSE_S: some 19,000 one-character pieces a second.
FLOOD_BLOCK_WORDS = 76
FLOOD_PAUSE_S = 0.02
FLOOD_WORDS = 120_000


@functools.lru_cache(maxsize=4)
def char_events(model, text):
    """The events of `text` one character each, made once for every answer that sends it."""
    return b"".join(event_bytes(chunk_data(model, {"content": char})) for char in text)


class FakeAiServer:
    def __init__(self, models=("tovrin-test-model", "tovrin-other-model"), key=None, prefix="/v1", accept=None):
        self.models = list(models)
        self.key = key
        self.accept = accept
        self.allowance = {"used": 3, "limit": 50}
        self.prefix = prefix
        self.requests = []
        self.script = []
        self.rules = []
        self.lock = threading.Lock()
        self.held = threading.Event()
        self.ending = threading.Event()
        self.finish_event = threading.Event()
        self.release_event = threading.Event()
        self.stalled = threading.Event()
        self.stopping = threading.Event()
        self.dropped = threading.Event()
        self.flooding = threading.Event()
        self.flood_over = threading.Event()
        self.flood_words = 0
        outer = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_OPTIONS(self):
                # The page's origin is the application's own scheme: a cross-origin request with a
                # JSON body and an Authorization header is preflighted.
                self.send_response(204)
                outer.cors(self)
                self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
                self.send_header("Access-Control-Allow-Headers", "Authorization, Content-Type")
                self.send_header("Access-Control-Max-Age", "600")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_GET(self):
                outer.handle(self, None)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                outer.handle(self, self.rfile.read(length))

        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.base_url = f"http://127.0.0.1:{self.port}{prefix}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    # ---- scripting ----
    def answer_next(self, text=None, status=None, cut=False, hold=False, thinking=None, quota=False, stall=None,
                    size=None, pieces="words", hold_end=False, make=None):
        with self.lock:
            self.script.append({"text": text, "status": status, "cut": cut, "hold": hold, "thinking": thinking,
                                "quota": quota, "stall": stall, "size": size, "pieces": pieces,
                                "hold_end": hold_end, "make": make})

    def answer_edit(self, changes, fenced=False):
        """The next answer proposes an edit: (original lines, proposed text, reason) per change, in
        the JSON form the page asks for (inside a Markdown fence when `fenced`, as models often do)."""
        text = json.dumps({"changes": [{"original": o, "proposed": p, "reason": r} for o, p, r in changes]},
                          ensure_ascii=False)
        self.answer_next(text=f"```json\n{text}\n```" if fenced else text)

    def answer_edit_from(self, fix):
        """The next answer proposes an edit of every numbered line of the request's note that
        `fix(line)` changes, quoting the line as the request sent it."""
        def make(body):
            note = body["messages"][-1]["content"].split("\nThe note:\n", 1)[-1]
            lines = [line.split(": ", 1)[1] for line in note.split("\n") if re.match(r"\d+: ", line)]
            changes = [(line, fix(line), "spelling") for line in lines if fix(line) != line]
            return json.dumps({"changes": [{"original": o, "proposed": p, "reason": r} for o, p, r in changes]},
                              ensure_ascii=False)
        self.answer_next(make=make)

    def answer_review(self, items):
        """The next answer reviews the note: (quoted lines, proposed text, reason) per suggestion."""
        self.answer_next(text=json.dumps({"items": [{"quote": q, "proposed": p, "reason": r} for q, p, r in items]},
                                         ensure_ascii=False))

    def answer_when(self, marker, text):
        """Answers every request with a message containing `marker` with `text`, before the script."""
        with self.lock:
            self.rules.append((marker, {"text": text}))

    def release(self):
        self.release_event.set()

    def finish(self):
        self.finish_event.set()

    def chats(self):
        """The chat-completion requests received so far: dicts of headers and body."""
        return self.received("/chat/completions")

    def received(self, path):
        with self.lock:
            return [r for r in self.requests if r["path"] == self.prefix + path]

    def stop(self):
        self.stopping.set()
        self.release_event.set()
        self.finish_event.set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def wait_for_drop(self, h):
        """Holds a request without answering until the page drops it (then `dropped` is set) or the
        server stops."""
        while not self.stopping.is_set():
            readable, _, _ = select.select([h.connection], [], [], 0.2)
            if readable:
                try:
                    if h.connection.recv(1, socket.MSG_PEEK) == b"":
                        self.dropped.set()
                        return
                except OSError:
                    self.dropped.set()
                    return
                self.stopping.wait(0.2)

    # ---- serving ----
    @staticmethod
    def cors(h):
        h.send_header("Access-Control-Allow-Origin", h.headers.get("Origin") or "*")
        h.send_header("Vary", "Origin")

    def reply_json(self, h, status, value):
        body = json.dumps(value).encode()
        h.send_response(status)
        self.cors(h)
        h.send_header("Content-Type", "application/json")
        h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        h.wfile.write(body)

    def handle(self, h, raw):
        body = None
        if raw:
            try:
                body = json.loads(raw)
            except ValueError:
                body = raw.decode("utf-8", "replace")
        with self.lock:
            self.requests.append({"method": h.command, "path": h.path, "headers": dict(h.headers.items()),
                                  "body": body})
        if self.key is not None and h.headers.get("Authorization") != f"Bearer {self.key}":
            return self.reply_json(h, 401, {"error": ERRORS[401]})
        if self.accept is not None and not self.accept(h.headers.get("Authorization") or ""):
            return self.reply_json(h, 401, {"error": ERRORS[401]})
        if h.command == "GET" and h.path == f"{self.prefix}/allowance":
            with self.lock:
                allowance = dict(self.allowance)
            return self.reply_json(h, 200, allowance)
        if h.command == "GET" and h.path == f"{self.prefix}/models":
            return self.reply_json(h, 200, {"object": "list",
                                            "data": [{"id": m, "object": "model", "owned_by": "test"}
                                                     for m in self.models]})
        if h.command != "POST" or h.path != f"{self.prefix}/chat/completions" or not isinstance(body, dict):
            return self.reply_json(h, 404, {"error": {"message": "Not found.", "code": None}})
        contents = [m.get("content", "") for m in body.get("messages", []) if isinstance(m, dict)]
        with self.lock:
            ruled = [step for marker, step in self.rules if any(marker in str(c) for c in contents)]
            step = ruled[0] if ruled else self.script.pop(0) if self.script else {}
        if step.get("stall") == "headers":
            self.stalled.set()
            self.wait_for_drop(h)
            h.close_connection = True
            return
        if step.get("quota"):
            return self.reply_json(h, 429, {"error": QUOTA})
        if step.get("status"):
            return self.reply_json(h, step["status"], {"error": ERRORS.get(step["status"], ERRORS[500])})
        if body.get("model") not in self.models:
            return self.reply_json(h, 404, {"error": ERRORS[404]})
        text = step["make"](body) if step.get("make") else step.get("text")
        if text is None:
            users = [m.get("content", "") for m in body.get("messages", []) if m.get("role") == "user"]
            text = "Echo: " + (users[-1] if users else "")
        self.stream(h, body["model"], text, step)

    def stream(self, h, model, text, step):
        h.send_response(200)
        self.cors(h)
        h.send_header("Content-Type", "text/event-stream")
        h.send_header("Cache-Control", "no-cache")
        h.send_header("Transfer-Encoding", "chunked")
        h.end_headers()

        def send(data):
            h.wfile.write(event_bytes(data))
            h.wfile.flush()

        def chunk(delta, finish=None):
            send(chunk_data(model, delta, finish))

        try:
            if step.get("size"):
                # Pieces of one 64 KiB text each, as a service that writes without end would send them.
                piece = ("lorem ipsum " * 5462)[:65536]
                for _ in range(step["size"] // len(piece)):
                    chunk({"content": piece})
                chunk({}, "stop")
                send("[DONE]")
                h.wfile.write(b"0\r\n\r\n")
                h.wfile.flush()
                return
            if step.get("pieces") == "flood":
                block = char_events(model, "tiny " * FLOOD_BLOCK_WORDS)
                self.flooding.set()
                while not self.finish_event.is_set() and self.flood_words < FLOOD_WORDS:
                    h.wfile.write(block)
                    h.wfile.flush()
                    self.flood_words += FLOOD_BLOCK_WORDS
                    self.finish_event.wait(FLOOD_PAUSE_S)
                self.flood_over.set()
                self.finish_event.clear()
                chunk({}, "stop")
                send("[DONE]")
                h.wfile.write(b"0\r\n\r\n")
                h.wfile.flush()
                return
            if step.get("thinking"):
                chunk({"role": "assistant", "reasoning_content": step["thinking"]})
            if step.get("pieces") == "chars":
                # As fast as a server can: every event made beforehand, written 64 KiB at a time.
                events = char_events(model, text)
                for at in range(0, len(events), 65536):
                    h.wfile.write(events[at:at + 65536])
                h.wfile.flush()
                pieces = []
            elif step.get("pieces") == "one":
                pieces = [text]
            else:
                words = text.split(" ")
                pieces = [w + (" " if i < len(words) - 1 else "") for i, w in enumerate(words)]
            for i, piece in enumerate(pieces):
                chunk({"content": piece})
                if i == 0 and step.get("stall") == "midway":
                    self.stalled.set()
                    self.stopping.wait(120)
                    return
                if i == 0 and step.get("hold"):
                    self.held.set()
                    self.release_event.wait(60)
                    self.release_event.clear()
                if step.get("cut") and i == len(pieces) // 2:
                    # Ends the connection without the end of the chunked body or [DONE].
                    h.close_connection = True
                    h.wfile.flush()
                    h.connection.shutdown(2)
                    return
            if step.get("hold_end"):
                self.ending.set()
                self.finish_event.wait()
                self.finish_event.clear()
            chunk({}, "stop")
            send("[DONE]")
            h.wfile.write(b"0\r\n\r\n")
            h.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, OSError):
            # The page pressed Stop and closed the connection.
            h.close_connection = True


if __name__ == "__main__":
    server = FakeAiServer()
    print(server.base_url, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.stop()
        sys.exit(0)
