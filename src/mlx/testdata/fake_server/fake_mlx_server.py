# A stand-in for the mlx-lm and mlx-vlm servers, on Python's own http.server: logs its pid, its
# interpreter, module and arguments as a JSON line to FAKE_SERVER_LOG, then serves "/v1/models" on --host (an empty
# one: 127.0.0.1) and --port, answering 404 the first FAKE_SERVER_404S times (default 0; "all":
# always) and 200 after. FAKE_SERVER_EXIT=<n> exits with n before serving; FAKE_SERVER_ON_TERM is
# "exit0" (exit 0 on SIGTERM), "ignore", or unset (SIGTERM's default end).
import json, os, signal, sys
from http.server import BaseHTTPRequestHandler, HTTPServer


def run(module, args):
    log = os.environ.get("FAKE_SERVER_LOG")
    if log:
        with open(log, "a") as f:
            f.write(json.dumps({"pid": os.getpid(), "python": sys.executable, "module": module, "args": args}) + "\n")
    if "FAKE_SERVER_EXIT" in os.environ:
        sys.exit(int(os.environ["FAKE_SERVER_EXIT"]))
    on_term = os.environ.get("FAKE_SERVER_ON_TERM", "")
    if on_term == "exit0":
        signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    elif on_term == "ignore":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    host = args[args.index("--host") + 1] or "127.0.0.1"
    port = int(args[args.index("--port") + 1])
    misses = os.environ.get("FAKE_SERVER_404S", "0")
    state = {"left": -1 if misses == "all" else int(misses)}

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            ok = self.path == "/v1/models" and state["left"] == 0
            if state["left"] > 0:
                state["left"] -= 1
            body = b'{"data": []}' if ok else b"not yet"
            self.send_response(200 if ok else 404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *_):
            pass

    HTTPServer((host, port), Handler).serve_forever()
