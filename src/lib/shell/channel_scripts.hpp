// The page side of the command channel, injected into the top frame of application windows.
//
// The native message handler lives in an isolated script world ("orvane"), so neither the page's
// own scripts nor any frame can reach it directly. The page's interface object (`__ORVANE__`, in
// the page's world) posts calls to its own window; the isolated world accepts only messages
// whose source is the top window itself on the application's origin, forwards them to the
// native side and posts the answer back. Frames get neither script, and their messages are not
// accepted.
#pragma once

namespace orvane::shell {

inline constexpr const char* kChannelWorld = "orvane";
inline constexpr const char* kChannelHandler = "orvane";

// Runs in the isolated world.
inline constexpr const char* kIsolatedScript = R"JS((() => {
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const native = window.webkit.messageHandlers.orvane;
  const origin = location.origin;
  window.addEventListener("message", (e) => {
    const m = e.data;
    if (e.source !== window || e.origin !== origin || !m || typeof m !== "object") return;
    if (m.__orvane === "ready") {
      native.postMessage({ kind: "ready" }).catch(() => {});
      return;
    }
    if (m.__orvane !== "call" || typeof m.cmd !== "string" || typeof m.args !== "string") return;
    const id = m.id;
    native.postMessage({ kind: "call", cmd: m.cmd, args: m.args }).then(
      (value) => window.postMessage({ __orvane: "answer", id, ok: true, value }, origin),
      (err) => window.postMessage(
        { __orvane: "answer", id, ok: false, value: String(err && err.message !== undefined ? err.message : err) },
        origin),
    );
  });
})();)JS";

// Runs in the page's world before its scripts; %LABEL% is replaced by the window's label (JSON).
inline constexpr const char* kPageScript = R"JS((() => {
  if (window.top !== window || location.origin !== "orvane://localhost") return;
  const origin = location.origin;
  const pending = new Map();
  const listeners = new Map();
  let next = 0;
  window.addEventListener("message", (e) => {
    const m = e.data;
    if (e.source !== window || e.origin !== origin || !m || m.__orvane !== "answer") return;
    const call = pending.get(m.id);
    if (!call) return;
    pending.delete(m.id);
    if (!m.ok) {
      call.reject(m.value);
      return;
    }
    let value;
    try {
      value = JSON.parse(m.value);
    } catch (err) {
      call.reject(String(err));
      return;
    }
    call.resolve(value);
  });
  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = ++next;
      pending.set(id, { resolve, reject });
      window.postMessage({ __orvane: "call", id, cmd: String(cmd), args: JSON.stringify(args ?? {}) }, origin);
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
  Object.defineProperty(window, "__ORVANE__", {
    value: Object.freeze({
      label: %LABEL%,
      invoke,
      listen,
      ready: () => window.postMessage({ __orvane: "ready" }, origin),
      __emit: emit,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();)JS";

}  // namespace orvane::shell
