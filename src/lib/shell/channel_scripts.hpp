// The page side of the command channel, injected into the top frame of application windows.
//
// The native message handler lives in an isolated script world ("orvane"), so neither the page's
// own scripts nor any frame can reach it directly. The page's interface object (`__ORVANE__`, in
// the page's world) dispatches calls as events on its own window, which only the top frame's
// scripts can do; the isolated world forwards them to the native side and dispatches the answer
// back. Frames get neither script.
#pragma once

namespace orvane::shell {

inline constexpr const char* kChannelWorld = "orvane";
inline constexpr const char* kChannelHandler = "orvane";

// Runs in the isolated world. Calls arrive as "orvane:call" events on the top window, answers
// leave as "orvane:answer" events: both are dispatched synchronously, and their details are
// cloned from one world to the other.
inline constexpr const char* kIsolatedScript = R"JS((() => {
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const native = window.webkit.messageHandlers.orvane;
  // The answer's value is a decoded JSON value: a string or number crosses to the page's world
  // as it is; an object or array comes as its JSON text ({"orvane:text": text}), which crosses as
  // a string and the page parses.
  const answer = (id, ok, value) =>
    window.dispatchEvent(new CustomEvent((ok ? "orvane:answer:" : "orvane:error:") + id, { detail: value }));
  window.addEventListener("orvane:ready", () => {
    native.postMessage("r").catch(() => {});
  });
  const failure = (err) => String(err && err.message !== undefined ? err.message : err);
  // A large answer comes as a stream's number ({"orvane:stream": n}); its text is then asked for
  // piece by piece ("p\n<n>", null after the last) and goes to the page's world as one text,
  // which the page parses: the native side never holds it whole.
  const streamed = async (id, n) => {
    const pieces = [];
    for (;;) {
      const piece = await native.postMessage("p\n" + n);
      if (piece === null) break;
      pieces.push(piece);
    }
    window.dispatchEvent(new CustomEvent("orvane:answer-text:" + id, { detail: pieces.join("") }));
  };
  // The detail is "<id>\n<command>\n<arguments as JSON>"; a string crosses worlds as it is.
  window.addEventListener("orvane:call", (e) => {
    const d = e.detail;
    if (typeof d !== "string") return;
    const cut = d.indexOf("\n");
    if (cut <= 0) return;
    const id = d.slice(0, cut);
    native.postMessage("c" + d.slice(cut)).then(
      (value) => {
        const whole = value !== null && typeof value === "object" ? value["orvane:text"] : undefined;
        if (typeof whole === "string")
          return window.dispatchEvent(new CustomEvent("orvane:answer-text:" + id, { detail: whole }));
        const n = value !== null && typeof value === "object" ? value["orvane:stream"] : undefined;
        if (typeof n !== "number") return answer(id, true, value);
        streamed(id, n).catch((err) => answer(id, false, failure(err)));
      },
      (err) => answer(id, false, failure(err)),
    );
  });
})();)JS";

// Runs in the page's world before its scripts; %LABEL% is replaced by the window's label (JSON).
inline constexpr const char* kPageScript = R"JS((() => {
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const listeners = new Map();
  let next = 0;
  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = ++next;
      const ok = "orvane:answer:" + id;
      const text = "orvane:answer-text:" + id;
      const failed = "orvane:error:" + id;
      const settle = (e) => {
        window.removeEventListener(ok, settle);
        window.removeEventListener(text, settle);
        window.removeEventListener(failed, settle);
        if (e.type === ok) resolve(e.detail);
        else if (e.type === failed) reject(e.detail);
        else {
          // a streamed answer's whole JSON text
          try {
            resolve(JSON.parse(e.detail));
          } catch (err) {
            reject(String(err && err.message !== undefined ? err.message : err));
          }
        }
      };
      window.addEventListener(ok, settle);
      window.addEventListener(text, settle);
      window.addEventListener(failed, settle);
      const name = String(cmd);
      if (name.includes("\n")) {
        reject("Command " + name + " not found");
        return;
      }
      window.dispatchEvent(
        new CustomEvent("orvane:call", { detail: id + "\n" + name + "\n" + JSON.stringify(args ?? {}) }));
    });
  const listen = async (event, handler) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = { handler };
    set.add(entry);
    await invoke("plugin:event|listen", { event });
    return async () => {
      if (!set.delete(entry)) return;
      await invoke("plugin:event|unlisten", { event });
    };
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const { handler } of [...set]) {
      try {
        handler(payload);
      } catch (err) {
        console.error(err);
      }
    }
  };
  // A batch of [event, payload] pairs from the native side; resolves once every listener's
  // promise has settled, so the native side knows the page has taken the batch.
  const emitAll = (events) => {
    const waits = [];
    for (const [event, payload] of events) {
      const set = listeners.get(event);
      if (!set) continue;
      for (const { handler } of [...set]) {
        try {
          const r = handler(payload);
          if (r && typeof r.then === "function") waits.push(Promise.resolve(r).catch(() => {}));
        } catch (err) {
          console.error(err);
        }
      }
    }
    return waits.length ? Promise.all(waits).then(() => null) : null;
  };
  Object.defineProperty(window, "__ORVANE__", {
    value: Object.freeze({
      label: %LABEL%,
      invoke,
      listen,
      ready: () => window.dispatchEvent(new Event("orvane:ready")),
      __emit: emit,
      __emitAll: emitAll,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

}  // namespace orvane::shell
