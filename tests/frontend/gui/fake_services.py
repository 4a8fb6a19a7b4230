"""Fake network services for the account and update screens, all on 127.0.0.1: a test CA, the
account service (browser authorize, both token grants, logout), the maker's AI service (which
takes the account's access tokens), the release manifest server, a test "browser" registered as
the scratch home's https handler, and a private Secret Service.

The application reaches them through the test build's transport (build/tovrin-testnet), which
reads the addresses, the CA and the connect-to list from the JSON file named by TOVRIN_TEST_NET."""
import base64
import hashlib
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from support import harness
from fake_ai_server import FakeAiServer

ACCOUNT_HOST = "testproj.supabase.co"
ACCOUNT_KEY = "sb_publishable_0123456789abcdefghijklmnopqrstu"
UPDATE_HOST = "updates.tovrin.test"
# Any well-formed value: the check reads no key, and no install here gets as far as a signature.
UPDATE_PUBKEY = base64.b64encode(b"untrusted comment: minisign public key\nRWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n").decode()


def missing_tools():
    return [tool for tool in ("openssl", "gnome-keyring-daemon", "secret-tool") if not shutil.which(tool)]


def make_pki(folder):
    """A CA and a server certificate for both fake hosts; answers (ca_file, cert_file, key_file)."""
    ca_key, ca_cert = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write(f"subjectAltName=DNS:{ACCOUNT_HOST},DNS:{UPDATE_HOST}\nbasicConstraints=CA:FALSE\n")
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)  # noqa: E731
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_cert, "-days", "2",
        "-subj", "/CN=Tovrin test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={ACCOUNT_HOST}")
    run("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days", "2",
        "-extfile", ext)
    return ca_cert, cert, key


class _Server:
    """A threaded HTTPS server on 127.0.0.1 whose requests go to `handle(handler)`."""

    def __init__(self, cert, key):
        outer = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.handle(self)

            def do_POST(self):
                outer.handle(self)

        self.lock = threading.Lock()
        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    @staticmethod
    def reply(handler, status, body=b"", content_type="application/json", headers=()):
        handler.send_response(status)
        for name, value in headers:
            handler.send_header(name, value)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


def pkce_challenge(verifier):
    return base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()


class FakeAccountService(_Server):
    """Authorize sends the browser back to the loopback callback with a code; the token grants check
    the verifier against the challenge and rotate the refresh token; logout records its header."""

    def __init__(self, cert, key):
        super().__init__(cert, key)
        self.challenge = None
        self.refresh_token = None
        self.issued = 0
        self.grants = []
        self.logouts = []
        self.apikeys = set()
        self.issued_tokens = []
        self.next_sessions()

    def next_sessions(self, expires_in=3600, user=None):
        """What the next sessions hold: seconds until they expire, and the user."""
        self.expires_in = expires_in
        self.user = user or {"id": "user-1", "email": "sam@example.com"}

    def handle(self, h):
        url = urllib.parse.urlsplit(h.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        with self.lock:
            if h.command == "GET" and url.path == "/auth/v1/authorize":
                self.challenge = query.get("code_challenge")
                ok = query.get("provider") == "google" and query.get("code_challenge_method") == "s256"
                target = query.get("redirect_to", "") + ("?code=the-code" if ok else "?error=invalid_request")
                return self.reply(h, 302, headers=[("Location", target)])
            length = int(h.headers.get("Content-Length") or 0)
            body = h.rfile.read(length) if length else b""
            if h.command == "POST" and url.path == "/auth/v1/token":
                self.apikeys.add(h.headers.get("apikey"))
                grant = query.get("grant_type")
                self.grants.append(grant)
                try:
                    sent = json.loads(body)
                except ValueError:
                    sent = {}
                if grant == "pkce":
                    ok = sent.get("auth_code") == "the-code" and pkce_challenge(sent.get("code_verifier", "")) == self.challenge
                else:
                    ok = grant == "refresh_token" and sent.get("refresh_token") == self.refresh_token
                if not ok:
                    return self.reply(h, 400, b'{"error_code":"bad_grant","msg":"not accepted"}')
                self.issued += 1
                self.refresh_token = f"refresh-{self.issued}-{os.urandom(6).hex()}"
                access = f"access-{self.issued}-{os.urandom(6).hex()}"
                self.issued_tokens += [access, self.refresh_token]
                reply = {"access_token": access, "refresh_token": self.refresh_token,
                         "expires_at": int(time.time()) + self.expires_in, "user": self.user}
                return self.reply(h, 200, json.dumps(reply).encode())
            if h.command == "POST" and url.path == "/auth/v1/logout":
                self.logouts.append(h.headers.get("authorization"))
                return self.reply(h, 204)
            return self.reply(h, 404)

    def snapshot(self):
        with self.lock:
            return {"grants": list(self.grants), "logouts": list(self.logouts), "tokens": list(self.issued_tokens),
                    "apikeys": set(self.apikeys)}


class FakeReleaseServer(_Server):
    """Serves the release manifest the test sets (None answers 503) and the artifact the test
    publishes with it; without one, the artifact is not there."""

    def __init__(self, cert, key):
        super().__init__(cert, key)
        self.manifest = None
        self.artifacts = {}
        self.requests = []

    def release(self, version, notes=None, notes_ar=None, artifact=None):
        """`artifact`: (file name, bytes, minisign signature text) served at /<file name>."""
        name, signature = f"Tovrin-{version}.AppImage", "c2lnbmF0dXJl"
        if artifact is not None:
            name, data, signature = artifact
            with self.lock:
                self.artifacts["/" + name] = data
        manifest = {"version": version, "pub_date": "2026-05-10T09:00:00Z",
                    "platforms": {"linux-x86_64": {"url": f"https://{UPDATE_HOST}/{name}", "signature": signature}}}
        if notes is not None:
            manifest["notes"] = notes
        if notes_ar is not None:
            manifest["notes_ar"] = notes_ar
        with self.lock:
            self.manifest = manifest

    def fail(self):
        with self.lock:
            self.manifest = None

    def handle(self, h):
        with self.lock:
            self.requests.append(h.path)
            if h.path == "/latest.json" and self.manifest is not None:
                return self.reply(h, 200, json.dumps(self.manifest).encode())
            if h.path == "/latest.json":
                return self.reply(h, 503, b"{}")
            if h.path in self.artifacts:
                return self.reply(h, 200, self.artifacts[h.path], "application/octet-stream")
            return self.reply(h, 404, b"not here", "text/plain")

    def paths(self):
        with self.lock:
            return list(self.requests)


BROWSER = r'''
import http.client, json, os, socket, ssl, sys, urllib.parse, urllib.request
home = os.environ["HOME"]
with open(os.path.join(home, "fake-browser.json")) as f:
    cfg = json.load(f)
url = sys.argv[1]
with open(os.path.join(home, "fake-browser.log"), "a") as log:
    log.write(urllib.parse.urlsplit(url).netloc + urllib.parse.urlsplit(url).path + "\n")
if os.path.exists(os.path.join(home, "fake-browser.stay")):
    sys.exit(0)  # the user never finishes in the browser
parts = urllib.parse.urlsplit(url)
context = ssl.create_default_context(cafile=cfg["ca"])
conn = http.client.HTTPSConnection("127.0.0.1", cfg["port"], context=context)
# The name the certificate is for, as a browser that resolved it would send.
conn.sock = context.wrap_socket(socket.create_connection(("127.0.0.1", cfg["port"])), server_hostname=parts.hostname)
conn.request("GET", parts.path + "?" + parts.query, headers={"Host": parts.hostname})
answer = conn.getresponse()
location = answer.getheader("Location")
if location:
    urllib.request.urlopen(location, timeout=10).read()
'''


def install_browser(home, ca_file, port):
    """Makes a test browser the scratch home's handler of https addresses."""
    script = os.path.join(home, "fake-browser.py")
    with open(script, "w") as f:
        f.write(BROWSER)
    with open(os.path.join(home, "fake-browser.json"), "w") as f:
        json.dump({"ca": ca_file, "port": port}, f)
    apps = os.path.join(home, ".local", "share", "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                f"Exec={sys.executable} {script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n")
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=test-browser.desktop\nx-scheme-handler/http=test-browser.desktop\n")


def browser_visits(home):
    try:
        with open(os.path.join(home, "fake-browser.log")) as f:
            return f.read().split()
    except OSError:
        return []


class Keyring:
    """gnome-keyring's Secret Service on the session bus of this process, keeping its files in the
    scratch home."""

    def __init__(self, home):
        self.runtime = tempfile.mkdtemp(prefix="tovrin-keyring-run-")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=self.runtime)
        self.env = env
        self.process = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                        env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.process.stdin.write(b"test-password")
        self.process.stdin.close()
        if not harness.wait_until(lambda: self.process.poll() is not None or self._offered()) or not self._offered():
            self.stop()
            raise RuntimeError("gnome-keyring-daemon did not offer the Secret Service")

    def _offered(self):
        answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
                                capture_output=True, text=True, env=self.env)
        return "boolean true" in answer.stdout

    def store(self, target, secret):
        subprocess.run(["secret-tool", "store", "--label", target, "target", target], input=secret, text=True,
                       check=True, capture_output=True, env=self.env)

    def lookup(self, target):
        answer = subprocess.run(["secret-tool", "lookup", "target", target], capture_output=True, text=True, env=self.env)
        return answer.stdout if answer.returncode == 0 else None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Services:
    """The fake account service and release server, and the TOVRIN_TEST_NET file that names them."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tovrin-net-")
        self.ca, cert, key = make_pki(self.folder)
        self.account = FakeAccountService(cert, key)
        self.releases = FakeReleaseServer(cert, key)
        # The page reaches the AI service itself, not through the test transport: plain HTTP on
        # 127.0.0.1, which its policy allows.
        self.ai = FakeAiServer(models=("openai/gpt-4o-mini",), accept=self.issued_access_token)
        self.net_file = os.path.join(self.folder, "net.json")
        with open(self.net_file, "w") as f:
            json.dump({
                "connect_to": [f"{ACCOUNT_HOST}:443:127.0.0.1:{self.account.port}",
                               f"{UPDATE_HOST}:443:127.0.0.1:{self.releases.port}"],
                "ca_file": self.ca,
                "account_base_url": f"https://{ACCOUNT_HOST}",
                "account_api_key": ACCOUNT_KEY,
                "ai_service_url": self.ai.base_url,
                "update_endpoints": [f"https://{UPDATE_HOST}/latest.json"],
                "update_pubkey": UPDATE_PUBKEY,
            }, f)

    def issued_access_token(self, authorization):
        token = authorization.removeprefix("Bearer ")
        return token.startswith("access-") and token in self.account.snapshot()["tokens"]

    def stop(self):
        self.account.stop()
        self.releases.stop()
        self.ai.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def files_holding(root, secrets):
    """Paths of files under root whose bytes hold any of the secrets in clear."""
    found = []
    wanted = [s.encode() for s in secrets if s]
    for folder, _dirs, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(secret in data for secret in wanted):
                found.append(os.path.relpath(path, root))
    return found
