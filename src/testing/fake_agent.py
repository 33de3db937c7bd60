#!/usr/bin/python3
"""A stand-in for the claude and codex CLIs in tests, installed under either name.

It plays a scenario: a list of steps, chosen by the prompt ("fake:<name or file>" as the prompt,
or as the value after "-p"), else by ORVANE_FAKE_AGENT (a name or the path of a JSON file holding
the list), else "argv". Steps, each an object with one key:

  {"report": true}        one JSON line on stdout: program, argv, stty ("rows cols", or "" off a
                          terminal), cwd, env
  {"out": text}           text on stdout as given (no line break added); "err" on stderr
  {"out_hex": hex}        raw bytes on stdout; "err_hex" on stderr
  {"sleep": seconds}
  {"hup": "die"|"ignore"|code}
                          what SIGHUP does from now on: end the process (the default action),
                          nothing, or exit with that code
  {"grandchild": seconds, "say": text, "after": seconds}
                          leaves a process that ignores SIGHUP and holds stdout and stderr open
                          for that long, saying `text` on stdout `after` seconds in, if given;
                          its pid goes to $ORVANE_FAKE_AGENT_PIDS (appended), when set
  {"wait": true}          sleeps until a signal ends the process
  {"flood": bytes}        about that many bytes of stream-json lines on stdout
                          (ORVANE_FAKE_AGENT_BYTES overrides it)
  {"echo_stdin": seconds} each line read on stdin as {"stdin": line}; {"eof": true} at its end, or
                          {"quiet": true} after `seconds` without input
  {"dialogue": {"tools": [...], "session": id}}
                          claude's control protocol on stdin and stdout: initialize answered,
                          the user message taken, one can_use_tool request per tool answered in
                          turn, a result line, then stdin read to its end
  {"write": {"path": p, "text": t}}
                          writes t to the file p (relative to the working folder, folders made)
  {"close_stdin": true}   closes its standard input
  {"log_argv": path}      appends its arguments as one JSON line to the file `path`
  {"if_arg": {"arg": a, "then": [...], "else": [...]}}
                          plays the steps of "then" when `a` is among its arguments, else those
                          of "else" (either may be left out)
  {"exit": code}

Every scenario ends with exit 0 unless it exits or waits itself.

As "codex app-server" it plays the usage exchange instead, set by ORVANE_FAKE_APP_SERVER (a JSON
object, or the path of a file holding one), and appends each read of its stdin as {"chunk": text}
to the file $ORVANE_FAKE_APP_SERVER_LOG, when set:

  {"exit_early": true}    exits once the first line came
  {"init_delay": s}       before the initialize reply
  {"init_replies": n}     how often the initialize request is answered (default 1)
  {"reply_delay": s}      after the rate-limit request(s) came, before the replies
  {"replies": [...]}      the lines then written (objects as compact JSON, texts as they are)
"""
import json
import os
import select
import signal
import subprocess
import sys
import time

NAMED = {
    "argv": [{"report": True}],
    "stream": [
        {"err": "Welcome to the fake agent\n"},
        {"out": '{"type":"system","subtype":"init","session_id":"fake-session"}\n'},
        {"out": '{"type":"assistant","session_id":"fake-session","message":{"content":[{"type":"text","text":"hello"}]}}\n'},
        {"out": '{"type":"result","subtype":"success","is_error":false,"result":"hello","session_id":"fake-session"}\n'},
    ],
    # The readers' edge cases: blanks before "{", CR-only lines, CRs before the terminator,
    # invalid UTF-8 followed by enough output to fill a terminal's buffer, a last line without
    # a terminator.
    "lines": [
        {"out": '   \t{"type":"padded"}\n'},
        {"out": "\r\r\r\n\n\r\n"},
        {"out": "banner line\r\r\n"},
        {"out_hex": "ff fe 20 62 61 64 0a"},
        {"out": ("x" * 1000 + "\n") * 300},
        {"err": "to stderr\r\n"},
        {"out": "last without end"},
    ],
    "hang": [{"hup": "die"}, {"out": '{"ready":true}\n'}, {"wait": True}],
    "trap-hup": [{"hup": 3}, {"out": '{"ready":true}\n'}, {"wait": True}],
    "ignore-hup": [{"hup": "ignore"}, {"out": '{"ready":true}\n'}, {"sleep": 30}],
    "grandchild": [
        {"hup": "die"},
        {"grandchild": 30, "say": "late line", "after": 0.2},
        {"out": '{"ready":true}\n'},
        {"wait": True},
    ],
    "grandchild-exit": [{"grandchild": 30}, {"out": "bye\n"}, {"exit": 0}],
    "echo-stdin": [{"out": '{"ready":true}\n'}, {"echo_stdin": 1.0}],
    "dialogue": [{"dialogue": {}}],
    "flood": [{"flood": 100_000_000}],
    "exit-7": [{"err": "failing\n"}, {"exit": 7}],
}


def write(fd, data):
    if isinstance(data, str):
        data = data.encode()
    view = memoryview(data)
    while view:
        n = os.write(fd, view)
        view = view[n:]


def line_out(value):
    write(1, json.dumps(value, ensure_ascii=False) + "\n")


def prompt_of(args):
    if "-p" in args:
        i = args.index("-p")
        return args[i + 1] if i + 1 < len(args) else ""
    if args and args[0] == "exec":
        return args[-1]
    return ""


def load(choice):
    if choice in NAMED:
        return NAMED[choice]
    with open(choice, encoding="utf-8") as f:
        return json.load(f)


def stty_size():
    try:
        r = subprocess.run(["stty", "size"], stdin=0, capture_output=True, text=True, timeout=5)
        return r.stdout.strip() if r.returncode == 0 else ""
    except Exception:
        return ""


def on_hup(action):
    if action == "die":
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
    elif action == "ignore":
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
    else:
        code = int(action)
        signal.signal(signal.SIGHUP, lambda *_: os._exit(code))


def grandchild(step):
    pid = os.fork()
    if pid == 0:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        if "say" in step:
            time.sleep(step.get("after", 0))
            try:
                write(1, step["say"] + "\n")
            except OSError:
                pass
        time.sleep(step["grandchild"])
        os._exit(0)
    pids = os.environ.get("ORVANE_FAKE_AGENT_PIDS")
    if pids:
        with open(pids, "a") as f:
            f.write(f"{pid}\n")


def flood(total):
    total = int(os.environ.get("ORVANE_FAKE_AGENT_BYTES", total))
    line = json.dumps({"type": "assistant", "message": {"content": [{"type": "text", "text": "y" * 150}]}}) + "\n"
    block = (line * (1_048_576 // len(line))).encode()
    sent = 0
    while sent + len(block) <= total:
        write(1, block)
        sent += len(block)
    rest = (total - sent) // len(line)
    write(1, line * rest)


def read_lines():
    """Lines of stdin, as they arrive; ends at end of input."""
    buffered = b""
    while True:
        chunk = os.read(0, 65536)
        if not chunk:
            if buffered:
                yield buffered.decode(errors="replace")
            return
        buffered += chunk
        while b"\n" in buffered:
            one, buffered = buffered.split(b"\n", 1)
            yield one.decode(errors="replace")


def echo_stdin(quiet):
    buffered = b""
    while True:
        ready, _, _ = select.select([0], [], [], quiet)
        if not ready:
            line_out({"quiet": True})
            return
        chunk = os.read(0, 65536)
        if not chunk:
            if buffered:
                line_out({"stdin": buffered.decode(errors="replace")})
            line_out({"eof": True})
            return
        buffered += chunk
        while b"\n" in buffered:
            one, buffered = buffered.split(b"\n", 1)
            line_out({"stdin": one.decode(errors="replace")})


def fail(text):
    write(2, text + "\n")
    sys.exit(2)


def dialogue(options):
    session = options.get("session", "fake-session")
    tools = options.get("tools", [{"tool_name": "Write", "input": {"file_path": "notes/a.md"}}])
    lines = read_lines()

    def message():
        for text in lines:
            if text.strip():
                return json.loads(text)
        fail("stdin ended in the middle of the dialogue")

    first = message()
    if first.get("type") != "control_request" or first.get("request", {}).get("subtype") != "initialize":
        fail("expected initialize, got " + json.dumps(first))
    line_out({"type": "control_response", "response": {"subtype": "success", "request_id": first.get("request_id"), "response": {}}})
    user = message()
    if user.get("type") != "user":
        fail("expected the user message, got " + json.dumps(user))
    prompt = user.get("message", {}).get("content")
    line_out({"type": "system", "subtype": "init", "session_id": session})
    for n, tool in enumerate(tools, 1):
        request_id = f"perm-{n}"
        line_out({"type": "control_request", "request_id": request_id,
                  "request": {"subtype": "can_use_tool", "tool_use_id": f"tool-{n}", "permission_suggestions": [], **tool}})
        while True:
            answer = message()
            response = answer.get("response", {})
            if answer.get("type") == "control_response" and response.get("request_id") == request_id:
                break
        decision = response.get("response", {})
        line_out({"type": "assistant", "session_id": session,
                  "message": {"content": [{"type": "text", "text": f"{tool.get('tool_name')}: {decision.get('behavior')}"}]}})
    line_out({"type": "result", "subtype": "success", "is_error": False, "result": f"done: {prompt}", "session_id": session})
    for _ in lines:
        pass


APP_SERVER_REPLY = {"id": 1, "result": {"rateLimits": {
    "primary": {"usedPercent": 12, "windowDurationMins": 300, "resetsAt": 4102444800},
    "secondary": {"usedPercent": 40.5, "windowDurationMins": 10080.0, "resetsAt": -5},
    "planType": "plus"}}}


def app_server():
    conf = os.environ.get("ORVANE_FAKE_APP_SERVER", "{}")
    if not conf.lstrip().startswith("{"):
        with open(conf) as f:
            conf = f.read()
    conf = json.loads(conf)
    log = os.environ.get("ORVANE_FAKE_APP_SERVER_LOG")
    got = b""

    def read_until(lines):
        nonlocal got
        while got.count(b"\n") < lines:
            data = os.read(0, 65536)
            if not data:
                return False
            if log:
                with open(log, "a") as f:
                    f.write(json.dumps({"chunk": data.decode("utf-8", "replace")}) + "\n")
            got += data
        return True

    if not read_until(1) or conf.get("exit_early"):
        sys.exit(0)
    time.sleep(conf.get("init_delay", 0))
    replies = conf.get("init_replies", 1)
    write(1, '{"method":"note","params":{}}\nnot json\n{"id":"0"}\n')
    for _ in range(replies):
        write(1, '{"id":0,"result":{"userAgent":"fake"}}\n')
    if not read_until(1 + 2 * replies):
        sys.exit(0)
    time.sleep(conf.get("reply_delay", 0))
    for reply in conf.get("replies", [APP_SERVER_REPLY]):
        write(1, reply if isinstance(reply, str) else json.dumps(reply, separators=(",", ":")) + "\n")
    read_until(1 << 30)


def main():
    args = sys.argv[1:]
    if os.path.basename(sys.argv[0]) == "codex" and args[:1] == ["app-server"]:
        return app_server()
    prompt = prompt_of(args)
    if prompt.startswith("fake:"):
        choice = prompt[len("fake:"):]
    else:
        choice = os.environ.get("ORVANE_FAKE_AGENT", "argv")
    play(load(choice), args)
    sys.exit(0)


def play(steps, args):
    for step in steps:
        if "report" in step:
            line_out({"program": os.path.basename(sys.argv[0]), "argv": args, "stty": stty_size(),
                      "cwd": os.getcwd(), "env": dict(os.environ)})
        elif "out" in step:
            write(1, step["out"])
        elif "err" in step:
            write(2, step["err"])
        elif "out_hex" in step:
            write(1, bytes.fromhex(step["out_hex"]))
        elif "err_hex" in step:
            write(2, bytes.fromhex(step["err_hex"]))
        elif "sleep" in step:
            time.sleep(step["sleep"])
        elif "hup" in step:
            on_hup(step["hup"])
        elif "grandchild" in step:
            grandchild(step)
        elif "wait" in step:
            while True:
                signal.pause()
        elif "flood" in step:
            flood(step["flood"])
        elif "echo_stdin" in step:
            echo_stdin(step["echo_stdin"])
        elif "dialogue" in step:
            dialogue(step["dialogue"])
        elif "write" in step:
            path = os.path.join(os.getcwd(), step["write"]["path"])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(step["write"]["text"])
        elif "close_stdin" in step:
            os.close(0)
        elif "log_argv" in step:
            with open(step["log_argv"], "a", encoding="utf-8") as f:
                f.write(json.dumps(args, ensure_ascii=False) + "\n")
        elif "if_arg" in step:
            branch = step["if_arg"]
            play(branch.get("then" if branch["arg"] in args else "else", []), args)
        elif "exit" in step:
            sys.exit(step["exit"])


if __name__ == "__main__":
    main()
